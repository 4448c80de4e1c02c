// Examining the entries of a walk on several threads, in batches, while the results still
// reach the sink in the walk's order.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "scan/result_sink.h"
#include "scan/walk.h"

namespace modpeek {

using Examine = ScanResult (*)(const WalkEntry& entry);

// Entries are examined by the workers a batch at a time, and the results go to the sink in the
// walk's order. At most a window of batches is out at once, so memory and open folders stay
// bounded however large the tree.
class ParallelScan {
public:
    ParallelScan(int jobs, std::size_t window, Examine examine);
    ~ParallelScan();
    ParallelScan(const ParallelScan&) = delete;
    ParallelScan& operator=(const ParallelScan&) = delete;

    // False where the sink stopped taking results.
    bool run(CollectionWalk& walk, ResultSink& sink);

private:
    static constexpr std::size_t kBatchSize = 64;

    struct Batch {
        std::size_t number = 0;
        std::vector<WalkEntry> entries;
        std::vector<ScanResult> results;
    };

    bool submit(std::unique_ptr<Batch> batch, ResultSink& sink);
    // Hands the finished batches to the sink in order until at most `left` are still out.
    bool drain(ResultSink& sink, std::size_t left);
    void work();

    std::size_t window_;
    Examine examine_;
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

// The batches out at once: enough to keep every worker busy, and their entries, which keep
// their folders open until written, within a quarter of the `descriptors`.
std::size_t batchWindow(int jobs, std::uint64_t descriptors);

}  // namespace modpeek
