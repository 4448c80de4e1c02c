// Examining the entries of a walk on several threads while the results still reach the sink in
// the walk's order.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "scan/examine/examiner.h"
#include "scan/run/result_sink.h"
#include "scan/threads/thread_waits.h"
#include "scan/walk/walk.h"

namespace modpeek {

using Examine = std::function<ScanResult(const WalkEntry& entry)>;


// Each worker takes the walk's next entries itself, one at a time where files are slow, so that
// no worker waits while another still holds files it has not begun: on slow storage every
// file is a wait of its own, and every worker keeps one request in flight. Whichever worker finishes the oldest
// entry still out hands the finished run of results to the sink, so nothing sleeps or is woken
// for a file. At most a window of entries is out at once, so memory and open folders stay
// bounded however large the tree.
//
// How many workers storage wants is not known before: as many as the cores where files come
// from the page cache, a hundred or more where each open waits on a network. The scan starts
// `workers.first` and, while the workers spend most of their time waiting on the storage rather
// than working, multiplies them, up to `workers.most`, until more stop bringing more files a
// second.
struct WorkerCount {
    int first;
    int most;
};

// Whether more workers would bring more files a second. A worker that waits on a slow open or
// read is examining without using the processor. Where the workers spent more than twice as
// long examining as the process used the processor, more workers would overlap more waits:
// twice as many, or four times where they hardly used it at all. Where the files come from
// memory the two are alike and no worker is added. Nor is one where the process already keeps
// most cores busy: workers past the cores wait for a core, not the storage. Storage overlaps
// only so many requests: where a growth brought less than a quarter more files a second, the
// next look decides before any other growth, since one look may be the noise of a busy
// machine; at two such looks in a row the workers stay as they are.
class GrowthJudge {
public:
    using Clock = std::chrono::steady_clock;
    // What the scan shows at a look: the workers examining now, the files examined and the
    // processor time the process has used, in all.
    struct Look {
        Clock::time_point now;
        std::int64_t busy;
        std::int64_t examined;
        std::int64_t processorNanoseconds;
    };

    GrowthJudge(int cores, const Look& first);
    // The workers wanted now, of `workers`: as many as there are where it cannot tell yet, or
    // 0 once it is over.
    std::size_t wanted(std::size_t workers, const Look& look);

private:
    std::int64_t cores_;
    Clock::time_point since_;  // the start of this look
    Clock::time_point looked_;
    std::int64_t usedSince_;
    std::int64_t examinedSince_;
    std::int64_t examining_ = 0;  // nanoseconds the workers spent examining since `since_`
    double rateBefore_ = 0;       // files a second before the last growth; 0 where none is judged
    bool doubted_ = false;        // the last growth brought too little at the last look
};

class ParallelScan {
public:
    ParallelScan(WorkerCount workers, std::size_t window, MakeExaminer examiner);
    // Each entry examined in its turn.
    ParallelScan(WorkerCount workers, std::size_t window, Examine examine);
    ParallelScan(const ParallelScan&) = delete;
    ParallelScan& operator=(const ParallelScan&) = delete;

    // False where the sink stopped taking results.
    bool run(CollectionWalk& walk, ResultSink& sink);
    // The workers examining now, less those waiting on another worker.
    std::int64_t busyWorkers() const { return busy_; }

private:
    struct Slot {
        WalkEntry entry;
        ScanResult result;
        std::atomic<bool> done = false;
    };

    bool start(std::vector<std::thread>& workers, CollectionWalk& walk, ResultSink& sink);
    // Starts more workers while those there wait more than they work; ends with the walk.
    void grow(std::vector<std::thread>& workers, CollectionWalk& walk, ResultSink& sink);
    void work(CollectionWalk& walk, ResultSink& sink);
    // The next entries, `count` from `first`, their slots filled; false once the walk is over
    // or the sink gone.
    bool takeEntries(CollectionWalk& walk, std::size_t& first, std::size_t& count);
    std::size_t share() const;
    // Hands the finished run of results to the sink, unless another worker is doing so.
    void write(ResultSink& sink);

    WorkerCount workers_;
    MakeExaminer makeExaminer_;
    std::unique_ptr<Slot[]> slots_;  // a ring: entry n lives in slot n % window
    std::size_t window_;
    std::mutex walking_;             // the walk, and `taken_`
    std::size_t taken_ = 0;          // entries taken from the walk
    std::atomic<std::size_t> written_ = 0;  // results given to the sink
    std::atomic<bool> writing_ = false;     // a worker is giving results to the sink
    std::atomic<bool> stopped_ = false;     // the sink took no more
    std::atomic<std::int64_t> examining_ = 0;  // nanoseconds the workers have spent examining
    std::atomic<std::int64_t> examined_ = 0;   // and the files they examined in that time
    std::atomic<std::int64_t> busy_ = 0;       // workers examining now
    std::mutex ending_;
    std::condition_variable ended_;
    bool walked_ = false;  // a worker found the walk over
};

// The entries out at once: enough to keep every worker busy, and, as each keeps its folder open
// until written, within a quarter of the `descriptors`.
std::size_t scanWindow(int jobs, std::uint64_t descriptors);

}  // namespace modpeek
