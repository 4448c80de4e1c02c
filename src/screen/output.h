// Putting text out through a descriptor, and outside text on a line of its own.
#pragma once

#include <string>
#include <string_view>

namespace modpeek {

// Writes the whole text; the error that stopped it, or 0.
int writeAll(int fd, std::string_view text);

// A C0 control or DEL: shown as "?" where a file's name or a folder's goes onto a line of
// standard error, which may be a terminal.
inline bool isControlCharacter(char c) {
    const auto code = static_cast<unsigned char>(c);
    return code < 0x20 || code == 0x7F;
}

// The line that tells standard error why a file could not be had, such as
// "modpeek: song.it: Permission denied\n", each control byte of the name as "?".
std::string failureNotice(std::string_view program, std::string_view name, std::string_view reason);

}  // namespace modpeek
