/*
 * Checks the text screen by driving a TextScreen through cursor moves, printing, line ends and
 * colour changes, then reading back its cells, cursor and attribute. Tables of cases feed the
 * parameterised tests for control codes, tabs, item fitting, scrolling and colours, while the
 * plain tests cover single behaviours. Expected rows are compared through rowText, whose results
 * here end at the last non-blank cell, or through cellsText, which returns a fixed number of cells
 * with blanks kept. Tests build their own screen, but the keyboard break request lives outside it
 * and has to be cleared before the next test prints.
 */
#include "screen/text_screen.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "capture/app_error.h"
#include "screen/keyboard_break.h"
#include "screen_text.h"

namespace modpeek {
namespace {

using testing::Cursor;
using testing::cursorOf;
using testing::rowText;

// A screen whose every row holds its own row number as text, so scrolling shows.
TextScreen numberedScreen() {
    TextScreen screen;
    screen.clearScreen();
    for (int row = 1; row <= TextScreen::kRows; ++row) {
        // Rows are reached by moving the cursor, not by ending lines, because a line end on row 24
        // would scroll the numbers away. The text is short enough that row 25 does not wrap.
        screen.moveCursor(static_cast<std::int16_t>(row), 1);
        screen.printText("row" + std::to_string(row));
    }
    return screen;
}

// Turns a refusal into a comparable number: 0 means the call returned normally. Exceptions other
// than AppError pass through and fail the running test.
int errorNumberOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const AppError& error) {
        return error.number();
    }
    return 0;
}

struct ControlCase {
    // Becomes the suffix of the test's name, so it must be unique within the table and hold only
    // letters, digits or underscores.
    const char* name;
    Cursor from;
    char code;
    Cursor to;
};

class ControlCodeTest : public ::testing::TestWithParam<ControlCase> {};

TEST_P(ControlCodeTest, MovesTheCursorAndWritesNoCell) {
    const ControlCase& c = GetParam();
    TextScreen screen = numberedScreen();
    // The copy is taken before the code is printed, so the row comparison below shows whether the
    // code altered any text.
    const TextScreen before = screen;
    screen.moveCursor(static_cast<std::int16_t>(c.from.row), static_cast<std::int16_t>(c.from.column));
    screen.printText(std::string(1, c.code));
    EXPECT_EQ(cursorOf(screen), c.to);
    for (int row = 1; row <= TextScreen::kRows; ++row) {
        EXPECT_EQ(rowText(screen, row), rowText(before, row)) << "row " << row;
    }
}

