#include "scan/scan.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "capture/header_record.h"
#include "scan/record.h"
#include "capture/app_error.h"
#include "screen/output.h"

namespace modpeek {
namespace {

using Clock = std::chrono::steady_clock;

// A path's folder, for the status line.
std::string_view folderOf(std::string_view path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string_view::npos) return ".";
    return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

// The one status line on a terminal: files done, their rate and the folder at hand. It waits
// half a second before it first shows, so that a quick scan leaves the terminal untouched.
class Progress {
public:
    explicit Progress(int fd) : fd_(fd), active_(::isatty(fd) == 1), started_(Clock::now()) {}

    void update(long done, std::string_view path) {
        if (!active_) return;
        const Clock::time_point now = Clock::now();
        if (now - started_ < std::chrono::milliseconds(500) || now - drawn_ < std::chrono::milliseconds(100)) return;
        drawn_ = now;
        const double seconds = std::chrono::duration<double>(now - started_).count();
        std::string line = "\r\x1b[K" + std::to_string(done) + " files, " +
                           std::to_string(static_cast<long>(static_cast<double>(done) / seconds)) + " a second, in ";
        line += visible(folderOf(path), columns() - static_cast<int>(line.size() - 4) - 1);
        writeAll(fd_, line);
        shown_ = true;
    }

