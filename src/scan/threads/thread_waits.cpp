/*
 * Each thread keeps its own counter pointer and waited total, so a guard takes its thread out of
 * the shared busy count while it lives and needs no lock to add up the time.
 */
#include "scan/threads/thread_waits.h"

#include <sched.h>

#include <algorithm>
#include <thread>

namespace modpeek {
namespace {

using Clock = std::chrono::steady_clock;

thread_local std::atomic<std::int64_t>* busyThreads = nullptr;
thread_local std::int64_t waitedElsewhere = 0;

}  // namespace

void countThreadIn(std::atomic<std::int64_t>* busy) { busyThreads = busy; }

std::int64_t timeWaitedElsewhere() { return waitedElsewhere; }

void resetTimeWaitedElsewhere() { waitedElsewhere = 0; }

WaitOnAnotherWorker::WaitOnAnotherWorker() : busy_(busyThreads), since_(Clock::now()) {
    if (busy_ != nullptr) --*busy_;
}

WaitOnAnotherWorker::~WaitOnAnotherWorker() {
    if (busy_ == nullptr) return;
    // Uses the counter saved at construction, so the decrement is undone on the same one.
    ++*busy_;
    waitedElsewhere += std::chrono::nanoseconds(Clock::now() - since_).count();
}

int availableCores() {
    cpu_set_t cores;
    if (::sched_getaffinity(0, sizeof cores, &cores) == 0) return std::max(1, CPU_COUNT(&cores));
    // hardware_concurrency() may return 0 where the count is unknown, hence the floor of 1.
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

}  // namespace modpeek
