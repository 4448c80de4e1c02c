// Putting the painted screen before the user, once, when the program ends.
#pragma once

#include <string>

#include "screen/text_screen.h"

namespace modpeek {

struct TerminalSize {
    int rows = TextScreen::kRows;
    int columns = TextScreen::kColumns;
};

// How the cells go out: as their glyphs in UTF-8 or as ASCII stand-ins (asciiStandIn), and
// with their colours or without.
struct RenderStyle {
    bool ascii = false;
    bool colour = true;
};

// For a pipe or a file: each row as text without its trailing blanks, ended by a line feed,
// the rows after the last non-empty one left out. No cursor move, no clearing, no bell. With
// colour, as a file manager's preview pane shows a program's output: each row's cells in
// their colours by SGR codes of the sixteen colours, light grey on black spelt out too, its
// coloured blanks kept, and the colours reset at its end.
std::string renderPlain(const TextScreen& screen, RenderStyle style = {false, false});

// For a terminal: clears it and draws the screen from its top-left corner, clipped to its size,
// then leaves the cursor where the screen's cursor stands (or below what the screen shows on
// that row) and rings the bell once if a code 7 was printed. Every cell goes out as the glyph of
// its code, so no byte of a header or a name can reach the terminal as a control.
std::string renderTerminal(const TextScreen& screen, TerminalSize size, RenderStyle style = {});

}  // namespace modpeek
