// The program in a real terminal: tmux runs it in a detached pane of a given size, and the
// pane's contents and cursor are read back.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "expected_screens.h"
#include "fixtures.h"
#include "format_fixtures.h"

namespace modpeek {
namespace {

using testing::commandOutput;
using testing::TempDir;


// The first `count` characters of a UTF-8 text.
std::string clipped(const std::string& text, std::size_t count) {
    std::size_t characters = 0, at = 0;
    for (; at < text.size(); ++at) {
        if ((static_cast<unsigned char>(text[at]) & 0xC0) != 0x80 && characters++ == count) break;
    }
    return text.substr(0, at);
}

// How often a test looks at a pane: each look starts tmux.
constexpr std::chrono::milliseconds kLook(50);

class TmuxPane {
    static constexpr const char* kEnded = "ended";

public:
    TmuxPane(int columns, int rows, const std::string& command) {
        // bash runs the pane's command: a non-interactive dash would end on a Ctrl+C meant for
        // the program, and the pane with it.
        dir_.write("tmux.conf", "set -g status off\nset -g default-shell " + commandOutput("command -v bash | tr -d '\\n'") +
                                    "\n");
        // The server's socket lives in the test's own folder and goes with it.
        tmux_ = "LC_ALL=C.UTF-8 tmux -S " + testing::shellQuoted(dir_.path() + "/tmux.socket") + " -f " +
                testing::shellQuoted(dir_.path() + "/tmux.conf");
        // The pane stays open after the program, so that its screen and cursor can be read. Once
        // the program has ended the shell sets the pane's title: tmux takes the pane's output in
        // order, so by the time the title is there, all that the program wrote is on the screen.
        const std::string endMark = "; printf '\\033]2;%s\\033\\\\' " + std::string(kEnded) + "; sleep 30";
        const int started = std::system((tmux_ + " new-session -d -s pane -x " + std::to_string(columns) + " -y " +
                                         std::to_string(rows) + " " + testing::shellQuoted(command + endMark))
                                            .c_str());
        EXPECT_EQ(started, 0) << "tmux did not start";
    }
    // The server may have gone already; either way nothing of it stays.
    ~TmuxPane() { [[maybe_unused]] const int ended = std::system((tmux_ + " kill-server 2>/dev/null").c_str()); }

    // The pane's rows, trailing blanks removed, once the program has ended.
    std::vector<std::string> rowsOnceEnded() {
        EXPECT_TRUE(testing::waitFor([this] { return title() == std::string(kEnded) + "\n"; }, 120, kLook))
            << "the program did not end";
        return rowsNow();
    }

    // With `colours`, each row holds the SGR codes of the colours tmux shows it in.
    std::vector<std::string> rowsNow(bool colours = false) {
        std::vector<std::string> rows =
            testing::linesOf(commandOutput(tmux_ + " capture-pane -p -t pane" + (colours ? " -e" : "")));
        for (std::string& row : rows) row.erase(row.find_last_not_of(' ') + 1);
        while (!rows.empty() && rows.back().empty()) rows.pop_back();
        return rows;
    }

    std::string cursor() { return commandOutput(tmux_ + " display -p -t pane '#{cursor_y},#{cursor_x}'"); }
    std::string title() { return commandOutput(tmux_ + " display -p -t pane '#{pane_title}'"); }