    void erase() {
        if (shown_) writeAll(fd_, "\r\x1b[K");
        shown_ = false;
    }

private:
    int columns() const {
        struct winsize size {};
        if (::ioctl(fd_, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return 80;
        return size.ws_col;
    }

    // A folder's name may hold any byte: controls show as "?", and the line fits one row.
    static std::string visible(std::string_view name, int room) {
        std::string shown;
        int characters = 0;
        for (char c : name) {
            const bool continuation = (static_cast<unsigned char>(c) & 0xC0) == 0x80;
            if (!continuation && ++characters > room) break;
            shown += isControlCharacter(c) ? '?' : c;
        }
        return shown;
    }

    int fd_;
    bool active_;
    bool shown_ = false;
    Clock::time_point started_;
    Clock::time_point drawn_{};
};

// Takes the results in walk order: writes the records, or counts the formats for the summary.
class ResultSink {
public:
    ResultSink(int output, int errors, bool summary) : output_(output), summary_(summary), progress_(errors) {}

    // False once the output has gone: the scan ends there.
    bool take(const ScanResult& result, std::string_view path) {
        if (result.format.empty()) {
            ++errors_;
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

    ScanStatus finish() {
        progress_.erase();
        if (summary_ && writeError_ == 0) buffer_ = summaryTable();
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

private:
    static constexpr std::size_t kFlushSize = 64 * 1024;

    bool flush() {
        if (writeError_ == 0) writeError_ = writeAll(output_, buffer_);
        buffer_.clear();
        return writeError_ == 0;
    }

    // One row a format, most common first (alike counts by name), then the total and errors.
    std::string summaryTable() const {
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

    int output_;
    bool summary_;
    Progress progress_;
    std::string buffer_;
    std::map<std::string, long> counts_;
    long files_ = 0;
    long errors_ = 0;
    int writeError_ = 0;
};

// Entries are examined by the workers a batch at a time, and the results go to the sink in the
// walk's order. At most a window of batches is out at once, so memory and open folders stay
// bounded however large the tree.
class ParallelScan {
public:
    ParallelScan(int jobs, std::size_t window) : window_(window) {
        for (int i = 0; i < jobs; ++i) workers_.emplace_back([this] { work(); });
    }

    ~ParallelScan() {
        {
            const std::lock_guard lock(mutex_);
            closed_ = true;
            todo_.clear();  // an output gone early leaves batches that no one will read
        }
        ready_.notify_all();
        for (std::thread& worker : workers_) worker.join();
    }

    bool run(CollectionWalk& walk, ResultSink& sink) {
        auto batch = std::make_unique<Batch>();
        for (WalkEntry entry; walk.next(entry);) {
            batch->entries.push_back(std::move(entry));
            if (batch->entries.size() == kBatchSize) {
                if (!submit(std::move(batch), sink)) return false;
                batch = std::make_unique<Batch>();
            }
        }
        if (!batch->entries.empty() && !submit(std::move(batch), sink)) return false;
        return drain(sink, 0);
    }

private:
    static constexpr std::size_t kBatchSize = 64;

    struct Batch {
        std::size_t number = 0;
        std::vector<WalkEntry> entries;
        std::vector<ScanResult> results;
    };

    bool submit(std::unique_ptr<Batch> batch, ResultSink& sink) {
        if (!drain(sink, window_ - 1)) return false;
        {
            const std::lock_guard lock(mutex_);
            batch->number = submitted_++;
            todo_.push_back(std::move(batch));
        }
        ready_.notify_one();
        return true;
    }

    // Hands the finished batches to the sink in order until at most `left` are still out.
    bool drain(ResultSink& sink, std::size_t left) {
        std::unique_lock lock(mutex_);
        while (submitted_ - written_ > left) {
            done_.wait(lock, [this] { return finished_.contains(written_); });
            std::unique_ptr<Batch> batch = std::move(finished_[written_]);
            finished_.erase(written_);
            lock.unlock();
            for (std::size_t i = 0; i < batch->results.size(); ++i) {
                if (!sink.take(batch->results[i], batch->entries[i].path)) return false;
            }
            batch.reset();  // the batch's folders may close now
            lock.lock();
            ++written_;
        }
        return true;
    }

    void work() {
        for (;;) {
            std::unique_ptr<Batch> batch;
            {
                std::unique_lock lock(mutex_);
                ready_.wait(lock, [this] { return closed_ || !todo_.empty(); });
                if (todo_.empty()) return;
                batch = std::move(todo_.front());
                todo_.pop_front();
            }
            batch->results.reserve(batch->entries.size());
            for (const WalkEntry& entry : batch->entries) batch->results.push_back(examineEntry(entry));
            {
                const std::lock_guard lock(mutex_);
                finished_[batch->number] = std::move(batch);
            }
            done_.notify_one();
        }
    }

    std::size_t window_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::condition_variable done_;
    std::deque<std::unique_ptr<Batch>> todo_;
    std::map<std::size_t, std::unique_ptr<Batch>> finished_;
    std::size_t submitted_ = 0;
    std::size_t written_ = 0;
    bool closed_ = false;
    std::vector<std::thread> workers_;
};

// The entries out at once keep their folders open: every descriptor the system allows widens
// the window of batches.
rlim_t raiseDescriptorLimit() {
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    if (limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
        ::getrlimit(RLIMIT_NOFILE, &limit);
    }
    return limit.rlim_cur;
}

// The batches out at once: enough to keep every worker busy, and their entries, which keep
// their folders open until written, within a quarter of the descriptors.
std::size_t batchWindow(int jobs, rlim_t descriptors) {
    const auto spare = static_cast<std::size_t>(std::min<rlim_t>(descriptors, 1 << 20)) / 4;
    return std::clamp<std::size_t>(spare / 64, 1, 4 * static_cast<std::size_t>(jobs));
}

}  // namespace

ScanResult examineEntry(const WalkEntry& entry) {
    if (!entry.failure.empty()) return {errorRecordLine(entry.path, entry.failure), {}};
    try {
        // Inside a folder the name is opened as it stands: a link put there since the walk
        // read the folder is not followed.
        const FileStart start = entry.folder != nullptr
                                    ? captureFileStartAt(entry.folder->fd(), entry.name.c_str(), O_NOFOLLOW)
                                    : captureFileStartAt(AT_FDCWD, entry.name.c_str());
        ScanResult result;
        result.line = fileRecordLine(entry.path, std::span(start.bytes.data(), start.count), start.fileSize, &result.format);
        return result;
    } catch (const AppError& error) {
        return {errorRecordLine(entry.path, error.reason()), {}};
    }
}

ScanStatus runScan(const ScanOptions& options, int output, int errors) {
    CollectionWalk walk(options.paths);
    ResultSink sink(output, errors, options.summary);
    const rlim_t descriptors = raiseDescriptorLimit();
    if (options.jobs <= 1) {
        for (WalkEntry entry; walk.next(entry);) {
            if (!sink.take(examineEntry(entry), entry.path)) break;
        }
    } else {
        ParallelScan scan(options.jobs, batchWindow(options.jobs, descriptors));
        scan.run(walk, sink);
    }
    return sink.finish();
}

int availableCores() {
    cpu_set_t cores;
    if (::sched_getaffinity(0, sizeof cores, &cores) == 0) return std::max(1, CPU_COUNT(&cores));
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

}  // namespace modpeek
