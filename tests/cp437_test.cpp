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

// The C library's own code page 437 (iconv's IBM437) decodes the upper half as the screen
// shows it; it takes the lower codes for controls, so their graphic glyphs are typed here.
std::string iconvGlyph(std::uint8_t code) {
    const iconv_t decoder = ::iconv_open("UTF-8", "IBM437");
    EXPECT_NE(decoder, reinterpret_cast<iconv_t>(-1)) << "the C library has no IBM437";
    if (decoder == reinterpret_cast<iconv_t>(-1)) return {};
    char in[1] = {static_cast<char>(code)};
    char out[8] = {};
    char* from = in;
    char* to = out;
    std::size_t left = 1, room = sizeof out;
    const std::size_t converted = ::iconv(decoder, &from, &left, &to, &room);
    ::iconv_close(decoder);
    EXPECT_NE(converted, static_cast<std::size_t>(-1)) << int{code};
    return std::string(out, static_cast<std::size_t>(to - out));
}

TEST(Cp437Test, EveryGlyphIsThePcsAndDecodesBackToItsCode) {
    // Codes 1 to 31, the PC's graphic glyphs, and 127, its house.
    const char* const lower[] = {"☺", "☻", "♥", "♦", "♣", "♠", "•", "◘", "○", "◙", "♂", "♀", "♪", "♫", "☼", "►",
                                 "◄", "↕", "‼", "¶", "§", "▬", "↨", "↑", "↓", "→", "←", "∟", "↔", "▲", "▼"};
    std::string expected[256];
    for (int code = 1; code < 32; ++code) expected[code] = lower[code - 1];
    expected[127] = "⌂";
    for (int code = 128; code < 256; ++code) expected[code] = iconvGlyph(static_cast<std::uint8_t>(code));
    for (int code = 1; code < 256; ++code) {
        if (expected[code].empty()) continue;  // ASCII, pinned above
        std::string utf8;
        appendGlyph(utf8, static_cast<std::uint8_t>(code));
        EXPECT_EQ(utf8, expected[code]) << code;
        if (code >= 128) {
            EXPECT_EQ(cp437FromUtf8(expected[code]), std::string(1, static_cast<char>(code))) << code;
        }
    }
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
