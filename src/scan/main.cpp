#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sstream>
#include <string>

#include <CLI/CLI.hpp>

#include "formats/byte_source.h"
#include "scan/examine/record.h"
#include "scan/output/record_formats.h"
#include "scan/run/interruption.h"
#include "scan/run/scan.h"
#include "scan/walk/path_list.h"
#include "screen/terminal.h"
#include "text/output.h"

namespace {

constexpr const char* kUsage = "Usage: modpeek-scan [OPTIONS] [PATH...]\n";

int usageError(const std::string& what) {
    modpeek::writeAll(STDERR_FILENO, "modpeek-scan: " + what + '\n' + kUsage + "Try 'modpeek-scan --help'.\n");
    return modpeek::kScanUsage;
}

// The help and the version go to standard output, and a write that fails is a failure.
int tell(const std::string& text) {
    // The write gives back an error number, 0 for success, so a full disk ends in a failing status
    // with the system's words for it.
    const int error = modpeek::writeAll(STDOUT_FILENO, text);
    if (error == 0) return modpeek::kScanComplete;
    modpeek::writeAll(STDERR_FILENO,
                      std::string("modpeek-scan: cannot write the output: ") + std::strerror(error) + '\n');
    return modpeek::kScanErrors;
}

// A count as GNU tools take one: digits only, within its bounds; else what is wrong with it.
std::string countProblem(const std::string& option, const std::string& text, long least, long most, long& value) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) {
        return "'" + text + "' is not a number (" + option + ")";
    }
    // The length is tested first, so std::stol never sees more than nine digits and cannot throw
    // for overflow: 999999999 fits even a 32-bit long. `value` is set only once the text has
    // passed, and keeps what it held otherwise.
    if (text.size() > 9 || std::stol(text) < least || std::stol(text) > most) {
        return "'" + text + "' is not from " + std::to_string(least) + " to " + std::to_string(most) + " (" + option +
               ")";
    }
    value = std::stol(text);
    return {};
}

// A time in seconds, a fraction allowed ("2.5"), from a tenth of a second to a day; else what is
// wrong with it.
std::string secondsProblem(const std::string& option, const std::string& text, double& value) {
    const std::size_t point = text.find('.');
    const bool digits = !text.empty() && text.find_first_not_of("0123456789.") == std::string::npos &&
                        (point == std::string::npos || text.find('.', point + 1) == std::string::npos) &&
                        text != "." && text.size() <= 12;
    if (!digits) return "'" + text + "' is not a number of seconds (" + option + ")";
    const double seconds = std::strtod(text.c_str(), nullptr);
    if (seconds < 0.1 || seconds > 86400) return "'" + text + "' is not from 0.1 to 86400 seconds (" + option + ")";
    value = seconds;
    return {};
}

