// A collection's records: one JSON object a file, with the kind and values that the file's
// report screen shows.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "capture/header_record.h"

namespace modpeek {

using Record = nlohmann::ordered_json;

// The record of a file from its one capture, the bytes the read delivered of a file of
// `fileSize` bytes: path, format, kind, and every value of the kind's header. The screen's
// identification sees the first 128 bytes as the viewer does; the kinds it cannot tell are
// tried after it. A value the file does not hold to its last byte is null.
//
// It is written as one line of JSON Lines, ended by a line feed, with every byte that is not
// valid UTF-8 as U+FFFD; `format`, where given, takes the record's format text.
//
// Values that lie past those bytes are read from `rest`, where it is given, within the budget of
// a FileReader.
std::string fileRecordLine(std::string_view path, std::span<const std::uint8_t> bytes, std::uint64_t fileSize,
                           ByteSource* rest = nullptr, std::string* format = nullptr);
// The same record as a JSON object, read back from its line.
Record fileRecord(std::string_view path, std::span<const std::uint8_t> bytes, std::uint64_t fileSize,
                  ByteSource* rest = nullptr);

// The record of a path that could not be examined, with the system's words for why.
std::string errorRecordLine(std::string_view path, std::string_view reason);
Record errorRecord(std::string_view path, std::string_view reason);

// A record's line, as the library writes it: for a record read back from its line, the line.
std::string recordLine(const Record& record);

}  // namespace modpeek
