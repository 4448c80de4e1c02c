// The shells' completions of both programs: what each shell offers for a word begun.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "fixtures.h"
#include "scan/output/record_formats.h"

namespace modpeek {
namespace {

// Runs bash, fish and zsh on the completion scripts and compares what they offer for a half-typed
// line, character for character, with the expected text. Two builders turn such a line into a
// small shell script, which a parameterized test or a loop over cases hands to the shell with
// `-c`. The later tests get their expectations from the program itself (its `--fields=help`, its
// `--help`, its table of record formats), so a key, option or format added there must reach the
// completions too. The last two start no shell: they read the scripts and the manual as text and
// pull the names out with regular expressions.
struct CompletionCase {
    const char* name;
    const char* shell;   // the shell that must be there
    std::string script;  // run by that shell; prints what it offers, a line each
    // Compared whole, so the order of the offers and the newline after the last one count.
    std::string offered;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in its messages
// instead of the struct's bytes.
void PrintTo(const CompletionCase& c, std::ostream* out) { *out << c.name; }

class CompletionTest : public ::testing::TestWithParam<CompletionCase> {};

// bash's completion function is called as bash calls it, with the words of the line and the one
// at the cursor; "=" is a word of its own, as COMP_WORDBREAKS has it.
std::string bashOffers(const std::string& program, const std::string& words, int cursor) {
    // Any program but `modpeek` gets the scan's function. The words go in unquoted for bash to
    // split: `modpeek-scan --format = t` makes four, and cursor 3, counted from zero, is the `t`.
    // With nothing to offer, `printf` still prints one empty line.
    const std::string function = program == "modpeek" ? "_modpeek" : "_modpeek_scan";
    return "source " + testing::shellQuoted(std::string(MODPEEK_COMPLETIONS) + "/" + program + ".bash") +
           "; COMP_WORDS=(" + words + "); COMP_CWORD=" + std::to_string(cursor) + "; " + function +
           "; printf '%s\\n' \"${COMPREPLY[@]}\"";
}

// fish splits the line itself, so it gets it as one quoted argument and needs no cursor. It prints
// a description after a tab behind an offer, which `cut` drops.
std::string fishOffers(const std::string& program, const std::string& line) {
    return "source " + testing::shellQuoted(std::string(MODPEEK_COMPLETIONS) + "/" + program + ".fish") +
           "; complete -C " + testing::shellQuoted(line) + " | cut -f1";
}

TEST_P(CompletionTest, OffersWhatTheProgramTakes) {
    const CompletionCase& c = GetParam();
    // A missing shell fails the test rather than skipping it.
    ASSERT_EQ(std::system(("command -v " + std::string(c.shell) + " >/dev/null").c_str()), 0) << c.shell << " is needed";
    // The file cases depend on this directory: `pia` and `demo` are completed from the names found
    // in it.
    const testing::Process run =
        testing::runExecutable({"-c", c.script}, {.program = c.shell, .native = true, .directory = MODPEEK_EXAMPLES});
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.output, c.offered) << run.errors;
}

// bash offers only the value (`csv` for `--format=c`), while fish gives back the whole word
// (`--format=text`). The zsh scripts are only parsed, by `zsh -n`, and `parsed` is printed only if
// both pass.
INSTANTIATE_TEST_SUITE_P(
    Shells, CompletionTest,
    ::testing::Values(
        CompletionCase{"BashOption", "bash", bashOffers("modpeek-scan", "modpeek-scan --for", 1), "--format=\n"},
        CompletionCase{"BashArchives", "bash", bashOffers("modpeek-scan", "modpeek-scan --arc", 1), "--archives\n"},
        CompletionCase{"FishArchives", "fish", fishOffers("modpeek-scan", "modpeek-scan --arc"), "--archives\n"},
        CompletionCase{"BashHash", "bash", bashOffers("modpeek-scan", "modpeek-scan --ha", 1), "--hash\n"},
        CompletionCase{"BashUpdateTakesAFile", "bash", bashOffers("modpeek-scan", "modpeek-scan --update pia", 2),
                       "piano.iti\n"},
        CompletionCase{"FishUpdate", "fish", fishOffers("modpeek-scan", "modpeek-scan --upd"), "--update\n"},
        CompletionCase{"BashFormat", "bash", bashOffers("modpeek-scan", "modpeek-scan --format = t", 3),
                       "text\ntsv\n"},
        CompletionCase{"BashFormatInOneWord", "bash", bashOffers("modpeek-scan", "modpeek-scan --format=c", 1),
                       "csv\n"},
        CompletionCase{"BashFiles", "bash", bashOffers("modpeek-scan", "modpeek-scan --summary demo", 2),
                       "demo.it\n"},
        CompletionCase{"BashViewerColour", "bash", bashOffers("modpeek", "modpeek --color = al", 3), "always\n"},
        CompletionCase{"BashViewerFiles", "bash", bashOffers("modpeek", "modpeek pia", 1), "piano.iti\n"},
        CompletionCase{"FishFormat", "fish", fishOffers("modpeek-scan", "modpeek-scan --format=t"),
                       "--format=text\n--format=tsv\n"},
        CompletionCase{"FishViewerColour", "fish", fishOffers("modpeek", "modpeek --color=n"), "--color=never\n"},
        CompletionCase{"ZshScriptsParse", "zsh",
                       "zsh -n " + testing::shellQuoted(std::string(MODPEEK_COMPLETIONS) + "/_modpeek") + " && zsh -n " +
                           testing::shellQuoted(std::string(MODPEEK_COMPLETIONS) + "/_modpeek-scan") + " && echo parsed",
                       "parsed\n"}));

// The keys of --fields are the program's own, every one: the completions ask it for them.
TEST(CompletionTest, TheKeysOfTheFieldsAreEveryKeyTheProgramTakes) {
    testing::TempDir dir;
    std::filesystem::create_directories(dir.path() + "/bin");
    // A wrapper under the program's plain name, so that a completion calling `modpeek-scan`
    // reaches the build under test; `"$@"` hands its arguments on unchanged.
    const std::string scan = dir.write("bin/modpeek-scan", "#!/bin/sh\nexec " +
                                                               testing::shellCommand(testing::scanExecutablePath()) +
                                                               " \"$@\"\n");
    ::chmod(scan.c_str(), 0755);
    const char* inherited = std::getenv("PATH");
    // The wrapper's folder comes first, to win over an installed `modpeek-scan`; the rest stays,
    // since the shells and their tools are found there.
    const std::string path = "PATH=" + dir.path() + "/bin:" + (inherited != nullptr ? inherited : "/usr/bin:/bin");
    const std::string keys = testing::runExecutable({"--fields=help"}, {.program = testing::scanExecutablePath()}).output;
    // Stops early if the key list is empty or malformed, as the expectations below are built from
    // it. The newlines on both sides ask for a whole line, which `member_bytes` would not satisfy.
    ASSERT_NE(keys.find("\nmember\n"), std::string::npos) << keys;
    struct Case {
        const char* shell;
        std::string script;
        std::string offered;
    };
    std::string every;
    // After `path,` the next key is still blank, so each key is expected, in the program's order
    // and behind the part already typed.
    for (const std::string& key : testing::linesOf(keys)) every += "path," + key + '\n';
    const Case cases[] = {
        {"bash", bashOffers("modpeek-scan", "modpeek-scan --fields = path,tit", 3), "path,title\n"},
        {"bash", bashOffers("modpeek-scan", "modpeek-scan --fields = path,mem", 3),
         "path,member\npath,member_bytes\npath,member_records\npath,members\n"},
        {"bash", bashOffers("modpeek-scan", "modpeek-scan --fields = path,", 3), every},
        {"fish", fishOffers("modpeek-scan", "modpeek-scan --fields=path,member_r"), "--fields=path,member_records\n"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(std::system(("command -v " + std::string(c.shell) + " >/dev/null").c_str()), 0) << c.shell;
        const testing::Process run = testing::runExecutable(
            {"-c", c.script}, {.program = c.shell, .native = true, .directory = dir.path(), .environment = {path}});
        EXPECT_EQ(run.status, 0) << run.errors;
        EXPECT_EQ(run.output, c.offered) << c.shell << ": " << c.script;
    }
}

// A file that cannot be opened gives an empty string, which shows up later as a set without the
// expected names.
std::string textOf(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every match of the pattern's first group in the text, with `prefix` before it.
std::set<std::string> matchesIn(const std::string& text, const std::string& pattern, const std::string& prefix = "") {
    // A set, so a name that a script repeats counts once and its position does not matter.
    std::set<std::string> found;
    // `multiline` lets `^` and `$` match at each line, which the patterns for the help and the
    // manual rely on.
    const std::regex regex(pattern, std::regex::multiline);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), regex); it != std::sregex_iterator(); ++it) {
        found.insert(prefix + (*it)[1].str());
    }
    return found;
}

// The scan's long options as its help names them: the help is made from the options the program
// declares, and each shell's completion and the manual name the same ones, no more.
TEST(CompletionTest, EveryShellAndTheManualNameTheOptionsTheHelpNames) {
    const testing::Process help = testing::runExecutable({"--help"}, {.program = MODPEEK_SCAN_EXECUTABLE});
    ASSERT_EQ(help.status, 0) << help.errors;
    // Only a name at the start of an entry counts, after two blanks and perhaps a short form: `
    // -V, --version` gives `--version`. Options mentioned further along a line are passed over.
    const std::set<std::string> options = matchesIn(help.output, R"(^  (?:-\w, )?(--[a-z0-9][a-z0-9-]*))");
    // Guards the comparisons below: if the help's layout changed and the pattern found next to
    // nothing, equal sets would prove little.
    ASSERT_GE(options.size(), 15u) << help.output;
    const std::string completions = std::string(MODPEEK_COMPLETIONS) + "/";
    const std::string longOption = R"((--[a-z0-9][a-z0-9-]*))";
    EXPECT_EQ(matchesIn(textOf(completions + "modpeek-scan.bash"), longOption), options) << "bash";
    EXPECT_EQ(matchesIn(textOf(completions + "_modpeek-scan"), longOption), options) << "zsh";
    // fish declares a long option as `-l format`, without dashes, so the prefix restores them
    // before comparing.
    EXPECT_EQ(matchesIn(textOf(completions + "modpeek-scan.fish"), R"( -l ([a-z0-9][a-z0-9-]*))", "--"), options)
        << "fish";
    // The manual's list of options: each entry's first line.
    std::string manual = textOf(MODPEEK_SCAN_MANUAL);
    // The manual's source writes a hyphen as `\-`; unescaped first, `\-\-format` becomes
    // `--format` and the patterns can match it.
    manual = std::regex_replace(manual, std::regex(R"(\\-)"), "-");
    std::set<std::string> listed;
    // Two passes, because one entry's line may name several options and the outer pattern yields
    // just the line.
    for (const std::string& line : matchesIn(manual, R"(^\.TP\n(\.B.*)$)")) {
        const std::set<std::string> named = matchesIn(line, longOption);
        listed.insert(named.begin(), named.end());
    }
    EXPECT_EQ(listed, options) << "the manual's options";
}

// Each shell offers the names of the record formats for --format, those the program takes.
TEST(CompletionTest, EveryShellOffersTheFormatsTheProgramTakes) {
    // Joined by single blanks in the table's order, because the scripts' lists are compared as one
    // string: the same names in another order fail.
    std::string names;
    for (const RecordFormatRow& format : recordFormats()) {
        names += (names.empty() ? "" : " ") + std::string(format.name);
    }
    const std::string completions = std::string(MODPEEK_COMPLETIONS) + "/";
    // The `x` delimiter is needed where a pattern itself contains `)"`, which would end a plain
    // raw string.
    const std::pair<const char*, std::string> offers[] = {
        {"modpeek-scan.bash", R"x(--format\) mapfile -t COMPREPLY < <\(compgen -W "([^"]*)")x"},
        {"modpeek-scan.fish", R"(-l format -x -a '([^']*)')"},
        {"_modpeek-scan", R"x(--format=\[[^\]]*\]:format:\(([^)]*)\))x"},
    };
    for (const auto& [file, pattern] : offers) {
        // Expecting a set of exactly one string also fails when the pattern finds nothing, or
        // finds a second, different list.
        EXPECT_EQ(matchesIn(textOf(completions + file), pattern), std::set<std::string>{names}) << file;
    }
}

}  // namespace
}  // namespace modpeek
