// What the terminal that standard output may be asks of the programs' output.
#pragma once

namespace modpeek {

// Whether standard output is a terminal that draws: TERM is set and not "dumb".
bool writesToTerminal();

// Whether NO_COLOR asks a terminal for no colours.
bool noColourAsked();

}  // namespace modpeek
