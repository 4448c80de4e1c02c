// The scan on threads: files dealt one at a time to as many workers as there are, more
// workers started while they wait, and the records still in the walk's order.
#include "scan/run/parallel_scan.h"
#include "scan/walk/descriptor_limit.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "fixtures.h"

namespace modpeek {
namespace {

using testing::TempDir;

// Stands in for files on storage that keeps each request waiting: every examine waits until
// `wanted` are waiting at once, as they would with every worker holding a request in flight.
// A scan that deals files in batches never gets there, and each examine gives up after a while.
// With `latency` set instead, each examine waits as long as it says for that file.
struct SlowStorage {
    using Latency = std::chrono::milliseconds (*)(const WalkEntry& entry);

    static inline std::atomic<int> inFlight = 0;
    static inline std::atomic<int> most = 0;
    static inline std::atomic<bool> gaveUp = false;
    static inline int wanted = 0;
    static inline Latency latency = nullptr;

    static void reset(int want, Latency latencyOf = nullptr) {
        inFlight = 0;
        most = 0;
        gaveUp = false;
        wanted = want;
        latency = latencyOf;
    }

    static ScanResult examine(const WalkEntry& entry) {
        const int now = ++inFlight;
        for (int seen = most; now > seen && !most.compare_exchange_weak(seen, now);) {
        }
        if (latency != nullptr) {
            std::this_thread::sleep_for(latency(entry));
        } else {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (most < wanted && !gaveUp) {
                if (std::chrono::steady_clock::now() > deadline) gaveUp = true;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        --inFlight;
        return {entry.path + "\n", "Slow", {}};
    }
};

// The files are named 100 to 139 in the walk's order.
int fileNumber(const WalkEntry& entry) { return std::stoi(entry.path.substr(entry.path.rfind('/') + 1)); }

// Forty files in one folder, scanned into a file; the lines it wrote.
std::string scanSlowly(WorkerCount workers, std::size_t window) {
    TempDir dir;
    ::mkdir((dir.path() + "/tree").c_str(), 0755);
    for (int file = 0; file < 40; ++file) dir.write("tree/" + std::to_string(100 + file), "x");
    const std::string out = dir.path() + "/records";
    const int output = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int errors = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    {
        CollectionWalk walk({dir.path() + "/tree"});
        ResultSink sink(output, errors, false);
        ParallelScan scan(workers, window, SlowStorage::examine);
        EXPECT_TRUE(scan.run(walk, sink));
        sink.finish();
    }
    ::close(output);
    ::close(errors);
    std::ifstream in(out);
    std::stringstream text;
    text << in.rdbuf();
    std::string expected;
    for (int file = 0; file < 40; ++file) expected += dir.path() + "/tree/" + std::to_string(100 + file) + "\n";
    EXPECT_EQ(text.str(), expected);
    return text.str();
}

TEST(ScanParallelTest, EveryWorkerHoldsAFileOfTheSameFolderAtOnce) {
    SlowStorage::reset(8);
    scanSlowly({8, 8}, 4096);
    EXPECT_EQ(SlowStorage::most, 8);
    EXPECT_FALSE(SlowStorage::gaveUp);
}

// One worker, whose file waits without using the processor: the scan starts more, doubling,
// until all it may start wait together.
TEST(ScanParallelTest, WorkersThatWaitOnTheStorageAreJoinedByMore) {
    SlowStorage::reset(16);
    scanSlowly({1, 16}, 4096);
    EXPECT_EQ(SlowStorage::most, 16);
    EXPECT_FALSE(SlowStorage::gaveUp);
}

// A worker waiting on another worker's work rather than on the storage is not counted among
// those examining, which the scan judges its growth by.
TEST(ScanParallelTest, AWorkerWaitingOnAnotherIsNotCountedAsExamining) {
    TempDir dir;
    ::mkdir((dir.path() + "/tree").c_str(), 0755);
    for (int file = 0; file < 3; ++file) dir.write("tree/" + std::to_string(file), "x");
    const int output = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    struct Seen {
        std::int64_t before, waiting, after;
    };
    std::vector<Seen> seen;
    ParallelScan* running = nullptr;
    ParallelScan scan({1, 1}, 16, [&](const WalkEntry& entry) {
        Seen counts{running->busyWorkers(), 0, 0};
        {
            const WaitOnAnotherWorker wait;
            counts.waiting = running->busyWorkers();
        }
        counts.after = running->busyWorkers();
        seen.push_back(counts);
        return ScanResult{entry.path + "\n", "Slow", {}};
    });
    running = &scan;
    {
        CollectionWalk walk({dir.path() + "/tree"});
        ResultSink sink(output, output, false);
        EXPECT_TRUE(scan.run(walk, sink));
        sink.finish();
    }
    ::close(output);
    ASSERT_EQ(seen.size(), 3u);
    for (const Seen& counts : seen) {
        EXPECT_EQ(counts.before, 1);
        EXPECT_EQ(counts.waiting, 0);
        EXPECT_EQ(counts.after, 1);
    }
}

// A window narrower than the workers: while every examine waits on the storage, no more
// entries are out than it holds, and the scan still ends with every record in order.
TEST(ScanParallelTest, TheWindowBoundsTheEntriesOut) {
    SlowStorage::reset(0, [](const WalkEntry&) { return std::chrono::milliseconds(20); });
    scanSlowly({16, 16}, 5);
    EXPECT_LE(SlowStorage::most, 5);
    EXPECT_GT(SlowStorage::most, 1);
}

// The first files take longest, so the last finish first: the records are still written in
// the walk's order.
TEST(ScanParallelTest, FilesThatFinishOutOfOrderAreWrittenInTheWalksOrder) {
    SlowStorage::reset(0, [](const WalkEntry& entry) { return std::chrono::milliseconds(2 * (140 - fileNumber(entry))); });
    scanSlowly({8, 8}, 4096);
    EXPECT_GT(SlowStorage::most, 1);
}

// The judge's looks at a scan whose `workers` examine all along and use `cores` of the
// processor's time, 20 milliseconds and 100 files a look: the workers it wants at each.
std::vector<std::size_t> judged(int machineCores, std::size_t workers, double cores, int looks) {
    using namespace std::chrono_literals;
    GrowthJudge::Look look{GrowthJudge::Clock::time_point{}, static_cast<std::int64_t>(workers), 0, 0};
    GrowthJudge judge(machineCores, look);
    std::vector<std::size_t> wanted;
    for (int i = 0; i < looks; ++i) {
        look.now += 20ms;
        look.examined += 100;
        look.processorNanoseconds += static_cast<std::int64_t>(cores * 20'000'000);
        wanted.push_back(judge.wanted(workers, look));
        if (wanted.back() == 0) break;
        // The workers it added are as busy, and, past the cores, bring no more files.
        look.busy = static_cast<std::int64_t>(wanted.back());
        workers = wanted.back();
    }
    return wanted;
}

TEST(ScanParallelTest, TheJudgeAddsWorkersWhereTheyWaitOnStorageNotWhereTheCoresAreBusy) {
    struct Case {
        const char* what;
        int machineCores;
        std::size_t workers;
        double cores;  // the processor time the process uses, in cores
        std::vector<std::size_t> wanted;
    };
    const Case cases[] = {
        // Files from memory: the workers use what they examine.
        {"two workers on two cores", 2, 2, 2.0, {2, 2, 2}},
        // Waiting on storage: four times as many, until more bring no more files.
        {"two workers hardly using a core", 2, 2, 0.1, {8, 8, 0}},
        {"two workers using half a core", 2, 2, 0.5, {4, 4, 0}},
        // Workers past the cores wait for a core: more would only wait longer.
        {"sixteen workers on two busy cores", 2, 16, 1.9, {16, 16, 16}},
        {"sixty on fifteen busy cores", 15, 60, 15.0, {60, 60, 60}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(judged(c.machineCores, c.workers, c.cores, 3), c.wanted) << c.what;
    }
}

TEST(ScanParallelTest, TheWindowIsAtLeastOneAndWithinAQuarterOfTheDescriptors) {
    EXPECT_EQ(scanWindow(8, 0), 1u);
    EXPECT_EQ(scanWindow(8, 400), 100u);
    EXPECT_EQ(scanWindow(8, 1 << 20), 4096u);
    EXPECT_EQ(scanWindow(1024, 1 << 20), 16u * 1024);
    EXPECT_EQ(scanWindow(8, std::uint64_t{1} << 62), 4096u);
}

// The process's table of descriptors, which the kernel grows as descriptors are opened, holds
// the window's from the start (a table grown while threads open files has every open wait), and
// the descriptor that made it so is closed again.
TEST(ScanParallelTest, TheTableOfDescriptorsHoldsTheWindowFromTheStart) {
    const auto tableSize = [] {
        std::ifstream status("/proc/self/status");
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("FDSize:", 0) == 0) return std::stoul(line.substr(7));
        }
        return 0ul;
    };
    const auto openCount = [] {
        std::size_t count = 0;
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) count += entry.exists() ? 1 : 0;
        return count;
    };
    const std::uint64_t limit = raiseDescriptorLimit();
    const std::uint64_t wanted = std::min<std::uint64_t>(limit, 2 * scanWindow(8, limit) + 256);
    // In a process of its own, whose table holds only the descriptors open, as a new process's.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const std::size_t before = tableSize();
        const std::size_t open = openCount();
        reserveDescriptors(wanted, STDERR_FILENO);
        ::_exit(before >= wanted ? 3 : tableSize() < wanted ? 4 : openCount() != open ? 5 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 3) << "a new process's table holds " << wanted << " already";
    EXPECT_NE(WEXITSTATUS(status), 4) << "the table does not hold " << wanted;
    EXPECT_NE(WEXITSTATUS(status), 5) << "a descriptor was left open";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace modpeek
