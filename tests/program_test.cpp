// The built executable, run as a user runs it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "driver/modpeek.h"
#include "expected_screens.h"
#include "fixtures.h"
#include "screen/keyboard_break.h"
#include "screen/render.h"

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
    std::string argument;
};

void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

class ProgramFailureTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(ProgramFailureTest, EndsOnTheUsageScreenWithStatus1AtOnce) {
    TempDir dir;
    ::mkdir((dir.path() + "/folder").c_str(), 0755);
    ::mkfifo((dir.path() + "/fifo").c_str(), 0644);
    const auto run = runExecutable({GetParam().argument}, {.directory = dir.path(), .timeoutSeconds = 3.0});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(linesOf(run.output), kUsageScreen);
    EXPECT_LT(run.seconds, 1.0);
}

INSTANTIATE_TEST_SUITE_P(Names, ProgramFailureTest,
                         ::testing::Values(FailureCase{"MissingFile", "missing.it"},
                                           FailureCase{"MissingDirectory", "nowhere/song.it"},
                                           FailureCase{"Directory", "folder"},
                                           FailureCase{"Fifo", "fifo"},
                                           FailureCase{"DevNull", "/dev/null"},
                                           FailureCase{"DevTty", "/dev/tty"},
                                           FailureCase{"NulPrefix", "nul:song.it"},
                                           FailureCase{"NullDevice", "NULL:song.it"},
                                           FailureCase{"OnlyATab", "\t"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ProgramTest, KeyboardBreakLeavesTheScreenAsItStands) {
    TextScreen screen;
    requestKeyboardBreak();
    const ExitStatus status = runModpeek(screen, "song.mid", testing::captureOf("MThd"));
    clearKeyboardBreak();
    EXPECT_EQ(status, kInterrupted);
    EXPECT_EQ(renderPlain(screen), "");  // cleared at the start, nothing printed after
}

}  // namespace
}  // namespace modpeek
