// What may reach the user's terminal: the glyphs of the screen in valid UTF-8, line ends, one
// bell, and the programs' own cursor, erase, mode and colour sequences; nothing else.
#pragma once

#include <string>
#include <string_view>

namespace modpeek::testing {

// Empty when the terminal output is safe, else what is wrong with it and where: no
// bidirectional control may reach a terminal either. With
// `namesInAnyCode`, a byte from 0xA0 up that is no part of a UTF-8 character passes too: a
// file's name in another code page, as the file system holds it; no control may come with it.
std::string terminalOutputFault(std::string_view out, bool namesInAnyCode = false);

// Empty when the plain output is valid UTF-8 with no control but the line feed. A record's
// bidirectional controls are data, as the name's own characters.
std::string plainOutputFault(std::string_view out);

}  // namespace modpeek::testing
