// Windows-1252, the code page of the trackers that ran on Windows (ModPlug Tracker, OpenMPT):
// Latin-1, but for the printable characters it puts in 0x80 to 0x9F.
#pragma once

#include <cstdint>
#include <string>

namespace modpeek {

// Appends the character of `code` as UTF-8; the five codes that the page leaves unassigned, and
// every control below 0x20, as U+FFFD, so that no control of a stored text reaches a reader.
void appendWindows1252(std::string& utf8, std::uint8_t code);

}  // namespace modpeek
