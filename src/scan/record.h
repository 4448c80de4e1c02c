// A collection's records: one JSON object a file, with the kind and values that the file's
// report screen shows.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "identify/header_record.h"

namespace modpeek {

using Record = nlohmann::ordered_json;

// The record of a file from its one capture: path, format, kind, and the header's values for
// the Impulse Tracker kinds. A value the file does not hold to its last byte is null.
Record fileRecord(std::string_view path, const HeaderRecord& header);

// The record of a path that could not be examined, with the system's words for why.
Record errorRecord(std::string_view path, std::string_view reason);

// One line of JSON Lines, ended by a line feed. Bytes that are not valid UTF-8 become U+FFFD.
std::string recordLine(const Record& record);

// A name as the header stores it, in code page 437 up to its first zero byte, as UTF-8 by the
// screen's glyphs.
std::string utf8Name(std::string_view cp437);

}  // namespace modpeek
