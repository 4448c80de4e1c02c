// What examining one file may cost in work, beside what it may cost in reads: every walk of a
// file's structure (chunks, boxes, blocks, pages, frames, events, tag frames) takes a step of
// this budget for each thing it passes, so that no count, offset or loop a file states can hold
// a worker for longer than the budget allows. A walk whose step is refused gives up, and the
// values that needed it have none.
#pragma once

#include <cstdint>

namespace modpeek {

class WorkBudget {
public:
    // Twice as many steps as the bytes a file may be read for past its first read: a walk that
    // moves on by a byte or more each step gets through all of them, and another walk of the
    // record through them again. Spent, it has cost a worker about a fifth of a second.
    static constexpr std::uint64_t kMostSteps = 4 * 1024 * 1024;

    // `stopRequested`, where given, is asked every so many steps and at every read; once it says
    // yes the budget is spent, so that a scan asked to stop is not held inside a file.
    explicit WorkBudget(bool (*stopRequested)() = nullptr) : stopRequested_(stopRequested) {}

    // Takes `count` steps; false, and none taken, once the budget is spent or a stop requested.
    bool step(std::uint64_t count = 1) {
        if (spent_ || count > kMostSteps - steps_) return spend();
        steps_ += count;
        if (stopRequested_ != nullptr && (steps_ & (kStopCheck - 1)) < count && stopRequested_()) return spend();
        return true;
    }

    // Whether a stop was requested; from then on the budget is spent.
    bool stopRequested() {
        if (stopRequested_ == nullptr || !stopRequested_()) return false;
        spend();
        return true;
    }

    std::uint64_t steps() const { return steps_; }
    // Whether the budget ran out, or a stop was seen.
    bool spent() const { return spent_; }

private:
    static constexpr std::uint64_t kStopCheck = 4096;

    bool spend() {
        spent_ = true;
        return false;
    }

    bool (*stopRequested_)();
    std::uint64_t steps_ = 0;
    bool spent_ = false;
};

}  // namespace modpeek
