/*
 * Draws small TextScreens and checks the strings that renderPlain and renderTerminal make of them.
 * Each test fills its own screen by printing, moving the cursor and setting colours, then renders
 * it, so no state passes between tests. Plain output is compared whole. Terminal output is
 * searched for exact sequences where their order matters, or stripped by withoutSequences where
 * only the drawn text counts.
 */
#include "screen/render.h"

#include <gtest/gtest.h>

#include <regex>

#include "screen/statement.h"

namespace modpeek {
namespace {

// The terminal output without the renderer's own sequences: what the user sees drawn.
std::string withoutSequences(const std::string& out) {
    // Only an escape, "[", parameters and one closing letter are removed; a bell, a line end or a
    // lone escape stays in the result for the tests to see.
    return std::regex_replace(out, std::regex("\x1b\\[[0-9;?]*[A-Za-z]"), "");
}

// Row 2 holds only a blank and row 3 starts at column 5, which gives an empty line between the
// texts and four leading blanks; byte B3 is the code page 437 vertical line.
TextScreen paintedScreen() {
    TextScreen screen;
    screen.clearScreen();
    printAt(screen, 1, 1, "Title");
    printAt(screen, 2, 1, " ");
    printAt(screen, 3, 5, "x\xB3");
    return screen;
}

TEST(PlainRenderTest, RowsAsUtf8WithoutTrailingBlanksOrEmptyRowsAfterTheLast) {
    EXPECT_EQ(renderPlain(paintedScreen()), "Title\n\n    x│\n");
}

TEST(PlainRenderTest, ZeroBytesAreBlanksAndControlGlyphsAreShown) {
    TextScreen screen;
    // The length is given because the text holds zero bytes, at which a plain literal would end.
    // The inner zero becomes a blank and the last two are trimmed.
    screen.printText(std::string("a\0\x1B\x01\x7F\0\0", 7));
    EXPECT_EQ(renderPlain(screen), "a ←☺⌂\n");
}

// For a preview pane: the colours as SGR codes, light grey on black spelt out as well, a
// coloured blank kept and the colours reset at each row's end; no cursor move, no clearing.
TEST(PlainRenderTest, InColourEveryRowCarriesItsOwnColours) {
    TextScreen screen;
    screen.clearScreen();
    printAt(screen, 1, 1, "ab");
    screen.setColour(12, 1);  // light red on blue
    printAt(screen, 2, 3, "R ");
    screen.setColour(7, 0);
    printAt(screen, 3, 1, " ");
    // Row 2 starts with two cells never printed to, in the default colours, then keeps the blank
    // after R for its blue background. Row 3's blank is light grey on black, so the row is
    // dropped.
    EXPECT_EQ(renderPlain(screen, {.ascii = false, .colour = true}),
              "\x1b[0;37;40mab\x1b[0m\n"
              "\x1b[0;37;40m  \x1b[0;91;44mR \x1b[0m\n");
}

// Where only ASCII can be drawn, a frame is "+", "-" and "|", letters lose their accents, and
// every glyph has a stand-in of one cell, so the columns stay.
TEST(PlainRenderTest, InAsciiFramesAreMadeOfPlusMinusAndBar) {
    TextScreen screen;
    screen.clearScreen();
    printAt(screen, 1, 1, "\xDA\xC4\xBF \xC9\xCD\xBB \x80\x82\xE1\xEE\x01\x9C");
    printAt(screen, 2, 1, "\xB3x\xB3 \xBA\xDB\xBA \xC0\xC1\xD9");
    // Single and double frames give the same signs; the full block and glyph 01 have no likeness
    // and become "?".
    EXPECT_EQ(renderPlain(screen, {.ascii = true, .colour = false}), "+-+ +-+ CeBe?L\n|x| |?| +++\n");
    const std::string drawn = withoutSequences(renderTerminal(screen, TerminalSize{}, {.ascii = true, .colour = true}));
    EXPECT_NE(drawn.find("+-+ +-+ CeBe?L"), std::string::npos) << drawn;
    for (const char c : drawn) EXPECT_LT(static_cast<unsigned char>(c), 0x80) << drawn;
}

TEST(PlainRenderTest, AnEmptyScreenWritesNothing) {
    TextScreen screen;
    screen.clearScreen();
    EXPECT_EQ(renderPlain(screen), "");
}


TEST(TerminalRenderTest, ClearsDrawsAndRestores) {
    const std::string out = renderTerminal(paintedScreen(), TerminalSize{25, 80});
    // Colours are reset before the clearing, since many terminals clear with the current
    // background; line wrap is off while drawing and back on afterwards.
    EXPECT_EQ(out.rfind("\x1b[0m\x1b[?7l\x1b[H\x1b[2J", 0), 0u);
    EXPECT_NE(out.find("\x1b[1;1HTitle"), std::string::npos);
    EXPECT_NE(out.find("\x1b[3;1H    x│"), std::string::npos);
    EXPECT_NE(out.find("\x1b[0m\x1b[?7h"), std::string::npos);
    EXPECT_EQ(withoutSequences(out), "Title    x│");
    EXPECT_EQ(out.find('\a'), std::string::npos);
}

struct CursorCase {
    const char* name;
    int row, column;        // the screen's cursor
    TerminalSize size;
    std::string finalMove;  // how the output ends
};

void PrintTo(const CursorCase& c, std::ostream* out) { *out << c.name; }

class TerminalCursorTest : public ::testing::TestWithParam<CursorCase> {};

// The cursor stays if its row is empty from there on, otherwise it goes to the start of the next
// row. "text" fills columns 10 to 13 of row 5, so column 14 stays and column 13 moves to row 6. A
// cursor below the terminal ends in a line feed from its last row.
TEST_P(TerminalCursorTest, LeavesThePromptWhereItCoversNothing) {
    const CursorCase& c = GetParam();
    TextScreen screen;
    screen.clearScreen();
    printAt(screen, 5, 10, "text");
    screen.moveCursor(25, 1);
    screen.printText("bottom");
    screen.moveCursor(static_cast<std::int16_t>(c.row), static_cast<std::int16_t>(c.column));
    const std::string out = renderTerminal(screen, c.size);
    EXPECT_EQ(out.substr(out.size() - c.finalMove.size()), c.finalMove);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TerminalCursorTest,
    ::testing::Values(CursorCase{"OnAnEmptyRow", 6, 1, {25, 80}, "\x1b[6;1H"},
                      CursorCase{"AfterTheText", 5, 14, {25, 80}, "\x1b[5;14H"},
                      CursorCase{"BeforeTheText", 5, 3, {25, 80}, "\x1b[6;1H"},
                      CursorCase{"OnTheTextsLastCell", 5, 13, {25, 80}, "\x1b[6;1H"},
                      CursorCase{"OnRow25WithText", 25, 3, {40, 120}, "\x1b[26;1H"},
                      CursorCase{"BelowASmallTerminal", 22, 1, {20, 60}, "\x1b[20;1H\r\n"},
                      CursorCase{"BeyondANarrowTerminal", 5, 70, {25, 60}, "\x1b[5;60H"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TerminalRenderTest, ClipsToTheTerminal) {
    TextScreen screen;
    screen.clearScreen();
    printAt(screen, 1, 1, std::string(80, 'a'));
    printAt(screen, 21, 1, "row 21");
    // Row 2 is empty and within the 20 rows, so no closing line end is added to the text compared.
    screen.moveCursor(2, 1);
    const std::string out = renderTerminal(screen, TerminalSize{20, 60});
    EXPECT_EQ(withoutSequences(out), std::string(60, 'a'));
}

TEST(TerminalRenderTest, ColoursOtherThanLightGreyOnBlackAreSpeltOut) {
    TextScreen screen;
    screen.clearScreen();
    screen.setColour(12, 1);  // light red on blue
    screen.printText("R");
    screen.setColour(16 + 3, 6);  // blinking cyan on brown
    screen.printText("C");
    screen.setColour(7, 0);
    screen.printText("d");
    const std::string out = renderTerminal(screen, TerminalSize{});
    // Each change begins with 0, so the blink of C does not carry over to d.
    EXPECT_NE(out.find("\x1b[0;91;44mR\x1b[0;36;43;5mC\x1b[0md"), std::string::npos) << out;
}

TEST(TerminalRenderTest, BellRingsOnceAtTheEnd) {
    TextScreen screen;
    screen.printText("\a\a\a");
    const std::string out = renderTerminal(screen, TerminalSize{});
    EXPECT_EQ(std::count(out.begin(), out.end(), '\a'), 1);
    EXPECT_EQ(out.back(), '\a');
}

TEST(TerminalRenderTest, EveryByteReachesTheTerminalAsAGlyph) {
    TextScreen screen;
    screen.clearScreen();
    for (int code = 0; code < 256; ++code) {
        // Codes fill four rows of 64, code 255 landing at row 4, column 64; placing each one keeps
        // it independent of what the byte before did to the cursor.
        screen.moveCursor(static_cast<std::int16_t>(1 + code / 64), static_cast<std::int16_t>(1 + code % 64));
        screen.printText(std::string(1, static_cast<char>(code)));
    }
    const std::string drawn = withoutSequences(renderTerminal(screen, TerminalSize{}));
    // Unsigned, or the UTF-8 bytes from 0x80 up could compare as below 0x20.
    for (unsigned char c : drawn) {
        EXPECT_FALSE(c < 0x20 && c != '\a' && c != '\r' && c != '\n') << int(c);
        EXPECT_NE(c, 0x7F);
    }
    EXPECT_NE(drawn.find("←"), std::string::npos);  // the escape byte
}

}  // namespace
}  // namespace modpeek
