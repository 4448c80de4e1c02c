// The threads of a parallel scan: the cores they have, and what one waits on. The scan counts
// its threads that are examining files; one that waits on another worker (a worker process's
// answer, or a lease another thread holds) is not counted while it waits.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

namespace modpeek {

// From now on the calling thread counts in `busy`, the busy threads of its scan, or, with
// null, in none.
void countThreadIn(std::atomic<std::int64_t>* busy);
// The nanoseconds the calling thread has waited on another worker since the last reset.
std::int64_t timeWaitedElsewhere();
void resetTimeWaitedElsewhere();

// While it lives, the thread that made it counts as waiting on another worker, not on the
// storage: such a wait, over once the other is done, brings no more threads, nor does it count
// in how long the thread's files take it when its next share is weighed. Outside a thread of a
// parallel scan it does nothing.
class WaitOnAnotherWorker {
public:
    WaitOnAnotherWorker();
    ~WaitOnAnotherWorker();
    WaitOnAnotherWorker(const WaitOnAnotherWorker&) = delete;
    WaitOnAnotherWorker& operator=(const WaitOnAnotherWorker&) = delete;

private:
    std::atomic<std::int64_t>* busy_;
    std::chrono::steady_clock::time_point since_;
};

// The machine's cores that this process may use.
int availableCores();

}  // namespace modpeek
