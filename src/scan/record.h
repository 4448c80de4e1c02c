// A collection's records: one JSON object a file, with the kind and values that the file's
// report screen shows.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "identify/header_record.h"

namespace modpeek {

using Record = nlohmann::ordered_json;

// The record of a file from its one capture, the bytes the read delivered of a file of
// `fileSize` bytes: path, format, kind, and every value of the kind's header. The screen's
// identification sees the first 128 bytes as the viewer does; the kinds it cannot tell are
// tried after it. A value the file does not hold to its last byte is null.
Record fileRecord(std::string_view path, std::span<const std::uint8_t> bytes, std::uint64_t fileSize);

// The record of a path that could not be examined, with the system's words for why.
Record errorRecord(std::string_view path, std::string_view reason);

// One line of JSON Lines, ended by a line feed. Bytes that are not valid UTF-8 become U+FFFD.
std::string recordLine(const Record& record);

}  // namespace modpeek
