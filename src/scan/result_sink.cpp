#include "scan/result_sink.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "scan/interruption.h"
#include "screen/output.h"

namespace modpeek {

bool ResultSink::take(const ScanResult& result, std::string_view path) {
    if (interruption() != 0) return false;
    if (result.format.empty()) {
        ++errors_;
        if (summary_) tellFailure(path, result.failure);
    } else {
        ++files_;
        if (summary_) ++counts_[result.format];
    }
    if (!summary_) {
        buffer_ += result.line;
        if (buffer_.size() >= kFlushSize && !flush()) return false;
    }
    progress_.update(files_ + errors_, path);
    return true;
}

// The summary leaves out the error records, so each failure is told on standard error as it
// comes, as other tools tell theirs; a name's control bytes show as "?" there.
void ResultSink::tellFailure(std::string_view path, std::string_view reason) {
    progress_.erase();
    writeAll(errorOutput_, failureNotice("modpeek-scan", path, reason));
}

ScanStatus ResultSink::finish() {
    progress_.erase();
    // An interrupted scan's records so far are whole; a table of part of the files is not.
    if (summary_ && writeError_ == 0 && interruption() == 0) buffer_ = summaryTable();
    flush();
    // A reader that went away ends the scan quietly; any other lost output is a failure.
    if (writeError_ != 0 && writeError_ != EPIPE) {
        const std::string message =
            std::string("modpeek-scan: cannot write the output: ") + std::strerror(writeError_) + '\n';
        writeAll(STDERR_FILENO, message);
        return kScanErrors;
    }
    return errors_ > 0 ? kScanErrors : kScanComplete;
}

bool ResultSink::flush() {
    if (writeError_ == 0) writeError_ = writeAll(output_, buffer_);
    buffer_.clear();
    return writeError_ == 0;
}

// One row a format, most common first (alike counts by name), then the total and errors.
std::string ResultSink::summaryTable() const {
    std::vector<std::pair<std::string, long>> rows(counts_.begin(), counts_.end());
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    std::size_t width = std::string_view("Errors").size();
    for (const auto& row : rows) width = std::max(width, row.first.size());
    const auto line = [width](std::string_view label, long count) {
        std::string text(label);
        text.append(width + 2 - label.size(), ' ');
        const std::string number = std::to_string(count);
        text.append(number.size() < 9 ? 9 - number.size() : 0, ' ');
        return text + number + '\n';
    };
    std::string table;
    for (const auto& [format, count] : rows) table += line(format, count);
    table += line("Total", files_);
    table += line("Errors", errors_);
    return table;
}

}  // namespace modpeek
