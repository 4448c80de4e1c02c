// Print statements: one or more items followed by a new line, as every screen is painted.
#pragma once

#include <string>
#include <string_view>

#include "screen/text_screen.h"

namespace modpeek {

// The code page 437 box glyphs of the reports' boxes.
namespace box {
inline constexpr char kTopLeft = '\xDA';
inline constexpr char kTopRight = '\xBF';
inline constexpr char kBottomLeft = '\xC0';
inline constexpr char kBottomRight = '\xD9';
inline constexpr char kLeftTee = '\xC3';
inline constexpr char kRightTee = '\xB4';
inline constexpr char kHorizontal = '\xC4';
inline constexpr char kVertical = '\xB3';
inline constexpr std::string_view kSide = "\xB3";
}  // namespace box

// A box's edge as one text: `left`, the horizontal line, `right`, `width` characters in all.
std::string boxEdge(char left, char right, int width);

// One item: the fit rule sees the whole text.
void printLine(TextScreen& screen, std::string_view text);
// Two items, the label and then the number text, each fitted on its own.
void printLine(TextScreen& screen, std::string_view label, int number);

// The same statements, placed at a cell first.
void printAt(TextScreen& screen, int row, int column, std::string_view text);
void printAt(TextScreen& screen, int row, int column, std::string_view label, int number);

// Label and value joined into one text, for a statement of one item.
std::string joined(std::string_view label, std::string_view value);

}  // namespace modpeek
