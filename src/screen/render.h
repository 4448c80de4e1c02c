// Putting the painted screen before the user, once, when the program ends.
#pragma once

#include <string>

#include "screen/text_screen.h"

namespace modpeek {

struct TerminalSize {
    int rows = TextScreen::kRows;
    int columns = TextScreen::kColumns;
};

// For a pipe or a file: each row as UTF-8 text without its trailing blanks, ended by a line
// feed, the rows after the last non-empty one left out. No escape sequence, no bell.
std::string renderPlain(const TextScreen& screen);

// For a terminal: clears it and draws the screen from its top-left corner, clipped to its size,
// then leaves the cursor where the screen's cursor stands (or below what the screen shows on
// that row) and rings the bell once if a code 7 was printed. Every cell goes out as the glyph of
// its code, so no byte of a header or a name can reach the terminal as a control.
std::string renderTerminal(const TextScreen& screen, TerminalSize size);

}  // namespace modpeek
