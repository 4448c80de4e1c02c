#include "text/cp437.h"

#include <gtest/gtest.h>
#include <iconv.h>


namespace modpeek {
namespace {

TEST(Cp437Test, GlyphsOfControlAndBoxCodes) {
    const std::pair<int, const char*> cases[] = {
        {0, " "}, {1, "☺"}, {7, "•"}, {13, "♪"}, {26, "→"}, {27, "←"}, {65, "A"},
        {127, "⌂"}, {145, "æ"}, {179, "│"}, {218, "┌"}, {225, "ß"}, {238, "ε"}, {255, "\u00A0"}};
    for (const auto& [code, glyph] : cases) {
        std::string utf8;
        appendGlyph(utf8, static_cast<std::uint8_t>(code));
        EXPECT_EQ(utf8, glyph) << code;
    }
}

// The glyph of `code` as `decoder` (iconv from IBM437) gives it in UTF-8.
std::string iconvGlyph(iconv_t decoder, std::uint8_t code) {
    char in[1] = {static_cast<char>(code)};
    char out[8] = {};
    char* from = in;
    char* to = out;
    std::size_t left = 1, room = sizeof out;
    EXPECT_NE(::iconv(decoder, &from, &left, &to, &room), static_cast<std::size_t>(-1)) << int{code};
    return std::string(out, static_cast<std::size_t>(to - out));
}

void expectGlyph(int code, const std::string& expected) {
    std::string utf8;
    appendGlyph(utf8, static_cast<std::uint8_t>(code));
    EXPECT_EQ(utf8, expected) << code;
}

// Codes 1 to 31 are the PC's graphic glyphs, and 127 its house, typed here.
TEST(Cp437Test, EveryLowerGlyphIsThePcs) {
    const char* const lower[] = {"☺", "☻", "♥", "♦", "♣", "♠", "•", "◘", "○", "◙", "♂", "♀", "♪", "♫", "☼", "►",
                                 "◄", "↕", "‼", "¶", "§", "▬", "↨", "↑", "↓", "→", "←", "∟", "↔", "▲", "▼"};
    for (int code = 1; code < 32; ++code) expectGlyph(code, lower[code - 1]);
    expectGlyph(127, "⌂");
}

// The C library's own code page 437 (iconv's IBM437) decodes the upper half as the screen
// shows it, and each glyph decodes back to its code. A cross build's C library, run under an
// emulator, may come without its conversion modules.
TEST(Cp437Test, EveryUpperGlyphIsTheCLibrarysAndDecodesBackToItsCode) {
    const iconv_t decoder = ::iconv_open("UTF-8", "IBM437");
    if (decoder == reinterpret_cast<iconv_t>(-1)) GTEST_SKIP() << "this C library has no IBM437 to compare with";
    for (int code = 128; code < 256; ++code) {
        const std::string expected = iconvGlyph(decoder, static_cast<std::uint8_t>(code));
        expectGlyph(code, expected);
        EXPECT_EQ(cp437FromUtf8(expected), std::string(1, static_cast<char>(code))) << code;
    }
    ::iconv_close(decoder);
}

TEST(Cp437Test, DecodingUtf8Names) {
    const std::pair<std::string, std::string> cases[] = {
        {"song.it", "song.it"},
        {"Caf\xC3\xA9.mod", "Caf\x82.mod"},               // é is code 130
        {"\xE2\x82\xAC", "?"},                            // € has no code
        {"\xF0\x9F\x8E\xB5x", "?x"},                      // a character beyond the BMP
        {"a\xFF" "b", "a?b"},                             // not UTF-8 at all
        {"\xC3", "?"},                                    // cut short
        {"\xC0\xAF", "??"},                               // overlong form of "/"
        {"\xED\xA0\x80", "???"},                          // a surrogate
        {"\x1B[31m", "\x1B[31m"},                         // ASCII controls stay codes
        {"\xE2\x98\xBA", "?"},                            // ☺ is a glyph, not a character
    };
    for (const auto& [utf8, codes] : cases) EXPECT_EQ(cp437FromUtf8(utf8), codes) << utf8;
}

}  // namespace
// Every code has a stand-in of one printable ASCII character; ASCII stands for itself.
TEST(Cp437Test, EveryCodeHasAnAsciiStandIn) {
    for (int code = 0; code < 256; ++code) {
        const char c = asciiStandIn(static_cast<std::uint8_t>(code));
        EXPECT_GE(c, 0x20) << code;
        EXPECT_LE(c, 0x7E) << code;
        if (code >= 0x20 && code < 0x7F) {
            EXPECT_EQ(c, static_cast<char>(code)) << code;
        }
    }
    EXPECT_EQ(asciiStandIn(0), ' ');
    EXPECT_EQ(asciiStandIn(0xFF), ' ');  // the no-break blank
    EXPECT_EQ(asciiStandIn(0xC5), '+');
    EXPECT_EQ(asciiStandIn(0xCD), '-');
    EXPECT_EQ(asciiStandIn(0xBA), '|');
    EXPECT_EQ(asciiStandIn(0xA5), 'N');
    EXPECT_EQ(asciiStandIn(0xEA), 'O');
    EXPECT_EQ(asciiStandIn(0xF1), '?');
    EXPECT_EQ(asciiStandIn(0x07), '?');
}

}  // namespace modpeek
