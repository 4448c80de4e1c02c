// The end of the scan's pipeline: the results of the entries in walk order.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "scan/progress.h"

namespace modpeek {

enum ScanStatus {
    kScanComplete = 0,  // every record is a file's
    kScanErrors = 1,    // some path could not be examined, or the output could not be written
    kScanUsage = 2,     // a bad command line
};

// What the scan learned of one entry of the walk.
struct ScanResult {
    std::string line;    // its JSON Lines record
    std::string format;  // the report's format text; empty for an error record
    std::string failure;  // an error record's reason
};

// Takes the results in walk order: writes the records, or counts the formats for the summary,
// and keeps the status line on `errors` where that is a terminal apart from the records'.
class ResultSink {
public:
    ResultSink(int output, int errors, bool summary)
        : output_(output), errorOutput_(errors), summary_(summary), progress_(errors, summary ? -1 : output) {}

    // False once the output has gone: the scan ends there.
    bool take(const ScanResult& result, std::string_view path);
    // Writes what is left, or the summary, and tells how the scan ended.
    ScanStatus finish();

private:
    static constexpr std::size_t kFlushSize = 64 * 1024;

    bool flush();
    std::string summaryTable() const;

    void tellFailure(std::string_view path, std::string_view reason);

    int output_;
    int errorOutput_;
    bool summary_;
    Progress progress_;
    std::string buffer_;
    std::map<std::string, long> counts_;
    long files_ = 0;
    long errors_ = 0;
    int writeError_ = 0;
};

}  // namespace modpeek
