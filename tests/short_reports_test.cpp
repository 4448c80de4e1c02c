/*
 * Runs the driver on a typed argument and a capture built from a few header bytes, then checks the
 * status, the plain text and the painted screen. Title, usage, generic and unknown reports are
 * first checked with short names, row by row and down to the resting cursor. The parameterised
 * cases then stretch the file name around the width of the 80-column screen, where one more
 * character moves or overwrites a line.
 */
#include "reports/short_reports.h"

#include <gtest/gtest.h>

#include "capture/app_error.h"
#include "driver/modpeek.h"
#include "expected_screens.h"
#include "fixtures.h"
#include "screen/title.h"
#include "screen_text.h"

namespace modpeek {
namespace {

using testing::captureOf;
using testing::linesOf;
using testing::rowText;
using testing::runWith;

using testing::kReportTitle;
using testing::kWebPage;
const std::string kTop = "┌" + [] { std::string s; for (int i = 0; i < 78; ++i) s += "─"; return s; }() + "┐";
// Each frame character takes three bytes in UTF-8, so the cut skips the corner's 3 bytes and takes
// 78 * 3 = 234. kTop must be defined above, since it is read here during initialisation.
const std::string kBottom = "└" + kTop.substr(3, 78 * 3) + "┘";

TEST(TitleTest, BothTitleLinesAre75Characters) {
    EXPECT_EQ(kTitleLine.size(), 75u);
    EXPECT_EQ(kUsageTitleLine.size(), 75u);
}

TEST(TitleTest, ShowTitleLeavesTitleABlankAndTheCursorOnRow3) {
    TextScreen screen;
    // With text already on the screen, a title merely printed at the cursor would land behind it
    // and fail the check of row 1.
    screen.printText("old text");
    showTitle(screen);
    EXPECT_EQ(rowText(screen, 1), kTitleLine);
    EXPECT_EQ(screen.cell(2, 1).code, ' ');
    for (int row = 2; row <= TextScreen::kRows; ++row) EXPECT_EQ(rowText(screen, row), "");
    EXPECT_EQ(screen.cursorRow(), 3);
    EXPECT_EQ(screen.cursorColumn(), 1);
}

TEST(UsageScreenTest, NoArgumentShowsTheUsageScreen) {
    const auto run = runWith("", captureOf("IMPM"));
    EXPECT_EQ(run.status, kNoArgument);
    EXPECT_EQ(run.plain, testing::kUsageTitle + "\n\n" + kWebPage + "\n\n" + testing::kUsage + "\n");
    EXPECT_EQ(run.screen.cursorRow(), 6);
    EXPECT_EQ(run.screen.cursorColumn(), 1);
}

TEST(UsageScreenTest, AnyErrorShowsTheSameScreen) {
    const HeaderCapture failing = [](const std::string&) -> HeaderRecord { throw AppError(53); };
    const auto run = runWith("song.it", failing);
    EXPECT_EQ(run.status, kFailed);
    // The screen alone does not tell a failure from a missing argument; the status does.
    EXPECT_EQ(run.plain, runWith("", failing).plain);
}

TEST(CommandArgumentTest, WordsJoinedWithOneBlankLeadingBlanksRemoved) {
    // Only blanks at the front go: a tab there and blanks at the end stay part of the name. An
    // empty first word leaves " song.it" after joining, so its blank goes too. These lists have no
    // closing null pointer, so the count alone must end the reading.
    const std::vector<std::pair<std::vector<const char*>, std::string>> cases = {
        {{"modpeek"}, ""},
        {{"modpeek", "song.it"}, "song.it"},
        {{"modpeek", "   song.it"}, "song.it"},
        {{"modpeek", "my", "song.it"}, "my song.it"},
        {{"modpeek", "song.it  "}, "song.it  "},
        {{"modpeek", "", "song.it"}, "song.it"},
        {{"modpeek", "\tsong.it"}, "\tsong.it"},
        {{"modpeek", "  "}, ""},
    };
    for (const auto& [argv, argument] : cases) {
        EXPECT_EQ(commandArgument(static_cast<int>(argv.size()), argv.data()), argument);
    }
}

TEST(GenericReportTest, NamesTheFormatInAFrame) {
    const auto run = runWith("song.mid", captureOf("MThd"));
    EXPECT_EQ(run.status, kReported);
    EXPECT_EQ(linesOf(run.plain),
              (std::vector<std::string>{kReportTitle, "", kTop,
                                        "│ File: song.mid" + std::string(63, ' ') + "│",
                                        "│ Format: Midi File" + std::string(60, ' ') + "│", kBottom}));
    // The frame's bottom edge is on row 6 as well: the cursor rests on it, not below it.
    EXPECT_EQ(run.screen.cursorRow(), 6);
    EXPECT_EQ(run.screen.cursorColumn(), 1);
}

TEST(GenericReportTest, LongestFormatNameFillsColumns3To37) {
    const auto run = runWith("x.dmf", captureOf("DDMF"));
    EXPECT_EQ(testing::cellsText(run.screen, 5, 3, 36), "Format: Delusion Digital Music File ");
}

TEST(GenericReportTest, NameIsShownAsTypedInItsCharacters) {
    const auto run = runWith("Café Song.MID", captureOf("MThd"));
    // The é is two bytes in the argument but one cell on the screen, code 82 hex as in code page
    // 437.
    EXPECT_EQ(testing::cellsText(run.screen, 4, 3, 20), "File: Caf\x82 Song.MID ");
}

TEST(UnknownReportTest, WebPageNameAndFormatUnderTheTitle) {
    const auto run = runWith("notes.txt", captureOf("hello"));
    EXPECT_EQ(run.status, kReported);
    EXPECT_EQ(linesOf(run.plain), (std::vector<std::string>{kReportTitle, "", kWebPage, "", "File: notes.txt",
                                                            "Format: Unknown"}));
    EXPECT_EQ(run.screen.cursorRow(), 7);
}

// Where the lines of a report land for a file name of a given length.
struct LengthCase {
    // Also the test's name in the suite, so it must be unique and hold only letters and digits.
    const char* name;
    std::string bytes;  // what the file holds: it picks the report
    std::size_t length;
    std::vector<std::pair<int, std::string>> rows;  // row, its codes from column 1
};

void PrintTo(const LengthCase& c, std::ostream* out) { *out << c.name; }

class NameLengthTest : public ::testing::TestWithParam<LengthCase> {};

// A name of `length` characters: 'a' to 'z' again and again, so that moved text shows.
std::string nameOf(std::size_t length) {
    std::string name;
    for (std::size_t i = 0; i < length; ++i) name += static_cast<char>('a' + i % 26);
    return name;
}

TEST_P(NameLengthTest, LinesLandWhereTheFitRuleTakesThem) {
    const LengthCase& c = GetParam();
    const auto run = runWith(nameOf(c.length), captureOf(c.bytes));
    // Rows a case does not list go unchecked.
    for (const auto& [row, text] : c.rows) EXPECT_EQ(rowText(run.screen, row), text) << "row " << row;
}

const std::string V = "\xB3", H78(78, '\xC4');
const std::string kBottomCodes = "\xC0" + H78 + "\xD9";
// `inside` may hold at most 78 codes, or the unsigned subtraction wraps round to a huge count.
std::string between(const std::string& inside) { return V + inside + std::string(78 - inside.size(), ' ') + V; }

// In a frame the name starts at column 9, so 72 characters reach column 80, where the edge covers
// the last. At 73 the generic report moves label and name to row 5; the edge and "Format: Midi
// File" then cover columns 1 and 3 to 19, leaving the "i" of "File" between them. The instrument
// report moves the name alone. Without a frame, 6 + 74 = 80 codes fill row 5 and leave row 6
// blank, while 81 start on row 6 and spill one letter onto row 7.
INSTANTIATE_TEST_SUITE_P(
    Lengths, NameLengthTest,
    ::testing::Values(
        LengthCase{"Generic71", "MThd", 71,
                   {{4, between(" File: " + nameOf(71))}, {5, between(" Format: Midi File")}}},
        LengthCase{"Generic72", "MThd", 72,
                   {{4, V + " File: " + nameOf(71) + V}, {5, between(" Format: Midi File")}}},
        LengthCase{"Generic73", "MThd", 73,
                   {{4, between("")},
                    {5, V + "iFormat: Midi File" + ("File: " + nameOf(73)).substr(19, 60) + V}}},
        LengthCase{"FastTrackerInstrument72", "Extended Instrument", 72,
                   {{4, V + " File: " + nameOf(71) + V}, {5, between(" Format: Fast Tracker Instrument")}}},
        LengthCase{"FastTrackerInstrument73", "Extended Instrument", 73,
                   {{4, between(" File: ")},
                    {5, V + "bFormat: Fast Tracker Instrument" + nameOf(73).substr(33) + "      " + V},
                    {6, kBottomCodes}}},
        LengthCase{"FastTrackerModule71", "Extended Module", 71,
                   {{4, between(" File: " + nameOf(71))}, {5, between(" Format: Fast Tracker module")}}},
        LengthCase{"FastTrackerModule72", "Extended Module", 72,
                   {{4, V + " File: " + nameOf(71) + V}, {5, between("")}, {6, kBottomCodes}}},
        LengthCase{"Unknown73", "hello", 73,
                   {{5, "File: " + nameOf(73)}, {6, "Format: Unknown"}}},
        LengthCase{"Unknown74", "hello", 74,
                   {{5, "File: " + nameOf(74)}, {6, ""}, {7, "Format: Unknown"}}},
        LengthCase{"Unknown75", "hello", 75,
                   {{5, ""}, {6, ("File: " + nameOf(75)).substr(0, 80)}, {7, nameOf(75).substr(74)},
                    {8, "Format: Unknown"}}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace modpeek
