// Putting text out through a descriptor, and outside text on a line of its own.
#pragma once

#include <string>
#include <string_view>

namespace modpeek {

// Writes the whole text; the error that stopped it, or 0.
int writeAll(int fd, std::string_view text);

// A name as a line of standard error shows it, which may be a terminal: every control as "?",
// C0, DEL and C1 alike (U+0080 to U+009F, and the bytes 0x80 to 0x9F outside a valid UTF-8
// sequence, which a terminal of 8-bit controls obeys: 0x9B is CSI), and the bidirectional
// controls, which reorder what follows them. The rest of the bytes stand.
std::string shownOnTerminal(std::string_view name);

// The line that tells standard error why a file could not be had, such as
// "modpeek: song.it: Permission denied\n", each control of the name and of the reason as "?".
std::string failureNotice(std::string_view program, std::string_view name, std::string_view reason);

}  // namespace modpeek
