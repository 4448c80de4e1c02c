// The status line of a scan on a terminal: one row, cleared before each redraw, whatever bytes
// the folder's name holds.
#include "scan/run/progress.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "terminal_safety.h"

namespace modpeek {
namespace {

const std::string kClear = "\r\x1b[K";

TEST(ScanProgressTest, TellsFilesRateAndFolder) {
    EXPECT_EQ(progressLine(1234, 2.0, "/music/mods/song.it", 80), kClear + "1234 files, 617 a second, in /music/mods");
    EXPECT_EQ(progressLine(3, 0.5, "song.it", 80), kClear + "3 files, 6 a second, in .");
    EXPECT_EQ(progressLine(3, 1.0, "/song.it", 80), kClear + "3 files, 3 a second, in /");
}

// The line never wraps, not even with the terminal's "^C" after it: the folder is cut to the row
// less three columns, counted in characters, so a name in UTF-8 keeps its whole characters.
TEST(ScanProgressTest, FitsOneRowOfTheTerminal) {
    const std::string head = "1 files, 1 a second, in ";
    for (int columns : {20, 40, 80, 200}) {
        const std::string line = progressLine(1, 1.0, "/" + std::string(300, 'x') + "/f", columns);
        const std::size_t room = columns > static_cast<int>(head.size()) + 3 ? columns - head.size() - 3 : 0;
        EXPECT_EQ(line, kClear + head + ("/" + std::string(300, 'x')).substr(0, room)) << columns;
    }
    const std::string accented = progressLine(1, 1.0, "/\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9/f", static_cast<int>(head.size()) + 6);
    EXPECT_EQ(accented, kClear + head + "/\xC3\xA9\xC3\xA9");
}

// A folder's name may hold a terminal's controls: none of them reaches it.
TEST(ScanProgressTest, ControlBytesOfAFolderShowAsQuestionMarks) {
    const std::string line = progressLine(1, 1.0, "/evil\x1b]0;title\x07\r\n\x7f/song.it", 80);
    EXPECT_EQ(line, kClear + "1 files, 1 a second, in /evil?]0;title????");
    // C1 controls too: CSI as U+009B and as the lone byte 0x9B; the 0x9B inside a letter stands.
    EXPECT_EQ(progressLine(1, 1.0, "/a\xC2\x9B" "2J\x9B" "2J\xC4\x9B/song.it", 80),
              kClear + "1 files, 1 a second, in /a?2J?2J\xC4\x9B");
    for (int code = 1; code < 256; ++code) {
        std::string folder = "/a";
        folder.append(2, static_cast<char>(code));
        EXPECT_EQ(testing::terminalOutputFault(progressLine(1, 1.0, folder + "\xC2\x9B/f", 80), true), "") << code;
    }
}

// A terminal of the test's own: the side a program writes to.
struct Terminal {
    int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    int fd = -1;
    Terminal() {
        if (master >= 0 && ::grantpt(master) == 0 && ::unlockpt(master) == 0) {
            fd = ::open(::ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
        }
    }
    ~Terminal() {
        if (fd >= 0) ::close(fd);
        if (master >= 0) ::close(master);
    }
};

// The records on the same terminal would get the line in their midst; a dumb terminal cannot
// go back over it.
TEST(ScanProgressTest, ShowsOnlyOnATerminalApartFromTheRecordsThatCanRedrawALine) {
    Terminal one;
    Terminal other;
    if (one.fd < 0 || other.fd < 0) GTEST_SKIP() << "no pseudo-terminal here";
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const int again = ::dup(one.fd);  // the same terminal through another descriptor
    EXPECT_TRUE(progressFits(one.fd, pipeEnds[1], "xterm-256color"));
    EXPECT_TRUE(progressFits(one.fd, other.fd, "xterm-256color"));
    EXPECT_TRUE(progressFits(one.fd, pipeEnds[1], nullptr));
    EXPECT_FALSE(progressFits(one.fd, again, "xterm-256color"));
    EXPECT_FALSE(progressFits(one.fd, one.fd, "xterm-256color"));
    EXPECT_FALSE(progressFits(one.fd, pipeEnds[1], "dumb"));
    EXPECT_FALSE(progressFits(pipeEnds[1], other.fd, "xterm-256color"));
    ::close(again);
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
}

}  // namespace
}  // namespace modpeek
