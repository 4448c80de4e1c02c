/*
 * Worker threads take numbered batches from a queue and examine them outside the lock, while the
 * thread that calls run reads the walk and feeds the sink. Batches may finish in any order; they
 * wait in a map until their number is the next to write. One mutex guards the queue, the map and
 * the counters.
 */
#include "scan/parallel_scan.h"

#include <algorithm>

namespace modpeek {

ParallelScan::ParallelScan(int jobs, std::size_t window, Examine examine) : window_(window), examine_(examine) {
    for (int i = 0; i < jobs; ++i) workers_.emplace_back([this] { work(); });
}

ParallelScan::~ParallelScan() {
    {
        const std::lock_guard lock(mutex_);
        closed_ = true;
        todo_.clear();  // an output gone early leaves batches that no one will read
    }
    ready_.notify_all();
    for (std::thread& worker : workers_) worker.join();
}

bool ParallelScan::run(CollectionWalk& walk, ResultSink& sink) {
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

bool ParallelScan::submit(std::unique_ptr<Batch> batch, ResultSink& sink) {
    // Makes room for one more batch, so the window must be at least 1: at 0 the subtraction would
    // wrap round.
    if (!drain(sink, window_ - 1)) return false;
    {
        const std::lock_guard lock(mutex_);
        batch->number = submitted_++;
        todo_.push_back(std::move(batch));
    }
    ready_.notify_one();
    return true;
}

bool ParallelScan::drain(ResultSink& sink, std::size_t left) {
    std::unique_lock lock(mutex_);
    while (submitted_ - written_ > left) {
        done_.wait(lock, [this] { return finished_.contains(written_); });
        std::unique_ptr<Batch> batch = std::move(finished_[written_]);
        finished_.erase(written_);
        // Workers can queue and finish batches while the sink writes.
        lock.unlock();
        for (std::size_t i = 0; i < batch->results.size(); ++i) {
            // The refused batch is already out of the map and still counted as unwritten, so a
            // later drain would wait for it forever.
            if (!sink.take(batch->results[i], batch->entries[i].path)) return false;
        }
        batch.reset();  // the batch's folders may close now
        lock.lock();
        ++written_;
    }
    return true;
}

void ParallelScan::work() {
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
        for (const WalkEntry& entry : batch->entries) batch->results.push_back(examine_(entry));
        {
            const std::lock_guard lock(mutex_);
            // The move is only a cast until the assignment runs, so the number is still readable
            // here.
            finished_[batch->number] = std::move(batch);
        }
        done_.notify_one();
    }
}

std::size_t batchWindow(int jobs, std::uint64_t descriptors) {
    const auto spare = static_cast<std::size_t>(std::min<std::uint64_t>(descriptors, 1 << 20)) / 4;
    // With 1024 descriptors and 4 jobs, 256 / 64 gives 4 batches, within 1 to 16. Jobs must be at
    // least 1, or the bounds cross.
    return std::clamp<std::size_t>(spare / 64, 1, 4 * static_cast<std::size_t>(jobs));
}

}  // namespace modpeek