// The worker's program, found from this program's own place.
std::string workerProgram() {
    std::string self(4096, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", self.data(), self.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= self.size()) return {};
    self.resize(static_cast<std::size_t>(length));
    return modpeek::workerProgramFor(self);
}

struct Arguments {
    std::string jobs;
    std::string playerTimeout;
    std::string maxDepth;
    std::vector<std::string> lists0;
    std::vector<std::string> lists;
    std::string format = "jsonl";
    std::string fields;
    std::string width;
    std::string colour = "auto";
};

// The terminal's columns where the records go to one.
int terminalWidth() {
    struct winsize size {};
    // A terminal may report zero columns when it does not know its size; that counts as no answer,
    // and 80 is used.
    if (::isatty(STDOUT_FILENO) != 1 || ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return 80;
    return size.ws_col;
}

// The text in lines of at most `width` characters, broken between words.
std::string wrapped(std::string_view text, std::size_t width) {
    std::string out;
    std::string line;
    std::istringstream words{std::string(text)};
    for (std::string word; words >> word;) {
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            out += line + '\n';
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    return out + line;
}

// The help names each option as GNU tools do ("-j, --jobs N"), and its lines fit `width`
// columns (a terminal's, or 80), the last one left free: a description goes on below itself,
// in its column.
class HelpFormatter : public CLI::Formatter {
public:
    explicit HelpFormatter(std::size_t width) : width_(std::max<std::size_t>(width, 60) - 1) {}

    std::string make_option_name(const CLI::Option* option, bool positional) const override {
        std::string name;
        for (const char c : CLI::Formatter::make_option_name(option, positional)) {
            name += c;
            if (c == ',') name += ' ';
        }
        return name;
    }
    std::string make_option_desc(const CLI::Option* option) const override {
        return wrapped(CLI::Formatter::make_option_desc(option), width_ - column_width_);
    }
    std::string make_description(const CLI::App* app) const override {
        return wrapped(app->get_description(), width_) + '\n';
    }

private:
    std::size_t width_;
};

constexpr const char* kExamples =
    "Examples:\n"
    "  modpeek-scan ~/mods > catalogue.jsonl\n"
    "  modpeek-scan --format=tsv --fields=path,title,duration_seconds ~/mods";

// An option with an argument whose last one given counts, as GNU tools take a repeated option.
void addLastOne(CLI::App& app, const std::string& names, std::string& into, const std::string& help,
                const std::string& argument) {
    app.add_option(names, into, help)->type_name(argument)->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
}

void describeOutput(CLI::App& app, Arguments& given) {
    addLastOne(app, "--format", given.format,
               "Records as jsonl (JSON Lines, the default into a pipe or a file), text (a report for people, "
               "the default on a terminal), tsv, csv, or html (one page of the collection for a browser)",
               "FORMAT");
    addLastOne(app, "--fields", given.fields,
               "The keys of the records, in order (tsv and csv: path,kind,duration_seconds,channels,title, "
               "with -z member after path); --fields=help lists every key",
               "LIST");
    addLastOne(app, "--width", given.width, "The text report's columns (default: the terminal's, else 80)", "N");
    addLastOne(app, "--color", given.colour, "Colour the text report: auto (on a terminal), always or never", "WHEN");
}

void describe(CLI::App& app, modpeek::ScanOptions& options, Arguments& given) {
    app.allow_extras();
    app.formatter(std::make_shared<HelpFormatter>(static_cast<std::size_t>(terminalWidth())));
    app.footer(kExamples);
    app.add_option("PATH", options.paths, "A file, or a folder to walk (default: the current folder)")->type_name("");
    addLastOne(app, "-j,--jobs", given.jobs,
               "Threads that examine files (default: one a core, and more, up to 256, while they wait on the storage)",
               "N");
    // Each takes one list: a second is a second option, and what follows the first is a path.
    app.add_option("--files0-from", given.lists0,
                   "Scan the paths in FILE, each ended by a NUL byte ('-': standard input); a folder listed is "
                   "not walked")
        ->option_text("FILE")
        ->allow_extra_args(false);
    app.add_option("--files-from", given.lists,
                   "Scan the paths in FILE, one a line ('-': standard input); a folder listed is not walked")
        ->option_text("FILE")
        ->allow_extra_args(false);
    app.add_flag("-L,--follow", options.walk.followLinks, "Follow symbolic links inside folders too");
    app.add_flag("-x,--one-file-system", options.walk.oneFileSystem,
                 "Stay on the file system of each named path");
    addLastOne(app, "--max-depth", given.maxDepth, "Walk at most N levels below each named path", "N");
    app.add_flag("--summary", options.summary, "A table of the formats and their counts instead of records");
    app.add_flag("--headers-only", options.headersOnly,
                 "Read the headers alone: no module is played for its length or read by the player");
    addLastOne(app, "--player-timeout", given.playerTimeout,
               "Give the module player, and the archive reader, at most SECONDS for a file or a member "
               "(default: 10); past them the record says \"player\": \"timed out\"",
               "SECONDS");
    app.add_option("--sid-lengths", options.songLengths,
                   "The High Voltage SID Collection's Songlengths.md5 FILE, for the lengths of SID tunes' songs "
                   "(default: the one of the collection scanned)")
        ->type_name("FILE");
    app.add_flag("-z,--archives", options.archives,
                 "Open archives and compressed files: each member gets a record of its own after theirs");
    app.add_option("--update", options.update,
                   "Copy the records of files unchanged since the catalogue FILE was made (size, time, inode "
                   "and device); examine the others")
        ->type_name("FILE")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    app.add_flag("--hash", options.hash,
                 "Add xxh128, the XXH3 128-bit hash of each file's whole contents (with -z, of each member's)");
    describeOutput(app, given);
    app.set_help_flag("-h,--help", "Show this help and exit");
    app.set_version_flag("-V,--version", std::string(modpeek::kScanVersion), "Show the version and exit");
}


// Colours as modpeek has them: on a terminal unless NO_COLOR or "never" says no, into a pipe
// only when asked for.
bool colourWanted(const std::string& when) {
    // The word has been checked by the time this runs, so what is neither auto nor always is
    // never.
    if (when != "auto") return when == "always";
    return modpeek::writesToTerminal() && !modpeek::noColourAsked();
}

// The edits that make one name the other: the Levenshtein distance.
std::size_t editsBetween(std::string_view a, std::string_view b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// The key a mistyped one most likely means: one that begins with it (as "duration" begins
// "duration_seconds"), else the fewest edits away.
const std::string& nearestKey(std::string_view typed) {
    const std::vector<std::string>& keys = modpeek::recordKeys();
    for (const std::string& key : keys) {
        if (key.rfind(typed, 0) == 0) return key;
    }
    return *std::min_element(keys.begin(), keys.end(), [typed](const std::string& a, const std::string& b) {
        return editsBetween(typed, a) < editsBetween(typed, b);
    });
}

std::string keyProblem(const std::string& key) {
    const std::vector<std::string>& keys = modpeek::recordKeys();
    if (std::find(keys.begin(), keys.end(), key) != keys.end()) return {};
    return "'" + modpeek::shownOnTerminal(key) + "' is not a key, did you mean " + nearestKey(key) +
           "? (--fields; --fields=help lists every key)";
}

std::string outputProblem(const CLI::App& app, const Arguments& given, modpeek::OutputFormat& output) {
    const std::optional<modpeek::RecordFormat> format = modpeek::recordFormatNamed(given.format);
    if (!format) return "'" + given.format + "' is not a format: " + modpeek::recordFormatNames() + " (--format)";
    output.format = *format;
    // A person at a terminal gets the report, as ls and git choose by where their output goes; a
    // pipe or a file gets JSON Lines, and so does an update, whose output is a catalogue.
    if (app.count("--format") == 0 && app.count("--update") == 0 && modpeek::writesToTerminal()) {
        output.format = modpeek::RecordFormat::Text;
    }
    if (app.count("--fields") > 0) {
        const std::optional<std::vector<std::string>> keys = modpeek::fieldList(given.fields);
        if (!keys) return "'" + given.fields + "' is not a list of keys, such as path,title (--fields)";
        for (const std::string& key : *keys) {
            if (std::string why = keyProblem(key); !why.empty()) return why;
        }
        output.fields = *keys;
    }
    long value = terminalWidth();
    if (app.count("--width") > 0) {
        if (std::string why = countProblem("--width", given.width, 20, 1000, value); !why.empty()) return why;
    }
    output.width = static_cast<int>(value);
    if (given.colour != "auto" && given.colour != "always" && given.colour != "never") {
        return "'" + given.colour + "' is not auto, always or never (--color)";
    }
    output.colour = colourWanted(given.colour);
    return {};
}

// What is wrong with the command line once parsed, in the order GNU tools tell it; or nothing.
std::string problem(const CLI::App& app, modpeek::ScanOptions& options, const Arguments& given) {
    // "--" ends the options, as in every POSIX program: what follows it is a path, however it
    // begins.
    const std::vector<std::string> remaining = app.remaining();
    for (auto extra = remaining.begin(); extra != remaining.end(); ++extra) {
        if (*extra == "--") {
            options.paths.insert(options.paths.end(), extra + 1, remaining.end());
            break;
        }
        if (extra->size() > 1 && (*extra)[0] == '-') return "unknown option '" + *extra + "'";
        options.paths.push_back(*extra);
    }
    long value = 0;
    if (!given.jobs.empty() || app.count("--jobs") > 0) {
        if (std::string why = countProblem("--jobs", given.jobs, 1, 1024, value); !why.empty()) return why;
        options.jobs = static_cast<int>(value);
    }
    if (app.count("--player-timeout") > 0) {
        if (std::string why = secondsProblem("--player-timeout", given.playerTimeout, options.workers.seconds);
            !why.empty()) {
            return why;
        }
    }
    if (app.count("--max-depth") > 0) {
        if (std::string why = countProblem("--max-depth", given.maxDepth, 0, 100000, value); !why.empty()) return why;
        options.walk.maxDepth = static_cast<int>(value);
    }
    if (std::string why = outputProblem(app, given, options.output); !why.empty()) return why;
    // With -z, a table's rows tell which member each is.
    if (options.archives && options.output.fields.empty() && modpeek::recordFormatRow(options.output.format).table) {
        options.output.fields = modpeek::defaultTableFields();
        options.output.fields.insert(options.output.fields.begin() + 1, "member");
    }
    if (app.count("--update") > 0) {
        if (options.update == "-") return "the catalogue cannot be standard input (--update)";
        if (options.update.empty()) return "the catalogue's name is empty (--update)";
        const modpeek::RecordFormat format = options.output.format;
        if (format != modpeek::RecordFormat::JsonLines && format != modpeek::RecordFormat::Html && !options.summary) {
            return "a catalogue is JSON Lines: --update writes no other format but its page (--format=html)";
        }
        if (!options.output.fields.empty() && !options.summary) {
            return "a catalogue holds whole records: --update writes every key, not --fields";
        }
    }
    // As find and fd do, the current folder where nothing is named.
    if (options.paths.empty() && given.lists0.empty() && given.lists.empty()) options.paths.push_back(".");
    return {};
}

// The paths of the lists after those named; the status to end with, once told why, where a
// list cannot be read or is none.
std::optional<int> readLists(const Arguments& given, modpeek::ScanOptions& options) {
    struct Lists {
        const std::vector<std::string>* names;
        char separator;
        const char* option;
    };
    for (const auto& [lists, separator, option] :
         {Lists{&given.lists0, '\0', "--files0-from"}, Lists{&given.lists, '\n', "--files-from"}}) {
        for (const std::string& list : *lists) {
            std::string error;
            switch (modpeek::readPathList(list, separator, options.paths, error)) {
                case modpeek::PathListRead::Read: break;
                case modpeek::PathListRead::Unreadable:
                    modpeek::writeAll(STDERR_FILENO, modpeek::failureNotice("modpeek-scan", "cannot read the list " + list, error));
                    return modpeek::kScanErrors;
                case modpeek::PathListRead::NotAList:
                    return usageError(modpeek::shownOnTerminal(list) + ": " + error + " (" + option + ")");
            }
        }
    }
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    // A reader that goes away ends the scan through the failed write, not a signal.
    std::signal(SIGPIPE, SIG_IGN);
    // Modules are read whole, for the readings and the hashes.
    modpeek::keepLargeBlocks();

    modpeek::ScanOptions options;
    options.jobs = 0;
    Arguments given;
    CLI::App app{"Catalogue the tracker-music and sound files under each PATH as JSON Lines (or a report "
                 "or a table), one record a file, in the byte order of the names.",
                 "modpeek-scan"};
    describe(app, options, given);
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        return tell(app.help());
    } catch (const CLI::CallForVersion&) {
        return tell(std::string(modpeek::kScanVersion) + '\n');
    } catch (const CLI::ParseError& error) {
        return usageError(error.what());
    }
    if (app.count("--fields") > 0 && given.fields == "help") {
        std::string keys;
        for (const std::string& key : modpeek::recordKeys()) keys += key + '\n';
        return tell(keys);
    }
    if (const std::string why = problem(app, options, given); !why.empty()) return usageError(why);
    // A folder that a list names is a path to examine, not a walk: find lists folders too.
    options.walk.firstUnwalked = options.paths.size();
    if (const std::optional<int> status = readLists(given, options)) return *status;
    options.workers.program = workerProgram();
    modpeek::catchInterruptions();
    const int status = modpeek::runScan(options, STDOUT_FILENO, STDERR_FILENO);
    modpeek::endAsInterrupted();
    return status;
}
