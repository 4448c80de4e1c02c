/*
 * Draws frames on a cleared text screen, then reads back rows, cells, the cursor and the current
 * colours. The expectations also fix the drawing order: corners first, starting at the top left,
 * then the edges, with the right edge last. That order shows where glyphs overlap, where a write
 * at row 25, column 80 scrolls the screen, and where an error stops a frame partway. rowText
 * leaves off trailing blanks, so a blank row reads as an empty string.
 */
#include "screen/frame.h"

#include <gtest/gtest.h>

#include "capture/app_error.h"
#include "screen_text.h"

namespace modpeek {
namespace {

using testing::Cursor;
using testing::cursorOf;
using testing::rowText;

// The expected rows below spell these same codes in hexadecimal: 218 is \xDA, 191 \xBF, 192 \xC0,
// 217 \xD9, 196 \xC4 and 179 \xB3.
constexpr std::uint8_t kTL = 218, kTR = 191, kBL = 192, kBR = 217, kH = 196, kV = 179;

TextScreen blankScreen() {
    TextScreen screen;
    screen.clearScreen();
    return screen;
}

TEST(FrameTest, FullWidthFrameOfTheReports) {
    TextScreen screen = blankScreen();
    drawFrame(screen, 3, 1, 6, 80, 7, 7, 0);
    const std::string edge(78, static_cast<char>(kH));
    EXPECT_EQ(rowText(screen, 3), "\xDA" + edge + "\xBF");
    EXPECT_EQ(rowText(screen, 4), "\xB3" + std::string(78, ' ') + "\xB3");
    EXPECT_EQ(rowText(screen, 5), "\xB3" + std::string(78, ' ') + "\xB3");
    EXPECT_EQ(rowText(screen, 6), "\xC0" + edge + "\xD9");
    for (int row : {1, 2, 7, 25}) EXPECT_EQ(rowText(screen, row), "") << row;
    // The last glyph goes to row 5, column 80, so the cursor wraps to the start of row 6, without
    // scrolling.
    EXPECT_EQ(cursorOf(screen), (Cursor{6, 1}));
    EXPECT_EQ(screen.attribute(), TextAttribute{});
}

TEST(FrameTest, InsideIsLeftAlone) {
    TextScreen screen = blankScreen();
    screen.moveCursor(5, 2);
    screen.printText("kept");
    drawFrame(screen, 4, 1, 6, 10, 7, 7, 0);
    // The text fills columns 2 to 5; columns 6 to 9 stay blank up to the edge in column 10.
    EXPECT_EQ(rowText(screen, 5), "\xB3kept    \xB3");
    EXPECT_EQ(cursorOf(screen), (Cursor{5, 11}));
}

TEST(FrameTest, ColourAForLeftAndTopColourBForRightAndBottom) {
    TextScreen screen = blankScreen();
    drawFrame(screen, 2, 2, 5, 9, 14, 4, 1);
    const TextAttribute a{14, 1, false}, b{4, 1, false};
    EXPECT_EQ(screen.cell(2, 2).attribute, a);  // top-left corner
    EXPECT_EQ(screen.cell(2, 5).attribute, a);  // top edge
    EXPECT_EQ(screen.cell(3, 2).attribute, a);  // left edge
    EXPECT_EQ(screen.cell(5, 2).attribute, a);  // bottom-left corner
    EXPECT_EQ(screen.cell(2, 9).attribute, b);  // top-right corner
    EXPECT_EQ(screen.cell(5, 5).attribute, b);  // bottom edge
    EXPECT_EQ(screen.cell(4, 9).attribute, b);  // right edge
    EXPECT_EQ(screen.cell(5, 9).attribute, b);  // bottom-right corner
    // The right edge, drawn last, is in colour B, so colour A has to be set again after it.
    EXPECT_EQ(screen.attribute(), a);
}

// Only the rows listed are checked, so a case with three entries says nothing of rows 4 and 5.
struct FrameCase {
    const char* name;
    float top, left, bottom, right;
    std::vector<std::string> rows;  // rows 1 to 5 afterwards
};

void PrintTo(const FrameCase& c, std::ostream* out) { *out << c.name; }

class FrameShapeTest : public ::testing::TestWithParam<FrameCase> {};

TEST_P(FrameShapeTest, DrawsCornersAndTheEdgesThatFit) {
    const FrameCase& c = GetParam();
    TextScreen screen = blankScreen();
    drawFrame(screen, c.top, c.left, c.bottom, c.right, 7, 7, 0);
    for (std::size_t i = 0; i < c.rows.size(); ++i) {
        EXPECT_EQ(rowText(screen, static_cast<int>(i) + 1), c.rows[i]) << "row " << i + 1;
    }
}

// Edges cover only the cells strictly between the corners: with left 4 and right 2 they would run
// from 5 up to 1, so none is drawn, yet the corners still land where they are named. In OneRow the
// bottom corners overwrite the top ones; in OneColumn the right side overwrites the left.
INSTANTIATE_TEST_SUITE_P(
    Shapes, FrameShapeTest,
    ::testing::Values(
        FrameCase{"OneRow", 2, 1, 2, 4, {"", "\xC0\xC4\xC4\xD9", ""}},
        FrameCase{"OneColumn", 1, 3, 4, 3, {"  \xBF", "  \xB3", "  \xB3", "  \xD9", ""}},
        FrameCase{"NoHorizontalCell", 1, 1, 3, 2, {"\xDA\xBF", "\xB3\xB3", "\xC0\xD9"}},
        FrameCase{"NoVerticalCell", 1, 1, 2, 3, {"\xDA\xC4\xBF", "\xC0\xC4\xD9", ""}},
        FrameCase{"LeftBeyondRight", 1, 4, 3, 2, {" \xBF \xDA", " \xB3 \xB3", " \xD9 \xC0"}},
        FrameCase{"TopBelowBottom", 3, 1, 1, 3, {"\xC0\xC4\xD9", "", "\xDA\xC4\xBF"}},
        // Halves round to even: the corners land on rows 2 and 4, columns 2 and 6; the loops
        // count 3.5, 4.5 (both column 4) and 2.5, 3.5 (rows 2 and 4, over the corners).
        FrameCase{"HalvesRoundToEven", 1.5f, 2.5f, 4.5f, 5.5f,
                  {"", " \xB3 \xC4 \xB3", "", " \xB3 \xC4 \xB3", ""}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FrameTest, FrameReachingTheBottomScrollsFromColumn80) {
    TextScreen screen = blankScreen();
    screen.moveCursor(1, 1);
    screen.printText("first");
    drawFrame(screen, 23, 70, 25, 80, 7, 7, 0);
    // The corner in row 25, column 80 scrolls rows 1 to 24 up, and so does the right edge's
    // glyph in row 24, column 80, drawn last; row 25 never moves.
    EXPECT_EQ(rowText(screen, 1), "");
    // Drawn in row 23 before both scrolls, the top corners end in row 21; the top edge, drawn
    // between the scrolls, ends in row 22.
    EXPECT_EQ(screen.cell(21, 70).code, kTL);
    EXPECT_EQ(screen.cell(21, 80).code, kTR);
    EXPECT_EQ(screen.cell(22, 75).code, kH);
    EXPECT_EQ(screen.cell(23, 70).code, kV);
    EXPECT_EQ(screen.cell(23, 80).code, kV);
    EXPECT_EQ(rowText(screen, 24), "");
    EXPECT_EQ(screen.cell(25, 70).code, kBL);
    EXPECT_EQ(screen.cell(25, 75).code, kH);
    EXPECT_EQ(screen.cell(25, 80).code, kBR);
    EXPECT_EQ(cursorOf(screen), (Cursor{24, 1}));
}

TEST(FrameTest, OffTheScreenRaisesAfterWhatFits) {
    TextScreen screen = blankScreen();
    try {
        drawFrame(screen, 3, 1, 6, 81, 7, 7, 0);
        FAIL() << "no error";
    } catch (const AppError& error) {
        EXPECT_EQ(error.number(), 5);
    }
    // The top-right corner at column 81 raises the error, so only the top-left one is on the
    // screen and the bottom corners are never reached.
    EXPECT_EQ(rowText(screen, 3), "\xDA");
    EXPECT_EQ(rowText(screen, 6), "");
}

}  // namespace
}  // namespace modpeek
