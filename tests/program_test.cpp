// The built executable, run as a user runs it.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "driver/modpeek.h"
#include "expected_screens.h"
#include "fixtures.h"
#include "screen/keyboard_break.h"
#include "screen/render.h"
#include "terminal_safety.h"

namespace modpeek {
namespace {

using testing::linesOf;
using testing::runExecutable;
using testing::TempDir;

using testing::kReportTitle;
using testing::kUsageScreen;

TEST(ProgramTest, NoArgumentPrintsTheUsageScreenAndExits2) {
    const auto run = runExecutable({});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(linesOf(run.output), kUsageScreen);
    EXPECT_EQ(run.output.back(), '\n');
}

TEST(ProgramTest, HelpAndVersionAreOptionsAndDashDashLetsANameBeginWithDashes) {
    for (const char* asked : {"--help", "-h"}) {
        const auto help = runExecutable({asked});
        EXPECT_EQ(help.status, 0) << asked;
        EXPECT_EQ(linesOf(help.output), kUsageScreen) << asked;
        EXPECT_EQ(help.errors, "") << asked;
    }
    const auto version = runExecutable({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.output, "modpeek 0.3\n");

    TempDir dir;
    dir.write("--help", "MThd");
    dir.write("-h", "MThd");
    dir.write("--version 2", "IMPS");
    const auto named = runExecutable({"--", "--help"}, {.directory = dir.path()});
    EXPECT_EQ(named.status, 0);
    EXPECT_NE(named.output.find("Format: Midi File"), std::string::npos) << named.output;
    const auto dashH = runExecutable({"--", "-h"}, {.directory = dir.path()});
    EXPECT_NE(dashH.output.find("Format: Midi File"), std::string::npos) << dashH.output;
    // Past a lone option, the words are a name as ever.
    const auto words = runExecutable({"--version", "2"}, {.directory = dir.path()});
    EXPECT_EQ(words.status, 0);
    EXPECT_NE(words.output.find("Impulse Tracker Sample"), std::string::npos) << words.output;
}

// Into a pipe the screen stays UTF-8 and without colours unless asked: --ascii for stand-ins,
// --color=always for a file manager's preview, which NO_COLOR does not overrule; the options
// stand before the name, and "--" ends them.
TEST(ProgramTest, AsciiAndColoursAreAskedForBeforeTheName) {
    TempDir dir;
    dir.write("song.mid", "MThd");
    dir.write("--ascii", "IMPS");
    const auto plain = runExecutable({"song.mid"}, {.directory = dir.path()});
    EXPECT_NE(plain.output.find("\u2502 Format: Midi File"), std::string::npos) << plain.output;

    const auto ascii = runExecutable({"--ascii", "song.mid"}, {.directory = dir.path()});
    EXPECT_EQ(ascii.status, 0);
    EXPECT_NE(ascii.output.find("| Format: Midi File"), std::string::npos) << ascii.output;
    EXPECT_NE(ascii.output.find("+------"), std::string::npos) << ascii.output;
    for (const char c : ascii.output) EXPECT_LT(static_cast<unsigned char>(c), 0x80) << ascii.output;

    for (const std::vector<std::string>& environment : {std::vector<std::string>{}, {"NO_COLOR=1"}}) {
        const auto coloured =
            runExecutable({"--color=always", "song.mid"}, {.directory = dir.path(), .environment = environment});
        EXPECT_EQ(coloured.status, 0);
        EXPECT_NE(coloured.output.find("\x1b[0;37;40m\u2502 Format: Midi File"), std::string::npos) << coloured.output;
        EXPECT_EQ(coloured.output.find("\x1b[H"), std::string::npos) << "a cursor move into a pipe";
        EXPECT_EQ(coloured.output.find("\x1b[2J"), std::string::npos) << "a clearing into a pipe";
    }
    EXPECT_EQ(runExecutable({"--color=never", "song.mid"}, {.directory = dir.path()}).output, plain.output);
    EXPECT_EQ(runExecutable({"--color=auto", "song.mid"}, {.directory = dir.path()}).output, plain.output);

    const auto named = runExecutable({"--color=always", "--", "--ascii"}, {.directory = dir.path()});
    EXPECT_NE(named.output.find("Impulse Tracker Sample"), std::string::npos) << named.output;
}

TEST(ProgramTest, MidiFileGetsItsReport) {
    TempDir dir;
    dir.write("song.mid", "MThd");
    const auto run = runExecutable({"song.mid"}, {.directory = dir.path()});
    EXPECT_EQ(run.status, 0);
    const std::string edge = [] { std::string s; for (int i = 0; i < 78; ++i) s += "─"; return s; }();
    EXPECT_EQ(linesOf(run.output),
              (std::vector<std::string>{kReportTitle, "", "┌" + edge + "┐",
                                        "│ File: song.mid" + std::string(63, ' ') + "│",
                                        "│ Format: Midi File" + std::string(60, ' ') + "│", "└" + edge + "┘"}));
}

TEST(ProgramTest, WordsOfTheCommandLineNameOneFile) {
    TempDir dir;
    dir.write("my song.txt", "hello");
    const auto run = runExecutable({"  my", "song.txt"}, {.directory = dir.path()});
    EXPECT_EQ(run.status, 0);
    ASSERT_EQ(linesOf(run.output).size(), 6u);
    EXPECT_EQ(linesOf(run.output)[4], "File: my song.txt");
    EXPECT_EQ(linesOf(run.output)[5], "Format: Unknown");
}

struct FailureCase {
    const char* name;
    std::vector<std::string> arguments;
    int status;
    std::string errors;  // the whole of standard error; empty where only its beginning is known
};

void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

class ProgramFailureTest : public ::testing::TestWithParam<FailureCase> {};

// Whatever the name, the usage screen at once, and the reason on standard error in one line
// that cannot steer a terminal; no name at all is the usage screen alone, with status 2.
TEST_P(ProgramFailureTest, EndsOnTheUsageScreenAtOnceSayingWhy) {
    TempDir dir;
    ::mkdir((dir.path() + "/folder").c_str(), 0755);
    ::mkfifo((dir.path() + "/fifo").c_str(), 0644);
    const FailureCase& c = GetParam();
    const auto run = runExecutable(c.arguments, {.directory = dir.path(), .timeoutSeconds = 3.0});
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(linesOf(run.output), kUsageScreen);
    if (c.errors.empty() && c.status == 1) {
        EXPECT_EQ(run.errors.rfind("modpeek: " + c.arguments.front() + ": ", 0), 0u) << run.errors;
        EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
    } else {
        EXPECT_EQ(run.errors, c.errors);
    }
    EXPECT_EQ(testing::terminalOutputFault(run.errors, true), "") << run.errors;
    EXPECT_LT(run.seconds, 1.0);
}

std::string deepPath(std::size_t length) {
    std::string path;
    while (path.size() < length) path += "d/";
    return path + "song.it";
}

FailureCase tooLong(const char* name, const std::string& argument) {
    return {name, {argument}, 1, "modpeek: " + argument + ": File name too long\n"};
}

INSTANTIATE_TEST_SUITE_P(
    Names, ProgramFailureTest,
    ::testing::Values(
        FailureCase{"MissingFile", {"missing.it"}, 1, "modpeek: missing.it: No such file or directory\n"},
        FailureCase{"MissingDirectory", {"nowhere/song.it"}, 1,
                    "modpeek: nowhere/song.it: No such file or directory\n"},
        FailureCase{"Directory", {"folder"}, 1, "modpeek: folder: Is a directory\n"},
        FailureCase{"Fifo", {"fifo"}, 1, "modpeek: fifo: not a regular file\n"},
        FailureCase{"DevNull", {"/dev/null"}, 1, "modpeek: /dev/null: not a regular file\n"},
        // Not a regular file, or no terminal to open at all: either way it is named.
        FailureCase{"DevTty", {"/dev/tty"}, 1, ""},
        FailureCase{"NulPrefix", {"nul:song.it"}, 1, "modpeek: nul:song.it: No such file or directory\n"},
        FailureCase{"NullDevice", {"NULL:song.it"}, 1, "modpeek: NULL:song.it: names a device\n"},
        FailureCase{"AnOtherOptionIsAName", {"--verbose"}, 1, "modpeek: --verbose: No such file or directory\n"},
        FailureCase{"TwoWordsNameOneMissingFile", {"a.it", "b.it"}, 1, "modpeek: a.it b.it: No such file or directory\n"},
        tooLong("Name4096", std::string(4096, 'a')), tooLong("Name10000", std::string(10000, 'a')),
        tooLong("ComponentOver255", std::string(300, 'a') + ".it"), tooLong("Path4096", deepPath(4096)),
        FailureCase{"OnlyBlanks", {"     "}, 2, ""},
        // The controls of a name reach standard error as "?", never as controls.
        FailureCase{"OnlyATab", {"\t"}, 1, "modpeek: ?: No such file or directory\n"},
        FailureCase{"OnlyTabs", {"\t\t"}, 1, "modpeek: ??: No such file or directory\n"},
        FailureCase{"BlanksAndTabs", {"  \t "}, 1, "modpeek: ? : No such file or directory\n"},
        FailureCase{"EscapeInTheName", {"\x1b[2Jx"}, 1, "modpeek: ?[2Jx: No such file or directory\n"},
        FailureCase{"C1InTheName", {"\xC2\x9B" "2J\x9Bx"}, 1, "modpeek: ?2J?x: No such file or directory\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The program's own main in a child whose parent ignores SIGINT, as a shell does for a job in
// the background: the program ends with SIGINT still ignored.
TEST(ProgramTest, ASigintThatTheParentIgnoresStaysIgnored) {
    TempDir dir;
    const std::string song = dir.write("song.mid", "MThd");
    for (const bool ignored : {true, false}) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::signal(SIGINT, ignored ? SIG_IGN : SIG_DFL);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, STDOUT_FILENO);
            const char* argv[] = {"modpeek", song.c_str(), nullptr};
            const int status = modpeekMain(2, argv);
            struct sigaction now {};
            ::sigaction(SIGINT, nullptr, &now);
            ::_exit(status == 0 && (now.sa_handler == SIG_IGN) == ignored ? 0 : 1);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << (ignored ? "ignored" : "default");
    }
}

// Ctrl+C while the program waits on its file, end to end: strace sends the SIGINT as the program
// enters the file's open, so it comes while the open is under way whatever the machine's load,
// and the program ends with status 130, nothing written.
TEST(ProgramTest, ASigintWhileTheFileIsOpenedEndsWithStatus130) {
    ASSERT_EQ(std::system("command -v strace >/dev/null"), 0) << "strace is needed for this test";
    TempDir dir;
    const std::string song = dir.write("song.mid", "MThd");
    const std::string q = testing::shellQuoted(dir.path());
    const std::string script =
        // Job control, or the shell would start the job with SIGINT ignored, as it must.
        "set -m; cd " + q + " || exit; ASAN_OPTIONS=detect_leaks=0 strace -o trace -f -P " + testing::shellQuoted(song) +
        " -e trace=openat -e inject=openat:signal=SIGINT " + testing::shellCommand(testing::executablePath()) + " " +
        testing::shellQuoted(song) + " >out 2>err & wait $!; echo $? >status";
    const auto run = runExecutable({"-c", script}, {.program = "bash", .native = true});
    EXPECT_EQ(run.status, 0) << run.errors;
    const auto contents = [&](const char* name) {
        std::ifstream in(dir.path() + "/" + name);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    EXPECT_EQ(contents("status"), "130\n");
    const std::string trace = contents("trace");
    // The signal came during the open of the file, and the program then ended of itself, not by
    // the signal's default action, which the shell would give 130 too.
    const std::size_t opened = trace.find("openat(");
    const std::size_t signalled = trace.find("--- SIGINT");
    EXPECT_NE(opened, std::string::npos) << trace;
    EXPECT_NE(signalled, std::string::npos) << trace;
    EXPECT_LT(opened, signalled) << trace;
    EXPECT_NE(trace.find("+++ exited with 130 +++"), std::string::npos) << trace;
    EXPECT_EQ(contents("out"), "");
    EXPECT_EQ(contents("err"), "");
}

TEST(ProgramTest, KeyboardBreakLeavesTheScreenAsItStands) {
    TextScreen screen;
    requestKeyboardBreak();
    const ExitStatus status = runModpeek(screen, "song.mid", testing::captureOf("MThd")).status;
    clearKeyboardBreak();
    EXPECT_EQ(status, kInterrupted);
    EXPECT_EQ(renderPlain(screen), "");  // cleared at the start, nothing printed after
}

}  // namespace
}  // namespace modpeek
