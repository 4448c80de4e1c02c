// The records of an earlier scan that a file unchanged since keeps.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "capture/header_record.h"
#include "scan/examine/record.h"
#include "scan/examine/scan_result.h"

namespace modpeek {

class EarlierRecords {
public:
    virtual ~EarlierRecords() = default;
    // The earlier result of the file at `path` where its record tells the same size, time,
    // inode and device; else none.
    virtual const ScanResult* unchanged(std::string_view path, std::uint64_t size, FileTime modified,
                                        const FileIdentity& identity) const = 0;
    // Where there is none, the result of the same file under the path it had then, renamed or
    // moved since or named from another folder: the one record with its inode and device that
    // tells the same size and time, its records and its members' under `path` now.
    virtual std::optional<ScanResult> moved(std::string_view path, std::uint64_t size, FileTime modified,
                                            const FileIdentity& identity) const = 0;
};

}  // namespace modpeek
