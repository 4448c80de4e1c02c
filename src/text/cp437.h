// Code page 437: the character set of the PC text screen, and its mapping to Unicode.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace modpeek {

// The Unicode code point of the glyph that the screen shows for a code. Code 0 is a blank;
// codes 1 to 31 and 127 are the PC's graphic glyphs, never control characters.
char32_t glyphCodePoint(std::uint8_t code);

// Appends the glyph of a code to a UTF-8 text.
void appendGlyph(std::string& utf8, std::uint8_t code);

// The glyph's stand-in where only ASCII can be drawn: itself for ASCII, "+", "-" and "|" for
// the frames' corners, crossings and lines, the nearest ASCII letter for a letter (its accent
// left off, "B" for the beta that code 225 also is), a blank for the blanks, and "?" for
// every other glyph.
char asciiStandIn(std::uint8_t code);

// Decodes a UTF-8 text into code page 437: ASCII stays as it is, a character that codes 128 to
// 255 show becomes that code, and any other character, or any byte that is not valid UTF-8,
// becomes "?".
std::string cp437FromUtf8(std::string_view utf8);

}  // namespace modpeek
