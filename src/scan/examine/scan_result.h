// What examining one entry of the walk gives: its record, or why there is none.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace modpeek {

// What the scan learned of one entry of the walk.
struct ScanResult {
    std::string line;    // its JSON Lines record
    std::string format;  // the report's format text; empty for an error record
    std::string failure;  // an error record's reason
    // What standard error tells of a record that is whole but for what a worker could not read,
    // or of an error record for the rest of an archive whose worker failed: not a failure of
    // the scan's.
    std::string notice = {};
    // The walk listed the file, and it was gone when its turn came: a collection that changes
    // under the scan, not a failure. It has no record.
    bool vanished = false;
    // An archive whose members were examined, and their records, which follow the archive's own.
    bool archive = false;
    std::vector<ScanResult> members{};
    // A record copied from an earlier catalogue instead of `line`, which outlives the result.
    std::string_view copied{};
    // The earlier catalogue's result, which stands for this one, with its members'.
    const ScanResult* earlier = nullptr;
    // The earlier catalogue's result of the same file under the path it had then, whose records
    // this one's are, as JSON Lines, under the path it has now.
    const ScanResult* movedFrom = nullptr;
};

}  // namespace modpeek
