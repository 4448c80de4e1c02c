// Whatever bytes a header or a name holds, the terminal gets glyphs, line ends, one bell at the
// most and the renderer's own sequences; the plain output gets glyphs and line feeds.
#include "terminal_safety.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "fixtures.h"
#include "format_fixtures.h"
#include "screen/render.h"

namespace modpeek {
namespace {

using testing::headerBytes;
using testing::runWith;

void expectSafe(const TextScreen& screen, const std::string& what) {
    EXPECT_EQ(testing::plainOutputFault(renderPlain(screen)), "") << what;
    for (const TerminalSize size : {TerminalSize{25, 80}, TerminalSize{20, 60}, TerminalSize{40, 120}}) {
        EXPECT_EQ(testing::terminalOutputFault(renderTerminal(screen, size)), "") << what;
    }
}

// 26 bytes from `first` on, wrapping after 255.
std::string bytesFrom(int first) {
    std::string text;
    for (int i = 0; i < 26; ++i) text += static_cast<char>((first + i) % 256);
    return text;
}

TEST(TerminalSafetyTest, TheCheckerCatchesWhatIsNotOurs) {
    EXPECT_EQ(testing::terminalOutputFault("\x1b[0m\x1b[?7l\x1b[H\x1b[2J\x1b[3;1Hok│\x1b[0;91;44m\x1b[?7h\r\n\a"), "");
    EXPECT_NE(testing::terminalOutputFault("\x1b]0;title\a"), "");   // a window-title command
    EXPECT_NE(testing::terminalOutputFault("\x1b[6n"), "");          // a cursor report request
    EXPECT_NE(testing::terminalOutputFault("a\x9b" "2J"), "");       // a C1 introducer byte
    EXPECT_NE(testing::terminalOutputFault("\xC2\x9B"), "");         // C1 in UTF-8
    EXPECT_NE(testing::terminalOutputFault("\a\a"), "");
    EXPECT_NE(testing::terminalOutputFault("\x08"), "");
    EXPECT_NE(testing::plainOutputFault("\x1b[2J"), "");
    // A name in Latin-1 on standard error, beside C1 controls as raw bytes and in UTF-8.
    EXPECT_EQ(testing::terminalOutputFault("caf\xE9.mod\n", true), "");
    EXPECT_NE(testing::terminalOutputFault("caf\xE9.mod\n"), "");
    EXPECT_NE(testing::terminalOutputFault("\x9B" "2J", true), "");
    EXPECT_NE(testing::terminalOutputFault("\xC2\x9B" "2J", true), "");
    // A right-to-left override, an isolate, a mark: they reorder what a terminal shows, and are a
    // record's data.
    for (const char* bidi : {"\u202E", "\u2067", "\u200F", "\u061C"}) {
        const std::string name = std::string("song") + bidi + "txt.it\n";
        EXPECT_NE(testing::terminalOutputFault(name), "") << name;
        EXPECT_NE(testing::terminalOutputFault(name, true), "") << name;
        EXPECT_EQ(testing::plainOutputFault(name), "") << name;
    }
    EXPECT_EQ(testing::terminalOutputFault("song\u2065\u2070\u202Ftxt.it\n"), "");  // their neighbours
}

TEST(TerminalSafetyTest, EveryByteInTheModuleTitleAndPanBytes) {
    for (int first = 0; first < 256; first += 13) {
        const std::string module =
            headerBytes(128, {{0, "IMPM"}, {4, bytesFrom(first)}, {41, bytesFrom(first + 7).substr(0, 12)},
                              {64, bytesFrom(first + 3).substr(0, 16)}});
        expectSafe(runWith("song.it", testing::captureOf(module)).screen, "title from " + std::to_string(first));
    }
}

TEST(TerminalSafetyTest, EveryByteInSampleAndInstrumentNamesAndCodes) {
    for (int code = 0; code < 256; ++code) {
        const std::string sample = headerBytes(128, {{0, "IMPS"}, {20, bytesFrom(code)}, {79, std::string(1, static_cast<char>(code))}});
        expectSafe(runWith("kick.its", testing::captureOf(sample)).screen, "sample code " + std::to_string(code));
        const std::string instrument = headerBytes(128, {{0, "IMPI"}, {17, std::string(2, static_cast<char>(code))}, {32, bytesFrom(code)}});
        expectSafe(runWith("piano.iti", testing::captureOf(instrument)).screen, "instrument code " + std::to_string(code));
    }
}

TEST(TerminalSafetyTest, EveryByteInTheFileName) {
    for (int code = 1; code < 256; ++code) {
        // Built by appending: g++ 12 at -O3 warns falsely (-Wrestrict) of "a" + std::string.
        std::string name = "a";
        name.append(3, static_cast<char>(code));
        name += "\x1b[2J\xC2\x9B" "b";
        for (const char* header : {"MThd", "Extended Module", "Extended Instrument", "IMPS", "hello"}) {
            expectSafe(runWith(name, testing::captureOf(header)).screen, "name byte " + std::to_string(code));
        }
    }
}

// Names that would steer a terminal, given to both programs: whatever each writes for a
// person (the screen, in colour too, the failure line, the summary and what it tells on
// standard error) is glyphs and the programs' own sequences, and each record is plain text.
TEST(TerminalSafetyTest, EveryProgramsTextForAPersonPassesTheChecker) {
    const std::pair<const char*, std::string> names[] = {
        {"escape sequences", "\x1b[2J\x1b]0;title\a"},
        {"CSI as U+009B", "\xC2\x9B" "2J"},
        {"CSI as one byte", "\x9B" "2J"},
        {"C1 string introducers", "\xC2\x90\xC2\x9D\xC2\x9F"},
        {"backspace, delete, tab, line ends", "\b\x7f\t\r\n"},
        {"invalid UTF-8, Latin-1", "\xC3\x28\xED\xA0\x80 caf\xE9"},
        {"bidirectional controls", "\u202E" "3pm.\u2066\u200F"},
    };
    const testing::TempDir dir;
    for (const auto& [what, bytes] : names) {
        const std::string missing = dir.path() + "/gone" + bytes + ".it";
        const std::string present = dir.write("here" + bytes + ".mid", "MThd");
        const auto scan = [](std::vector<std::string> arguments) {
            return testing::runExecutable(arguments, {.program = testing::scanExecutablePath()});
        };
        const testing::Process runs[] = {
            testing::runExecutable({missing}),
            testing::runExecutable({"--color=always", present}),
            testing::runExecutable({"--color=always", missing}),
            scan({"--summary", missing, present}),
            scan({"--format=tsv", missing, present}),
            scan({"--format=csv", missing, present}),
            scan({"--format=text", missing, present}),
        };
        for (const testing::Process& run : runs) {
            const std::size_t number = static_cast<std::size_t>(&run - runs);
            // A table's tabs part its cells, as a terminal shows them.
            std::string output = run.output;
            std::replace(output.begin(), output.end(), '\t', ' ');
            EXPECT_EQ(testing::terminalOutputFault(output), "") << what << ", run " << number << ": " << run.output;
            EXPECT_EQ(testing::terminalOutputFault(run.errors, true), "") << what << ", run " << number << ": " << run.errors;
        }
        EXPECT_NE(runs[0].errors, "") << what;
        for (const std::size_t told : {3, 4, 5}) EXPECT_NE(runs[told].errors, "") << what << ", run " << told;
        const testing::Process records = scan({missing, present});
        EXPECT_EQ(testing::plainOutputFault(records.output), "") << what << ": " << records.output;
        EXPECT_EQ(testing::plainOutputFault(records.errors), "") << what << ": " << records.errors;
    }
}

// A member's name is told on standard error where the member fails, in each way of the scan
// that tells failures there; the archive's reader may quote it in its reasons too.
TEST(TerminalSafetyTest, AMembersNameOnStandardErrorCannotSteerTheTerminal) {
    const testing::TempDir dir;
    const std::string name = "\x1b]0;PWNED\a\x1b[2J\u202Esong";
    // Cut inside the member's data: an error record for the member.
    dir.write("cut.tar", testing::tarOfOne(name, std::string(2000, 'x')).substr(0, 512 + 100));
    for (const char* way : {"--summary", "--format=tsv", "--format=csv"}) {
        const testing::Process run =
            testing::runExecutable({"-z", way, "cut.tar"}, {.program = testing::scanExecutablePath(), .directory = dir.path()});
        EXPECT_EQ(run.status, 1) << way;
        EXPECT_EQ(testing::terminalOutputFault(run.errors, true), "") << way << ": " << run.errors;
        EXPECT_EQ(run.errors.rfind("modpeek-scan: cut.tar: ?]0;PWNED??[2J?song: ", 0), 0u) << way << ": " << run.errors;
    }
}

}  // namespace
}  // namespace modpeek