// Moving right from column 80 goes on to the next row in the upper part, as from (5, 80) to (6,
// 1), but stays put on rows 24 and 25. Moving down likewise stops at row 24, so neither code
// scrolls the screen or enters row 25.
INSTANTIATE_TEST_SUITE_P(
    Codes, ControlCodeTest,
    ::testing::Values(ControlCase{"BellStays", {7, 12}, 7, {7, 12}},
                      ControlCase{"HomeFromAnywhere", {20, 40}, 11, {1, 1}},
                      ControlCase{"RightInRow", {5, 10}, 28, {5, 11}},
                      ControlCase{"RightFromColumn80GoesOn", {5, 80}, 28, {6, 1}},
                      ControlCase{"RightOnRow24StaysInColumn80", {24, 80}, 28, {24, 80}},
                      ControlCase{"RightOnRow25StaysInColumn80", {25, 80}, 28, {25, 80}},
                      ControlCase{"RightOnRow25InRow", {25, 3}, 28, {25, 4}},
                      ControlCase{"LeftInRow", {5, 10}, 29, {5, 9}},
                      ControlCase{"LeftFromColumn1GoesToRowAbove", {5, 1}, 29, {4, 80}},
                      ControlCase{"LeftAtHomeStays", {1, 1}, 29, {1, 1}},
                      ControlCase{"UpInScreen", {5, 10}, 30, {4, 10}},
                      ControlCase{"UpOnRow1Stays", {1, 10}, 30, {1, 10}},
                      ControlCase{"DownInScreen", {5, 10}, 31, {6, 10}},
                      ControlCase{"DownOnRow24Stays", {24, 10}, 31, {24, 10}},
                      ControlCase{"DownOnRow25Stays", {25, 10}, 31, {25, 10}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TextScreenTest, BellIsRememberedForTheRenderer) {
    TextScreen screen;
    EXPECT_FALSE(screen.bellRung());
    screen.printText("a\x07");
    EXPECT_TRUE(screen.bellRung());
}

// Either code alone does both jobs, returning to column 1 and going down a row. From (3, 5), "ab"
// takes columns 5 and 6, then "cd" starts at (4, 1) and leaves the cursor in column 3.
TEST(TextScreenTest, CarriageReturnAndLineFeedContinueOnTheNextRow) {
    for (const char* text : {"ab\rcd", "ab\ncd"}) {
        TextScreen screen;
        screen.moveCursor(3, 5);
        screen.printText(text);
        EXPECT_EQ(rowText(screen, 3), "    ab") << text;
        EXPECT_EQ(rowText(screen, 4), "cd") << text;
        EXPECT_EQ(cursorOf(screen), (Cursor{4, 3}));
    }
}

TEST(TextScreenTest, FormFeedClearsTheScreenAndHomes) {
    TextScreen screen = numberedScreen();
    screen.moveCursor(10, 10);
    // The literal is split because a hex escape takes in as many hex digits as follow, and "c" and
    // "d" are hex digits.
    screen.printText("ab\x0C" "cd");
    for (int row = 2; row <= TextScreen::kRows; ++row) EXPECT_EQ(rowText(screen, row), "");
    EXPECT_EQ(rowText(screen, 1), "cd");
}

TEST(TextScreenTest, GlyphCodesBelow32AreWrittenAsCells) {
    TextScreen screen;
    // The length is given explicitly because the first byte is zero, which would otherwise end the
    // string at once.
    screen.printText(std::string("\x00\x01\x08\x1A\x1B", 5) + "x");
    const std::string expected("\x00\x01\x08\x1A\x1Bx", 6);
    EXPECT_EQ(testing::cellsText(screen, 1, 1, 6), expected);
    EXPECT_EQ(cursorOf(screen), (Cursor{1, 7}));
}

struct TabCase {
    int column;
    Cursor to;
    // Number of cells blanked, counted from the starting column, including that column itself.
    int blanks;
};

// GoogleTest finds this overload by argument type and uses it to describe a failing case.
void PrintTo(const TabCase& c, std::ostream* out) { *out << "tab in column " << c.column; }

class TabTest : public ::testing::TestWithParam<TabCase> {};

TEST_P(TabTest, WritesBlanksToTheNextTabColumn) {
    const TabCase& c = GetParam();
    TextScreen screen;
    screen.clearScreen();
    // Filling both rows with 'x' makes blanks visible and shows whether a tab at the end of row 3
    // spills into row 4.
    for (int row = 3; row <= 4; ++row) {
        screen.moveCursor(static_cast<std::int16_t>(row), 1);
        screen.printText(std::string(80, 'x'));
    }
    screen.moveCursor(3, static_cast<std::int16_t>(c.column));
    screen.printText("\t");
    EXPECT_EQ(cursorOf(screen), c.to);
    const std::string row3 = testing::cellsText(screen, 3, 1, 80);
    EXPECT_EQ(row3.substr(c.column - 1, c.blanks), std::string(c.blanks, ' '));
    // The search starts just past the blanks. For column 73 that offset is 72 + 8 = 80, the
    // string's length, so nothing is left to search and npos is the right answer.
    EXPECT_EQ(row3.find_first_not_of('x', c.column - 1 + c.blanks), std::string::npos);
    EXPECT_EQ(rowText(screen, 4), std::string(80, 'x'));
}

INSTANTIATE_TEST_SUITE_P(Columns, TabTest,
                         ::testing::Values(TabCase{1, {3, 9}, 8}, TabCase{2, {3, 9}, 7},
                                           TabCase{8, {3, 9}, 1}, TabCase{9, {3, 17}, 8},
                                           TabCase{72, {3, 73}, 1}, TabCase{73, {4, 1}, 8},
                                           TabCase{80, {4, 1}, 1}));

struct FitCase {
    const char* name;
    int column;
    int length;
    // Not read when the length is 0, as such an item has no first byte.
    Cursor start;  // where the item's first byte lands
    Cursor end;    // the cursor after it
};

class FitRuleTest : public ::testing::TestWithParam<FitCase> {};

TEST_P(FitRuleTest, PlacesTheWholeItem) {
    const FitCase& c = GetParam();
    TextScreen screen;
    screen.clearScreen();
    screen.moveCursor(4, static_cast<std::int16_t>(c.column));
    std::string item(c.length, 'a');
    // Marks the first byte so its landing place can be told from the rest; front() on an empty
    // string is undefined.
    if (!item.empty()) item.front() = 'S';
    screen.printText(item);
    EXPECT_EQ(cursorOf(screen), c.end);
    if (c.length > 0) {
        EXPECT_EQ(screen.cell(c.start.row, c.start.column).code, 'S');
    } else {
        for (int row = 1; row <= TextScreen::kRows; ++row) EXPECT_EQ(rowText(screen, row), "");
    }
}

// An item stays on its row if column + length - 1 is at most 80. Six bytes from column 75 end in
// column 80 and stay; seven would end in 81, so they start on row 5. An item longer than a row
// also moves down first, even from column 1: 170 bytes fill rows 5 and 6 and put 10 on row 7,
// leaving the cursor in column 11.
INSTANTIATE_TEST_SUITE_P(
    Items, FitRuleTest,
    ::testing::Values(FitCase{"EndsInColumn80AndWraps", 75, 6, {4, 75}, {5, 1}},
                      FitCase{"OneTooLongStartsOnNextRow", 75, 7, {5, 1}, {5, 8}},
                      FitCase{"FullRowFromColumn1", 1, 80, {4, 1}, {5, 1}},
                      FitCase{"LongerThanARowFromColumn1StartsOnNextRow", 1, 90, {5, 1}, {6, 11}},
                      FitCase{"LongerThanTwoRows", 40, 170, {5, 1}, {7, 11}},
                      FitCase{"EmptyItemMovesNothing", 80, 0, {4, 80}, {4, 80}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TextScreenTest, LongItemLeavesItsRowAndFillsTheNext) {
    TextScreen screen;
    screen.moveCursor(4, 1);
    screen.printText("old");
    // Back to column 1, so "old" would be overwritten if the long item began on this row.
    screen.moveCursor(4, 1);
    screen.printText(std::string(90, 'z'));
    EXPECT_EQ(rowText(screen, 4), "old");
    EXPECT_EQ(rowText(screen, 5), std::string(80, 'z'));
    EXPECT_EQ(rowText(screen, 6), std::string(10, 'z'));
}

// The six letters fill columns 75 to 80 and the cursor wraps to (3, 1) at once. The line end then
// counts from row 3, which stays blank.
TEST(TextScreenTest, EndLineAfterAWrapLeavesAnEmptyRow) {
    TextScreen screen;
    screen.moveCursor(2, 75);
    screen.printText("abcdef");
    screen.endLine();
    EXPECT_EQ(cursorOf(screen), (Cursor{4, 1}));
    EXPECT_EQ(rowText(screen, 3), "");
}

struct ScrollCase {
    const char* name;
    std::function<void(TextScreen&)> action;
    Cursor to;
};

class ScrollTest : public ::testing::TestWithParam<ScrollCase> {};

// Row 1's text is lost, rows 2 to 24 move up by one and row 24 becomes blank, so row 23 ends up
// showing "row24".
TEST_P(ScrollTest, MovesRows1To24UpAndKeepsRow25) {
    TextScreen screen = numberedScreen();
    GetParam().action(screen);
    EXPECT_EQ(cursorOf(screen), GetParam().to);
    for (int row = 1; row <= 23; ++row) {
        EXPECT_EQ(rowText(screen, row), "row" + std::to_string(row + 1));
    }
    EXPECT_EQ(rowText(screen, 24), "");
    // Compares just the first five characters because one case also prints "!" in column 80 of
    // this row.
    EXPECT_EQ(rowText(screen, 25).substr(0, 5), "row25");
}

INSTANTIATE_TEST_SUITE_P(
    Ways, ScrollTest,
    ::testing::Values(ScrollCase{"EndLineOnRow24",
                                 [](TextScreen& s) { s.moveCursor(24, 10), s.endLine(); },
                                 {24, 1}},
                      ScrollCase{"EndLineOnRow25",
                                 [](TextScreen& s) { s.moveCursor(25, 10), s.endLine(); },
                                 {24, 1}},
                      ScrollCase{"GlyphInRow25Column80",
                                 [](TextScreen& s) { s.moveCursor(25, 80), s.printText("!"); },
                                 {24, 1}},
                      ScrollCase{"LineFeedOnRow24",
                                 [](TextScreen& s) { s.moveCursor(24, 30), s.printText("\n"); },
                                 {24, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

// The scroll moves the old row 24 up with the default attribute it had, and gives the new blank
// row the colours set just before. Column 40 was not printed to, so its attribute comes from the
// fill alone.
TEST(TextScreenTest, ScrollFillsRow24InTheCurrentAttribute) {
    TextScreen screen;
    screen.setColour(14, 1);
    screen.moveCursor(24, 1);
    screen.endLine();
    EXPECT_EQ(screen.cell(24, 40).attribute, (TextAttribute{14, 1, false}));
    EXPECT_EQ(screen.cell(23, 40).attribute, TextAttribute{});
}

// A number is printed with a leading blank or minus sign and one trailing blank, so -1 takes three
// cells and leaves the cursor in column 4.
TEST(TextScreenTest, NumberText) {
    const std::pair<std::int16_t, const char*> cases[] = {
        {0, " 0 "}, {7, " 7 "}, {255, " 255 "}, {-1, "-1 "}, {100, " 100 "}};
    for (const auto& [value, text] : cases) {
        TextScreen screen;
        screen.printNumber(value);
        // Texts here must not exceed six characters: the subtraction is unsigned, so a longer one
        // would wrap to a huge count.
        EXPECT_EQ(testing::cellsText(screen, 1, 1, 6), std::string(text) + std::string(6 - std::strlen(text), ' '));
        EXPECT_EQ(screen.cursorColumn(), static_cast<int>(std::strlen(text)) + 1) << value;
    }
}

// The trailing blank counts towards the fit. The sign blank and digits alone would end in column
// 80, yet the whole text moves to row 3.
TEST(TextScreenTest, NumberTextIsFittedAsAWhole) {
    TextScreen screen;
    screen.moveCursor(2, 77);
    screen.printNumber(255);  // " 255 " needs columns 77 to 81
    EXPECT_EQ(testing::cellsText(screen, 3, 1, 5), " 255 ");
    EXPECT_EQ(rowText(screen, 2), "");
}

TEST(TextScreenTest, MoveCursorAcceptsTheScreenAndRefusesTheRest) {
    TextScreen screen;
    screen.moveCursor(25, 80);
    EXPECT_EQ(cursorOf(screen), (Cursor{25, 80}));
    const std::pair<std::int16_t, std::int16_t> outside[] = {{0, 1}, {26, 1}, {1, 0}, {1, 81}, {-1, -1}};
    for (const auto& cell : outside) {
        // Returns to a known cell before each attempt, so the check below shows that a refused
        // move leaves the cursor where it was.
        screen.moveCursor(7, 7);
        EXPECT_EQ(errorNumberOf([&] { screen.moveCursor(cell.first, cell.second); }), 5)
            << cell.first << "," << cell.second;
        EXPECT_EQ(cursorOf(screen), (Cursor{7, 7}));
    }
}

struct ColourCase {
    std::int16_t foreground;
    std::int16_t background;
    // 0 when the colours are accepted, otherwise the number of the error thrown.
    int error;
    // The attribute expected afterwards, checked for refused calls too.
    TextAttribute result;
};

void PrintTo(const ColourCase& c, std::ostream* out) {
    *out << "setColour(" << c.foreground << ", " << c.background << ")";
}

class SetColourTest : public ::testing::TestWithParam<ColourCase> {};

TEST_P(SetColourTest, SetsOrRefusesTheAttribute) {
    const ColourCase& c = GetParam();
    TextScreen screen;
    EXPECT_EQ(errorNumberOf([&] { screen.setColour(c.foreground, c.background); }), c.error);
    EXPECT_EQ(screen.attribute(), c.result);
}

// Foregrounds 0 to 31 are accepted; from 16 up, the colour is the value less 16 and the
// attribute's flag is set, so 31 gives 15 and true. Backgrounds 0 to 15 are accepted but keep
// their low three bits, so 9 gives 1. A refused foreground leaves the default attribute.
INSTANTIATE_TEST_SUITE_P(
    Colours, SetColourTest,
    ::testing::Values(ColourCase{16, 0, 0, {0, 0, true}}, ColourCase{31, 7, 0, {15, 7, true}},
                      ColourCase{7, 9, 0, {7, 1, false}}, ColourCase{15, 15, 0, {15, 7, false}},
                      ColourCase{32, 0, 5, {7, 0, false}}, ColourCase{-1, 0, 5, {7, 0, false}},
                      // The foreground is applied before the background is found wrong.
                      ColourCase{3, 16, 5, {3, 0, false}}, ColourCase{20, -1, 5, {4, 0, true}}));

TEST(TextScreenTest, AttributeAppliesToLaterCellsAndClearing) {
    TextScreen screen;
    screen.printText("a");
    screen.setColour(7, 1);
    screen.printText("b");
    EXPECT_EQ(screen.cell(1, 1).attribute, TextAttribute{});
    EXPECT_EQ(screen.cell(1, 2).attribute, (TextAttribute{7, 1, false}));
    screen.clearScreen();
    for (int row = 1; row <= TextScreen::kRows; ++row) {
        for (int column = 1; column <= TextScreen::kColumns; ++column) {
            // ASSERT stops at the first wrong cell instead of reporting a failure for each one on
            // the screen.
            ASSERT_EQ(screen.cell(row, column), (ScreenCell{' ', {7, 1, false}}));
        }
    }
    EXPECT_EQ(cursorOf(screen), (Cursor{1, 1}));
}

// The request stays pending after the first throw, which is why the second call throws as well.
// EXPECT_THROW lets the test run on to clearKeyboardBreak even on failure; otherwise the request
// would outlast this screen and break later printing in the same process.
TEST(TextScreenTest, KeyboardBreakStopsTheNextItemBeforeItWrites) {
    TextScreen screen;
    screen.printText("before");
    requestKeyboardBreak();
    EXPECT_THROW(screen.printText("after"), KeyboardBreak);
    EXPECT_THROW(screen.printNumber(5), KeyboardBreak);
    clearKeyboardBreak();
    EXPECT_EQ(rowText(screen, 1), "before");
    screen.endLine();  // a new line is no item and goes on
    EXPECT_EQ(screen.cursorRow(), 2);
}

}  // namespace
}  // namespace modpeek
