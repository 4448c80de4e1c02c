// The end of the scan's pipeline: the results of the entries in walk order.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "scan/examine/scan_result.h"
#include "scan/run/progress.h"

namespace modpeek {

enum ScanStatus {
    kScanComplete = 0,  // every record is a file's
    kScanErrors = 1,    // some path could not be examined, or the output could not be written
    kScanUsage = 2,     // a bad command line
};

// Takes the results in walk order: writes the records, or counts the formats for the summary,
// and keeps the status line on `errors` where that is a terminal apart from the records'.
class ResultSink {
public:
    ResultSink(int output, int errors, bool summary)
        : output_(output), errorOutput_(errors), summary_(summary), progress_(errors, summary ? -1 : output) {}

    // What comes before the records, such as a table's header; with `failuresTold`, each error
    // record's reason is told on standard error too, for a table that has no column for it.
    void begin(std::string_view firstLines, bool failuresTold);
    // What follows the last record, such as a page's end; and how a record copied from the
    // catalogue, as it stands or under a file's path now, is written, where not as JSON Lines.
    void end(std::string lastLines, std::string (*copiedAs)(std::string_view line));
    // The scan copies records from an earlier catalogue that keeps `records`: the summary tells
    // how many were copied, how many made afresh, and how many of the earlier left out.
    void updating(std::uint64_t records);
    // False once the output has gone: the scan ends there.
    bool write(const ScanResult& result, std::string_view path);
    // Writes what is left, or the summary, and tells how the scan ended.
    ScanStatus finish();
    // Records copied from the catalogue, and made afresh, so far.
    std::uint64_t reused() const { return reused_; }
    std::uint64_t examined() const { return examined_; }

private:
    static constexpr std::size_t kFlushSize = 64 * 1024;

    bool flush();
    std::string summaryTable() const;

    void count(const ScanResult& result, std::string_view path, long& examined, bool catalogued);
    void tellFailure(std::string_view path, std::string_view reason);
    void countVanished(std::string_view path);
    void tellVanished();

    int output_;
    int errorOutput_;
    bool summary_;
    Progress progress_;
    std::string buffer_;
    std::map<std::string, long> counts_;
    long files_ = 0;
    long errors_ = 0;
    long archives_ = 0;  // files whose members were examined
    long members_ = 0;
    long vanished_ = 0;
    bool failuresTold_ = false;
    std::string lastLines_;
    std::string (*copiedAs_)(std::string_view line) = nullptr;
    // The folders whose files vanished, in the order met, and how many of each.
    std::vector<std::pair<std::string, long>> vanishedIn_;
    std::map<std::string, std::size_t> vanishedAt_;
    int writeError_ = 0;
    bool updating_ = false;
    std::uint64_t catalogued_ = 0;
    std::uint64_t reused_ = 0;
    std::uint64_t examined_ = 0;
    std::uint64_t reusedOfCatalogue_ = 0;  // each earlier record once, however often copied
    std::unordered_set<const ScanResult*> copied_;
};

}  // namespace modpeek