    // Types a key into the pane, as tmux names it ("C-c").
    void press(const std::string& key) {
        EXPECT_EQ(std::system((tmux_ + " send-keys -t pane " + key).c_str()), 0) << "tmux did not take " << key;
    }

private:
    TempDir dir_;
    std::string tmux_;
};


struct SizeCase {
    int columns, rows;
};

void PrintTo(const SizeCase& c, std::ostream* out) { *out << c.columns << "x" << c.rows; }

class TerminalTest : public ::testing::TestWithParam<SizeCase> {};

TEST_P(TerminalTest, UsageScreenFromTheTopLeftCornerCursorOnRow6) {
    ASSERT_EQ(std::system("command -v tmux >/dev/null"), 0) << "tmux is needed for this test";
    const auto [columns, rows] = GetParam();
    std::vector<std::string> expected;
    for (const std::string& row : testing::kUsageScreen) expected.push_back(clipped(row, static_cast<std::size_t>(columns)));
    TmuxPane pane(columns, rows, testing::shellCommand(testing::executablePath()));
    EXPECT_EQ(pane.rowsOnceEnded(), expected);
    EXPECT_EQ(pane.cursor(), "5,0\n");  // zero-based: row 6, column 1
}

INSTANTIATE_TEST_SUITE_P(Sizes, TerminalTest,
                         ::testing::Values(SizeCase{80, 25}, SizeCase{120, 40}, SizeCase{60, 20}),
                         [](const auto& info) {
                             return std::to_string(info.param.columns) + "x" + std::to_string(info.param.rows);
                         });

// A terminal in a locale that is not UTF-8 would show a UTF-8 frame's bytes as odd glyphs of
// its own: it gets ASCII stand-ins, frames of "+", "-" and "|".
TEST(TerminalTest, ATerminalOfTheCLocaleGetsAsciiFrames) {
    TempDir dir;
    dir.write("song.mid", "MThd");
    TmuxPane pane(80, 25, "cd " + testing::shellQuoted(dir.path()) + " && env LC_ALL=C LC_CTYPE= LANG= " +
                              testing::shellCommand(testing::executablePath()) + " song.mid");
    const std::vector<std::string> rows = pane.rowsOnceEnded();
    ASSERT_GE(rows.size(), 6u);
    EXPECT_EQ(rows[0], "Modpeek v0.2B By The Modpeek Team a emaiL: modpeek@example.org a 27/01/1997");
    EXPECT_EQ(rows[2], "+" + std::string(78, '-') + "+");
    EXPECT_EQ(rows[4], "| Format: Midi File" + std::string(60, ' ') + "|");
}

// On a terminal too the usage screen is followed by the reason, on the row below it.
TEST(TerminalTest, AFailureOnATerminalShowsTheUsageScreenAndWhy) {
    TempDir dir;
    TmuxPane pane(80, 25, "cd " + testing::shellQuoted(dir.path()) + " && " +
                              testing::shellCommand(testing::executablePath()) + " no-such.it");
    std::vector<std::string> expected = testing::kUsageScreen;
    expected.push_back("modpeek: no-such.it: No such file or directory");
    EXPECT_EQ(pane.rowsOnceEnded(), expected);
    EXPECT_EQ(pane.cursor(), "6,0\n");
}

TEST(TerminalTest, EscapeBytesInANameCannotSteerTheTerminal) {
    TempDir dir;
    // An escape sequence that would clear the screen and write elsewhere, as a file's name.
    const std::string name = "\x1b[2J\x1b[10;10Hgotcha";
    dir.write(name, "MThd");
    TmuxPane pane(80, 25, "cd " + testing::shellQuoted(dir.path()) + " && " + testing::shellCommand(testing::executablePath()) + " " + testing::shellQuoted(name));
    const std::vector<std::string> rows = pane.rowsOnceEnded();
    ASSERT_GE(rows.size(), 6u);
    EXPECT_EQ(rows[0], testing::kReportTitle);
    EXPECT_EQ(rows[3], "│ File: ←[2J←[10;10Hgotcha" + std::string(53, ' ') + "│");
    EXPECT_EQ(pane.cursor(), "6,0\n");  // under the frame's bottom edge
}

bool exists(const std::string& path) { return std::filesystem::exists(path); }

// Ctrl+C while the records go into a pipe whose reader ignores it: the scan's output ends on a
// whole line, its status line is cleared, and it dies of the signal, as the shell reports.
//
// The reader takes 64 blocks of 4 KiB, one each 20 ms: over a second, so the status line is
// drawn. Then it holds the pipe, so that the scan cannot finish, and notes the SIGINT when it
// comes; the whole pane's programs get it at once. It reads on once the test has seen the scan
// take the signal.
TEST(TerminalTest, CtrlCEndsAScanOnAWholeLineAndClearsTheStatusLine) {
    TempDir dir;
    // A folder's name longer than the row, so that the status line is as long as it may be.
    testing::plantModules(dir, "tree/" + std::string(100, 'x'), 10, 300);
    ASSERT_EQ(::mkfifo((dir.path() + "/nothing").c_str(), 0600), 0);
    const std::string reader =
        "(trap '' INT; for i in $(seq 64); do dd bs=4096 count=1 status=none | tee -a records >/dev/null; sleep 0.02; "
        "done; trap 'touch interrupted' INT; touch holding; until [ -e go ]; do read -r -t 0.02 <>nothing; done; "
        "trap '' INT; cat >>records)";
    // Ctrl+C reaches every program of the pane. The shell that runs the pipeline ignores it, so
    // that it writes the scan's status whichever of its children it finds ended first; the scan
    // gets it as at a prompt, its subshell having set it back.
    const std::string script = "trap '' INT; cd " + testing::shellQuoted(dir.path()) +
                               " && (echo $BASHPID >scan.pid; trap - INT; exec " +
                               testing::shellCommand(testing::scanExecutablePath()) + " tree) | " + reader +
                               "; echo \"${PIPESTATUS[0]}\" >status";
    TmuxPane pane(80, 25, "bash -c " + testing::shellQuoted(script));
    const std::string at = dir.path() + "/";
    const auto statusLineShown = [&pane] {
        for (const std::string& row : pane.rowsNow()) {
            if (row.find(" files, ") != std::string::npos && row.find(" a second, in ") != std::string::npos) return true;
        }
        return false;
    };
    ASSERT_TRUE(testing::waitFor([&] { return exists(at + "holding"); })) << "the reader did not hold the pipe";
    ASSERT_TRUE(testing::waitFor(statusLineShown, 120, kLook)) << "no status line";
    pane.press("C-c");
    ASSERT_TRUE(testing::waitFor([&] { return exists(at + "interrupted"); })) << "no SIGINT came";
    std::ifstream pidFile(at + "scan.pid");
    pid_t scan = 0;
    ASSERT_TRUE(pidFile >> scan);
    ASSERT_TRUE(testing::waitFor([&] { return !testing::signalPending(scan, SIGINT); }));
    std::ofstream(at + "go").close();
    const std::vector<std::string> rows = pane.rowsOnceEnded();

    std::ifstream status(at + "status");
    std::string code;
    std::getline(status, code);
    EXPECT_EQ(code, "130");
    std::ifstream in(at + "records", std::ios::binary);
    const std::string records((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back(), '\n');
    const std::vector<std::string> lines = testing::linesOf(records);
    EXPECT_LT(lines.size(), 3000u) << "the scan went on after Ctrl+C";
    for (const std::string& line : lines) EXPECT_TRUE(nlohmann::json::accept(line)) << line;
    for (const std::string& row : rows) EXPECT_EQ(row.find(" a second, in "), std::string::npos) << row;
}

// On a terminal the scan writes its report for people, into a pipe JSON Lines, and --format
// wins over either.
TEST(TerminalTest, TheScanWritesTheReportOnATerminalAndJsonLinesIntoAPipe) {
    TempDir dir;
    std::filesystem::copy(std::string(MODPEEK_EXAMPLES) + "/demo.it", dir.path() + "/demo.it");
    const std::string scan = testing::shellCommand(testing::scanExecutablePath());
    struct Case {
        const char* what;
        std::string command;
        std::string firstRows;
    };
    const Case cases[] = {
        {"a terminal", scan + " demo.it", "demo.it\nTitle "},
        {"a pipe", scan + " demo.it | cut -c1-26", "{\"path\":\"demo.it\",\"format\""},
        {"a terminal, --format=jsonl", scan + " --format=jsonl demo.it", "{\"path\":\"demo.it\",\"format\""},
    };
    for (const Case& c : cases) {
        TmuxPane pane(100, 30, "cd " + testing::shellQuoted(dir.path()) + " && " + c.command);
        std::string shown;
        for (const std::string& row : pane.rowsOnceEnded()) shown += row + '\n';
        EXPECT_EQ(shown.rfind(c.firstRows, 0), 0u) << c.what << ":\n" << shown;
    }
}

// lf, a file manager, previews the file at hand by running a program of the user's into a pipe
// and showing its output, colours included: modpeek --color=always is such a previewer, and
// the module's screen stands in the preview pane in its own light grey on black.
TEST(TerminalTest, AFileManagersPreviewPaneShowsTheScreenInItsColours) {
    ASSERT_EQ(std::system("command -v lf >/dev/null && command -v tmux >/dev/null"), 0) << "lf and tmux are needed";
    TempDir dir;
    std::filesystem::create_directories(dir.path() + "/mods");
    std::filesystem::copy(std::string(MODPEEK_EXAMPLES) + "/demo.it", dir.path() + "/mods/demo.it");
    const std::string previewer = dir.write(
        "preview", "#!/bin/sh\nexec " + testing::shellCommand(testing::executablePath()) + " --color=always \"$1\"\n");
    ::chmod(previewer.c_str(), 0755);
    const std::string config = dir.write("lfrc", "set previewer '" + previewer + "'\n");
    TmuxPane pane(200, 40, "env HOME=" + testing::shellQuoted(dir.path()) + " lf -single -config " +
                               testing::shellQuoted(config) + " " + testing::shellQuoted(dir.path() + "/mods/demo.it"));
    std::string shown;
    testing::waitFor(
        [&] {
            for (const std::string& row : pane.rowsNow(true)) {
                if (row.find("Format: Impulse Tracker 2") != std::string::npos) shown = row;
            }
            return !shown.empty();
        },
        120, kLook);
    ASSERT_NE(shown, "") << "no preview";
    // The SGR codes just before the frame's side that the line begins with.
    const std::size_t side = shown.find("\u2502 Format: Impulse Tracker 2");
    ASSERT_NE(side, std::string::npos) << shown;
    const std::string before = shown.substr(side >= 24 ? side - 24 : 0, side >= 24 ? 24 : side);
    EXPECT_NE(before.find("\x1b["), std::string::npos) << shown;
    EXPECT_NE(before.find("37"), std::string::npos) << before;
    EXPECT_NE(before.find("40"), std::string::npos) << before;
    pane.press("q");
}

// The README's indented block after the first line that begins with `intro`, its indent taken
// off: the recipes the suite runs are the ones the README gives.
std::string readmeBlock(const std::string& intro) {
    std::ifstream readme(MODPEEK_README);
    std::string line, block;
    bool found = false;
    std::size_t indent = 0;
    while (std::getline(readme, line)) {
        if (!found) {
            found = line.rfind(intro, 0) == 0;
            continue;
        }
        // The intro's paragraph, up to the block.
        if (block.empty() && line.rfind("    ", 0) != 0) continue;
        if (block.empty()) indent = line.find_first_not_of(' ');
        if (!line.empty() && line.find_first_not_of(' ') < indent) break;
        block += (line.size() > indent ? line.substr(indent) : "") + '\n';
    }
    while (block.size() > 1 && block[block.size() - 2] == '\n') block.pop_back();
    return block;
}

enum class Manager { Lf, Ranger, Yazi };

struct PreviewCase {
    Manager manager;
    int paneColumns;   // about the columns the preview pane gets
    const char* file;  // a kind fixture's name, or the module "LONG NAME.IT"
    bool screen;       // a kind of the viewer's, whose screen a wide pane shows
};

constexpr const char* kModule = "LONG NAME.IT";

void PrintTo(const PreviewCase& c, std::ostream* out) {
    std::string file = c.file;
    for (char& ch : file) ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    *out << (c.manager == Manager::Lf ? "lf" : c.manager == Manager::Ranger ? "ranger" : "yazi") << '_'
         << c.paneColumns << '_' << file;
}

std::vector<PreviewCase> previewCases() {
    std::vector<PreviewCase> cases;
    for (const Manager manager : {Manager::Lf, Manager::Ranger, Manager::Yazi}) {
        for (const int columns : {40, 60, 100}) {
            for (const auto& [file, screen] : {std::pair{kModule, true}, std::pair{"tags.ogg", false},
                                               std::pair{"tags.flac", false}, std::pair{"info.wav", true},
                                               std::pair{"member.zip", false}}) {
                cases.push_back({manager, columns, file, screen});
            }
        }
    }
    return cases;
}

class PreviewRecipeTest : public ::testing::TestWithParam<PreviewCase> {
protected:
    // The programs the recipes call, by their names on the PATH: each tells a log how it was
    // called, then runs the program under test.
    void SetUp() override {
        bin_ = dir_.path() + "/.local/bin";
        std::filesystem::create_directories(bin_);
        for (const auto& [name, program] : {std::pair{"modpeek", testing::executablePath()},
                                            std::pair{"modpeek-scan", testing::scanExecutablePath()}}) {
            executable(bin_ + "/" + name, "#!/bin/sh\nprintf '%s\\n' \"" + std::string(name) + " $*\" >> " +
                                              testing::shellQuoted(dir_.path() + "/called") + "\nexec " +
                                              testing::shellCommand(program) + " \"$@\"\n");
        }
        executable(bin_ + "/modpeek-preview", readmeBlock("The preview, one script for the three"));
        folder_ = dir_.path() + "/music/collected/1997/a party/in a deep/folder";
        std::filesystem::create_directories(folder_);
        const PreviewCase c = GetParam();
        if (c.file == std::string(kModule)) {
            std::filesystem::copy(std::string(MODPEEK_EXAMPLES) + "/demo.it", folder_ + "/" + kModule);
        } else {
            std::ofstream(folder_ + "/" + c.file, std::ios::binary) << testing::kindFixture(c.file).bytes;
        }
    }

    void executable(const std::string& path, const std::string& text) {
        std::ofstream(path) << text;
        ::chmod(path.c_str(), 0755);
    }

    std::string environment() const {
        return "env HOME=" + testing::shellQuoted(dir_.path()) + " PATH=" + testing::shellQuoted(bin_) + ":\"$PATH\"";
    }

    // The command that runs the file manager, or piper's command, on the file.
    std::string command(const PreviewCase& c) {
        const std::string module = folder_ + "/" + c.file;
        if (c.manager == Manager::Lf) {
            // lf takes "~" from the user database, not from HOME: the test's home stands in.
            std::string lfrc = readmeBlock("lf (`~/.config/lf/lfrc`");
            const std::size_t home = lfrc.find('~');
            EXPECT_NE(home, std::string::npos) << lfrc;
            if (home != std::string::npos) lfrc.replace(home, 1, dir_.path());
            const std::string config = dir_.write("lfrc", lfrc);
            return environment() + " lf -single -config " + testing::shellQuoted(config) + " " +
                   testing::shellQuoted(module);
        }
        if (c.manager == Manager::Ranger) {
            // Ranger's own scope.sh, the recipe first in its extensions' case.
            std::string scope = commandOutput("zcat /usr/share/doc/ranger/config/scope.sh.gz");
            const std::string cases = "case \"${FILE_EXTENSION_LOWER}\" in\n";
            const std::size_t at = scope.find(cases);
            EXPECT_NE(at, std::string::npos) << "ranger's scope.sh has no case of extensions";
            if (at != std::string::npos) scope.insert(at + cases.size(), readmeBlock("ranger (`~/.config/ranger/scope.sh`"));
            std::filesystem::create_directories(dir_.path() + "/.config/ranger");
            executable(dir_.path() + "/.config/ranger/scope.sh", scope);
            dir_.write(".config/ranger/rc.conf", "set preview_script " + dir_.path() +
                                                     "/.config/ranger/scope.sh\nset use_preview_script true\n");
            // Ranger 1.9.3 cannot start on a file named as its path, but selects one; as root it
            // turns previews off, unless told again.
            return environment() + " ranger --cmd='set preview_files true' --cmd='set use_preview_script true'" +
                   " --selectfile=" + testing::shellQuoted(module);
        }
        // piper runs what follows "piper -- " with sh -c, the file as $1, the pane's size as $w
        // and $h.
        const std::string toml = readmeBlock("yazi (`~/.config/yazi/yazi.toml`");
        const std::string piper = "run = 'piper -- ";
        const std::size_t at = toml.find(piper);
        EXPECT_NE(at, std::string::npos) << toml;
        const std::string run = toml.substr(at + piper.size(), toml.find("'\n", at) - at - piper.size());
        EXPECT_NE(toml.find("{it,"), std::string::npos) << toml;
        return environment() + " w=" + std::to_string(c.paneColumns) + " h=40 sh -c " + testing::shellQuoted(run) +
               " sh " + testing::shellQuoted(module);
    }

    // The call the recipe makes for the case: the screen, or the report at about the pane's width.
    static bool expectedCall(const PreviewCase& c, const std::string& call) {
        if (c.screen && c.paneColumns >= 80) return call == std::string("modpeek --color=always -- ") + c.file;
        const std::string report = "modpeek-scan -z --format=text --width=";
        const std::string end = std::string(" --color=always -- ") + c.file;
        return call.rfind(report, 0) == 0 && call.size() > end.size() &&
               call.compare(call.size() - end.size(), end.size(), end) == 0;
    }

    // What the recipe's call of a program writes, run again without colours; "" for another call.
    std::string recipeOutput(const PreviewCase& c, const std::string& call) const {
        if (!expectedCall(c, call)) return "";
        const std::string run = "cd " + testing::shellQuoted(folder_) + " && ";
        if (call.rfind("modpeek-scan ", 0) == 0) {
            const int width = std::atoi(call.c_str() + call.find("--width=") + 8);
            return commandOutput(run + testing::shellCommand(testing::scanExecutablePath()) +
                                 " -z --format=text --width=" + std::to_string(width) + " -- " +
                                 testing::shellQuoted(c.file));
        }
        return commandOutput(run + testing::shellCommand(testing::executablePath()) + " -- " +
                             testing::shellQuoted(c.file));
    }

    // The first line of the preview, its trailing blanks taken off, that the screen does not hold
    // whole; "" where it holds them all.
    static std::string missingLine(const std::string& preview, const std::string& screen) {
        for (std::string line : testing::linesOf(preview)) {
            line.erase(line.find_last_not_of(' ') + 1);
            if (!line.empty() && screen.find(line) == std::string::npos) return line;
        }
        return "";
    }

    // The last call of the programs: a file manager may preview again while its panes settle.
    std::string calls() const {
        const std::vector<std::string> lines =
            testing::linesOf(commandOutput("cat " + testing::shellQuoted(dir_.path() + "/called") + " 2>/dev/null"));
        return lines.empty() ? std::string() : lines.back();
    }

    TempDir dir_;
    std::string bin_;
    std::string folder_;
};

// The pane shows the preview whole: each of its lines stands in a row of the pane, uncut, the
// module's title among them, and nothing of the file's binary.
TEST_P(PreviewRecipeTest, ThePreviewFitsThePaneAndShowsTheFile) {
    const PreviewCase c = GetParam();
    if (c.manager == Manager::Lf || c.manager == Manager::Ranger) {
        const std::string tool = c.manager == Manager::Lf ? "lf" : "ranger";
        ASSERT_EQ(std::system(("command -v " + tool + " >/dev/null && command -v tmux >/dev/null").c_str()), 0)
            << tool << " and tmux are needed";
    }
    // lf and ranger give the preview about half of the terminal; yazi's command has the pane.
    const int columns = c.manager == Manager::Yazi ? c.paneColumns : 2 * c.paneColumns;
    TmuxPane pane(columns, 40, command(c));
    std::string screen, preview, previewedCall;
    // Under an emulator each preview starts the module player afresh, seconds each time. The
    // pane is read until the preview's every line is on it: a file manager draws what the
    // program wrote a while after it ends, and may preview at another size first, while its
    // panes settle.
    testing::waitFor(
        [&] {
            screen.clear();
            for (const std::string& row : pane.rowsNow()) screen += row + '\n';
            const std::string call = calls();
            const std::size_t width = call.find("--width=");
            const bool settled = width == std::string::npos || std::atoi(call.c_str() + width + 8) >= c.paneColumns - 4;
            if (!settled || !expectedCall(c, call)) return false;
            if (call != previewedCall) preview = recipeOutput(c, call), previewedCall = call;
            return missingLine(preview, screen).empty();
        },
        120, kLook);
    // The call whose output the pane shows whole: a file manager may call again as it redraws.
    const std::string called = previewedCall;
    if (c.file == std::string(kModule)) {
        EXPECT_NE(screen.find("Demo song"), std::string::npos) << screen;
    }
    for (const char ch : screen) {
        const auto byte = static_cast<unsigned char>(ch);
        EXPECT_TRUE(byte >= 0x20 || byte == '\n') << "a control byte in the pane:\n" << screen;
    }
    EXPECT_EQ(screen.find("\xEF\xBF\xBD"), std::string::npos) << screen;

    // What the recipe ran, again without colours: each line is on the pane as it was written.
    ASSERT_TRUE(expectedCall(c, called)) << called;
    if (called.rfind("modpeek-scan ", 0) == 0) {
        const int width = std::atoi(called.substr(called.find("--width=") + 8).c_str());
        // The pane's own width, as the file manager tells it: about half the terminal.
        EXPECT_LE(width, c.paneColumns + 2) << called;
        EXPECT_GE(width, c.paneColumns - 4) << called;
    }
    ASSERT_NE(preview, "") << called;
    EXPECT_EQ(missingLine(preview, screen), "") << "not whole in the pane:\n" << screen;
    pane.press("q");
}

INSTANTIATE_TEST_SUITE_P(Recipes, PreviewRecipeTest, ::testing::ValuesIn(previewCases()),
                         [](const auto& info) {
                             std::ostringstream name;
                             PrintTo(info.param, &name);
                             return name.str();
                         });

}  // namespace
}  // namespace modpeek
