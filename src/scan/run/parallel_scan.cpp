#include "scan/run/parallel_scan.h"

#include <time.h>

#include <algorithm>
#include <chrono>
#include <system_error>
#include <thread>

namespace modpeek {
namespace {

using Clock = GrowthJudge::Clock;

// How often the scan looks whether its workers wait on the storage.
constexpr auto kGrowthInterval = std::chrono::milliseconds(5);
// It judges the files a second over a round of the workers, and no less than the shortest look;
// it waits no longer than the longest before it judges by fewer.
constexpr auto kShortestLook = std::chrono::milliseconds(10);
constexpr auto kLongestLook = std::chrono::milliseconds(100);
// What a doubling of the workers must bring at least, in files a second, to be worth another.
constexpr double kWorthwhileGain = 1.25;
// A worker takes about this much work at once, in nanoseconds, and at most so many files.
constexpr std::int64_t kShareTime = 2'000'000;
constexpr std::int64_t kMostShared = 64;

std::int64_t processCpuNanoseconds() {
    timespec time{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &time);
    return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

}  // namespace

GrowthJudge::GrowthJudge(int cores, const Look& first)
    : cores_(cores),
      since_(first.now),
      looked_(first.now),
      usedSince_(first.processorNanoseconds),
      examinedSince_(first.examined) {}

std::size_t GrowthJudge::wanted(std::size_t workers, const Look& look) {
    examining_ += look.busy * std::chrono::nanoseconds(look.now - looked_).count();
    looked_ = look.now;
    // Too few files to tell by yet: a round of the workers at least.
    const std::int64_t done = look.examined - examinedSince_;
    const auto looking = look.now - since_;
    if ((done < static_cast<std::int64_t>(workers) || looking < kShortestLook) && looking < kLongestLook) {
        return workers;
    }
    const double rate = static_cast<double>(done) / std::chrono::duration<double>(looking).count();
    const std::int64_t used = look.processorNanoseconds - usedSince_;
    const std::int64_t coresTime = cores_ * std::chrono::nanoseconds(looking).count();
    const bool waiting = examining_ > 2 * used && 4 * used < 3 * coresTime;
    const bool idleGrowth = rateBefore_ > 0 && rate < kWorthwhileGain * rateBefore_;
    std::size_t wanted = workers;
    if (idleGrowth && doubted_) return 0;
    doubted_ = idleGrowth;
    // After a growth that brought too little, one more look before any other.
    if (!idleGrowth) {
        if (waiting) wanted *= examining_ > 8 * used ? 4 : 2;
        rateBefore_ = wanted > workers ? rate : 0;
    }
    since_ = look.now;
    usedSince_ += used;
    examinedSince_ = look.examined;
    examining_ = 0;
    return wanted;
}

ParallelScan::ParallelScan(WorkerCount workers, std::size_t window, MakeExaminer examiner)
    : workers_{std::max(workers.first, 1), std::max({workers.first, workers.most, 1})},
      makeExaminer_(std::move(examiner)),
      slots_(std::make_unique<Slot[]>(std::max<std::size_t>(window, 1))),
      window_(std::max<std::size_t>(window, 1)) {}

namespace {

class InTurn : public Examiner {
public:
    explicit InTurn(Examine examine) : examine_(std::move(examine)) {}
    bool ahead(const WalkEntry&) override { return false; }
    ScanResult examine(const WalkEntry& entry) override { return examine_(entry); }

private:
    Examine examine_;
};

}  // namespace

ParallelScan::ParallelScan(WorkerCount workers, std::size_t window, Examine examine)
    : ParallelScan(workers, window, [examine = std::move(examine)] {
          return std::unique_ptr<Examiner>(std::make_unique<InTurn>(examine));
      }) {}

bool ParallelScan::run(CollectionWalk& walk, ResultSink& sink) {
    {
        std::vector<std::thread> workers;
        // However this block is left, the workers end first.
        struct Joined {
            std::vector<std::thread>& threads;
            ~Joined() {
                for (std::thread& thread : threads) thread.join();
            }
        } joined{workers};
        workers.reserve(static_cast<std::size_t>(workers_.most));
        for (int i = 0; i < workers_.first && start(workers, walk, sink); ++i) {
        }
        if (workers.empty()) work(walk, sink);
        grow(workers, walk, sink);
    }
    write(sink);
    return !stopped_;
}

// False where the system will not start another thread: a limit on the processes of the user
// or of the container. The scan goes on with the workers it has.
bool ParallelScan::start(std::vector<std::thread>& workers, CollectionWalk& walk, ResultSink& sink) {
    try {
        workers.emplace_back([this, &walk, &sink] { work(walk, sink); });
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

void ParallelScan::grow(std::vector<std::thread>& workers, CollectionWalk& walk, ResultSink& sink) {
    const auto most = static_cast<std::size_t>(workers_.most);
    const auto look = [this] { return GrowthJudge::Look{Clock::now(), busy_, examined_, processCpuNanoseconds()}; };
    GrowthJudge judge(availableCores(), look());
    std::unique_lock lock(ending_);
    while (workers.size() < most && !ended_.wait_for(lock, kGrowthInterval, [this] { return walked_; })) {
        const std::size_t wanted = std::min(judge.wanted(workers.size(), look()), most);
        if (wanted == 0) return;
        while (workers.size() < wanted) {
            if (!start(workers, walk, sink)) return;
        }
    }
}

void ParallelScan::work(CollectionWalk& walk, ResultSink& sink) {
    countThreadIn(&busy_);
    const std::unique_ptr<Examiner> examiner = makeExaminer_();
    for (std::size_t first = 0, count = 0; takeEntries(walk, first, count);) {
        const Clock::time_point begun = Clock::now();
        resetTimeWaitedElsewhere();
        ++busy_;
        for (std::size_t number = first, ahead = first; number < first + count; ++number) {
            for (ahead = std::max(ahead, number); ahead < first + count; ++ahead) {
                if (!examiner->ahead(slots_[ahead % window_].entry)) break;
            }
            Slot& slot = slots_[number % window_];
            slot.result = examiner->examine(slot.entry);
            slot.done = true;
            if (number == written_) write(sink);
        }
        --busy_;
        // The share's own work: a wait on another process's work says nothing of the storage.
        const std::int64_t spent = std::chrono::nanoseconds(Clock::now() - begun).count() - timeWaitedElsewhere();
        examining_.fetch_add(std::max<std::int64_t>(spent, 1), std::memory_order_relaxed);
        examined_.fetch_add(count, std::memory_order_relaxed);
    }
    countThreadIn(nullptr);
    {
        const std::lock_guard lock(ending_);
        walked_ = true;
    }
    ended_.notify_one();
}

// Files that take microseconds are taken a few at a time, so that the workers do not queue for
// the walk; files that wait on storage are taken one by one.
std::size_t ParallelScan::share() const {
    const std::int64_t examined = examined_.load(std::memory_order_relaxed);
    const std::int64_t time = examining_.load(std::memory_order_relaxed);
    if (examined == 0 || time <= 0) return 1;
    return static_cast<std::size_t>(std::clamp<std::int64_t>(kShareTime * examined / time, 1, kMostShared));
}

bool ParallelScan::takeEntries(CollectionWalk& walk, std::size_t& first, std::size_t& count) {
    const std::lock_guard lock(walking_);
    if (stopped_) return false;
    // The window is full until the oldest entry's result is written: its slot is the next one.
    std::size_t oldest = written_;
    for (; taken_ - oldest >= window_; oldest = written_) {
        if (stopped_) return false;
        written_.wait(oldest);
    }
    const std::size_t most = std::min(share(), window_ - (taken_ - oldest));
    first = taken_;
    for (count = 0; count < most && walk.next(slots_[taken_ % window_].entry); ++count) ++taken_;
    return count > 0;
}

// A worker that finds another writing leaves it the results; the one writing looks once more
// after it stops, so a result finished meanwhile is not left behind.
void ParallelScan::write(ResultSink& sink) {
    while (!writing_.exchange(true)) {
        for (;;) {
            Slot& slot = slots_[written_ % window_];
            if (!slot.done) break;
            if (!stopped_ && !sink.write(slot.result, slot.entry.path)) stopped_ = true;
            slot.entry = WalkEntry{};  // its folder may close now
            slot.result = ScanResult{};
            slot.done = false;
            ++written_;
            written_.notify_all();
        }
        writing_ = false;
        if (!slots_[written_ % window_].done) return;
    }
}

std::size_t scanWindow(int jobs, std::uint64_t descriptors) {
    const auto spare = static_cast<std::size_t>(std::min<std::uint64_t>(descriptors, 1 << 20)) / 4;
    return std::clamp<std::size_t>(spare, 1, std::max<std::size_t>(4096, 16 * static_cast<std::size_t>(jobs)));
}

}  // namespace modpeek
