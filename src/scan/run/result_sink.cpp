#include "scan/run/result_sink.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "scan/run/interruption.h"
#include "text/output.h"

namespace modpeek {

void ResultSink::begin(std::string_view firstLines, bool failuresTold) {
    buffer_ += firstLines;
    failuresTold_ = failuresTold;
}

void ResultSink::end(std::string lastLines, std::string (*copiedAs)(std::string_view line)) {
    lastLines_ = std::move(lastLines);
    copiedAs_ = copiedAs;
}

void ResultSink::updating(std::uint64_t records) {
    updating_ = true;
    catalogued_ = records;
}

bool ResultSink::write(const ScanResult& examined, std::string_view path) {
    if (interruption() != 0) return false;
    const ScanResult& result = examined.earlier != nullptr ? *examined.earlier : examined;
    if (result.vanished) {
        countVanished(path);
        progress_.update(files_ + errors_ + vanished_, members_, path);
        return true;
    }
    const ScanResult* const reused = examined.earlier != nullptr ? examined.earlier : examined.movedFrom;
    count(result, path, files_, reused != nullptr);
    for (const ScanResult& member : result.members) count(member, path, members_, reused != nullptr);
    const std::uint64_t records = 1 + result.members.size();
    if (reused == nullptr) {
        examined_ += records;
    } else {
        reused_ += records;
        // Only the summary tells what was dropped.
        if (summary_ && copied_.insert(reused).second) reusedOfCatalogue_ += records;
    }
    if (!summary_ && buffer_.size() >= kFlushSize && !flush()) return false;
    progress_.update(files_ + errors_ + vanished_, members_, path);
    return true;
}

// A file's or a member's record: an error, or one more of its format and of `examined`.
void ResultSink::count(const ScanResult& result, std::string_view path, long& examined, bool catalogued) {
    if (result.archive) ++archives_;
    if (result.format.empty() && result.notice.empty()) {
        ++errors_;
        if (summary_ || failuresTold_) tellFailure(path, result.failure);
    } else if (result.format.empty()) {
        // The rest of an archive that its worker could not read: told, but no failure of the
        // scan's, as a module whose worker failed is none.
    } else {
        ++examined;
        if (summary_) ++counts_[result.format];
    }
    if (!result.notice.empty()) tellFailure(path, result.notice);
    if (summary_) return;
    for (const std::string_view line : {std::string_view(result.line), result.copied}) {
        if (catalogued && copiedAs_ != nullptr && !line.empty()) {
            buffer_ += copiedAs_(line);
        } else {
            buffer_ += line;
        }
    }
}

void ResultSink::countVanished(std::string_view path) {
    ++vanished_;
    const std::size_t slash = path.find_last_of('/');
    const std::string folder(slash == std::string_view::npos ? "." : path.substr(0, slash == 0 ? 1 : slash));
    const auto [at, added] = vanishedAt_.try_emplace(folder, vanishedIn_.size());
    if (added) vanishedIn_.emplace_back(folder, 0);
    ++vanishedIn_[at->second].second;
}

// As rsync tells its vanished files, once a folder; a name's control bytes show as "?".
void ResultSink::tellVanished() {
    for (const auto& [folder, count] : vanishedIn_) {
        writeAll(errorOutput_, failureNotice("modpeek-scan", folder,
                                             std::to_string(count) + (count == 1 ? " file" : " files") +
                                                 " vanished during the scan"));
    }
}

// The summary leaves out the error records, so each failure is told on standard error as it
// comes, as other tools tell theirs; a name's control bytes show as "?" there.
void ResultSink::tellFailure(std::string_view path, std::string_view reason) {
    progress_.erase();
    writeAll(errorOutput_, failureNotice("modpeek-scan", path, reason));
}

ScanStatus ResultSink::finish() {
    progress_.erase();
    tellVanished();
    // An interrupted scan's records so far are whole; a table of part of the files is not.
    if (summary_ && writeError_ == 0 && interruption() == 0) buffer_ = summaryTable();
    // A page cut short by an interruption is still a whole page, of the records so far.
    if (!summary_) buffer_ += lastLines_;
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
    std::size_t width = std::string_view(vanished_ > 0 || updating_ ? "Vanished" : "Errors").size();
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
    // The rows count the members too, and so does the total, so that the rows add up to it.
    table += line("Total", files_ + members_);
    if (archives_ > 0) {
        table += line("Archives", archives_);
        table += line("Members", members_);
    }
    table += line("Errors", errors_);
    if (vanished_ > 0) table += line("Vanished", vanished_);
    if (updating_) {
        table += line("Reused", static_cast<long>(reused_));
        table += line("Examined", static_cast<long>(examined_));
        table += line("Dropped", static_cast<long>(catalogued_ - reusedOfCatalogue_));
    }
    return table;
}

}  // namespace modpeek
