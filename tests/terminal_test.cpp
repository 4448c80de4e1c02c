// The program in a real terminal: tmux runs it in a detached pane of a given size, and the
// pane's contents and cursor are read back.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <thread>
#include <unistd.h>

#include "expected_screens.h"
#include "fixtures.h"

namespace modpeek {
namespace {

using testing::TempDir;

std::string commandOutput(const std::string& command) {
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
        ::pclose(pipe);
    }
    return output;
}

// The first `count` characters of a UTF-8 text.
std::string clipped(const std::string& text, std::size_t count) {
    std::size_t characters = 0, at = 0;
    for (; at < text.size(); ++at) {
        if ((static_cast<unsigned char>(text[at]) & 0xC0) != 0x80 && characters++ == count) break;
    }
    return text.substr(0, at);
}

class TmuxPane {
public:
    TmuxPane(int columns, int rows, const std::string& command) {
        dir_.write("tmux.conf", "set -g status off\n");
        // The server's socket lives in the test's own folder and goes with it.
        tmux_ = "LC_ALL=C.UTF-8 tmux -S " + testing::shellQuoted(dir_.path() + "/tmux.socket") + " -f " +
                testing::shellQuoted(dir_.path() + "/tmux.conf");
        // The pane stays open after the program, so that its screen and cursor can be read.
        const int started = std::system((tmux_ + " new-session -d -s pane -x " + std::to_string(columns) + " -y " +
                                         std::to_string(rows) + " " + testing::shellQuoted(command + "; sleep 30"))
                                            .c_str());
        EXPECT_EQ(started, 0) << "tmux did not start";
    }
    // The server may have gone already; either way nothing of it stays.
    ~TmuxPane() { [[maybe_unused]] const int ended = std::system((tmux_ + " kill-server 2>/dev/null").c_str()); }

    // The pane's rows, trailing blanks removed, once `expected` stands on row 1.
    std::vector<std::string> rowsOnceShowing(const std::string& expected) {
        std::vector<std::string> rows;
        for (int attempt = 0; attempt < 100; ++attempt) {
            rows = testing::linesOf(commandOutput(tmux_ + " capture-pane -p -t pane"));
            if (!rows.empty() && rows.front() == expected) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        for (std::string& row : rows) row.erase(row.find_last_not_of(' ') + 1);
        while (!rows.empty() && rows.back().empty()) rows.pop_back();
        return rows;
    }

    std::string cursor() { return commandOutput(tmux_ + " display -p -t pane '#{cursor_y},#{cursor_x}'"); }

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
    EXPECT_EQ(pane.rowsOnceShowing(expected.front()), expected);
    EXPECT_EQ(pane.cursor(), "5,0\n");  // zero-based: row 6, column 1
}

INSTANTIATE_TEST_SUITE_P(Sizes, TerminalTest,
                         ::testing::Values(SizeCase{80, 25}, SizeCase{120, 40}, SizeCase{60, 20}),
                         [](const auto& info) {
                             return std::to_string(info.param.columns) + "x" + std::to_string(info.param.rows);
                         });

TEST(TerminalTest, AFailureOnATerminalShowsOnlyTheUsageScreen) {
    TempDir dir;
    // Standard error is the same terminal: the reason line must not appear there.
    TmuxPane pane(80, 25, "cd " + testing::shellQuoted(dir.path()) + " && " +
                              testing::shellCommand(testing::executablePath()) + " no-such.it");
    EXPECT_EQ(pane.rowsOnceShowing(testing::kUsageScreen.front()), testing::kUsageScreen);
    EXPECT_EQ(pane.cursor(), "5,0\n");
}

TEST(TerminalTest, EscapeBytesInANameCannotSteerTheTerminal) {
    TempDir dir;
    // An escape sequence that would clear the screen and write elsewhere, as a file's name.
    const std::string name = "\x1b[2J\x1b[10;10Hgotcha";
    dir.write(name, "MThd");
    TmuxPane pane(80, 25, "cd " + testing::shellQuoted(dir.path()) + " && " + testing::shellCommand(testing::executablePath()) + " " + testing::shellQuoted(name));
    const std::vector<std::string> rows =
        pane.rowsOnceShowing(testing::kReportTitle);
    ASSERT_GE(rows.size(), 6u);
    EXPECT_EQ(rows[3], "│ File: ←[2J←[10;10Hgotcha" + std::string(53, ' ') + "│");
    EXPECT_EQ(pane.cursor(), "6,0\n");  // under the frame's bottom edge
}

}  // namespace
}  // namespace modpeek
