// The workers that play modules and open archives for the scan: what a record says when one
// crashes, runs out of memory or time; the sandbox they run in; the work a module's songs may
// cost; and that none outlives the scan, however it ends.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "fixtures.h"
#include "format_fixtures.h"
#include "played_modules.h"
#include "scan/run/scan.h"
#include "scan/player/worker_pool.h"

namespace modpeek {
namespace {

using testing::TempDir;

struct InProcessScan {
    int status = -1;
    std::string output;
    std::string errors;
};

std::string contentsOf(std::FILE* file) {
    std::rewind(file);
    std::string text;
    for (int c; (c = std::fgetc(file)) != EOF;) text += static_cast<char>(c);
    std::fclose(file);
    return text;
}

// The scan of `path` on two threads, in this process, with the worker `program`: the suite's
// misbehaving one, or the scan's own.
InProcessScan scanWithWorker(const std::string& path, double seconds, const std::string& program) {
    ScanOptions options;
    options.paths = {path};
    options.jobs = 2;
    options.workers.program = program;
    options.workers.seconds = seconds;
    std::FILE* output = std::tmpfile();
    std::FILE* errors = std::tmpfile();
    InProcessScan scan;
    scan.status = runScan(options, ::fileno(output), ::fileno(errors));
    scan.output = contentsOf(output);
    scan.errors = contentsOf(errors);
    return scan;
}

// The suite's misbehaving worker, within `seconds` a file.
WorkerSettings testWorker(double seconds = kDefaultWorkerSeconds) {
    WorkerSettings settings;
    settings.program = MODPEEK_TEST_WORKER;
    settings.seconds = seconds;
    return settings;
}

WorkerHello testWorkerHello() {
    WorkerPool pool(testWorker());
    return pool.hello().value_or(WorkerHello{});
}

std::span<const std::uint8_t> bytesOf(const std::string& file) {
    return std::span(reinterpret_cast<const std::uint8_t*>(file.data()), file.size());
}

TEST(WorkerTest, AFailingWorkerLeavesTheFileItsOwnValuesAndTheScanGoesOn) {
    struct Case {
        const char* word;
        const char* said;
    };
    const Case cases[] = {
        {"abort", "crashed"},   {"segv", "crashed"},   {"spin", "timed out"},
        {"sleep", "timed out"}, {"allocate", "out of memory"},
    };
    const WorkerHello hello = testWorkerHello();
    for (const Case& c : cases) {
        if (std::string(c.word) == "allocate" && !hello.addressSpaceLimited) {
            std::printf("(allocate: the address-space limit is not in force in this build)\n");
            continue;
        }
        TempDir dir;
        dir.write("a.it", testing::impulseTrackerSong("Before", {0}, 1, {}));
        dir.write("b.it", testing::impulseTrackerSong(std::string("modpeek-test: ") + c.word, {0}, 1, {}));
        dir.write("c.it", testing::impulseTrackerSong("After", {0}, 1, {}));
        const InProcessScan scan = scanWithWorker(dir.path(), 1, MODPEEK_TEST_WORKER);
        EXPECT_EQ(scan.status, kScanComplete) << c.word;
        const std::vector<std::string> lines = testing::linesOf(scan.output);
        ASSERT_EQ(lines.size(), 3u) << c.word << ": " << scan.output;
        const Record before = Record::parse(lines[0]);
        const Record failed = Record::parse(lines[1]);
        const Record after = Record::parse(lines[2]);
        EXPECT_EQ(before["title"], "Before") << c.word;
        EXPECT_EQ(after["title"], "After") << c.word;
        for (const Record* whole : {&before, &after}) {
            EXPECT_TRUE((*whole)["duration_seconds"].is_number()) << c.word << ": " << whole->dump();
            EXPECT_FALSE(whole->contains("player")) << c.word << ": " << whole->dump();
        }
        EXPECT_EQ(failed["kind"], "impulse-tracker-module") << c.word;
        EXPECT_EQ(failed["title"], std::string("modpeek-test: ") + c.word);
        EXPECT_EQ(failed["orders"], 1) << failed.dump();
        EXPECT_TRUE(failed["duration_seconds"].is_null()) << failed.dump();
        EXPECT_TRUE(failed["subsongs"].is_null()) << failed.dump();
        EXPECT_EQ(failed["player"], c.said) << failed.dump();
        EXPECT_EQ(scan.errors, "modpeek-scan: " + dir.path() + "/b.it: the module player " +
                                   (std::string(c.said) == "out of memory" ? "ran out of memory" : c.said) + "\n")
            << c.word;
    }
}

// The same for music that the game music emulator reads: the header's values stay, the
// emulator's are null, and the next file has them all.
TEST(WorkerTest, AFailingWorkerLeavesGameMusicItsHeadersValues) {
    TempDir dir;
    std::string crashing = testing::kindFixture("tune.nsf").bytes;
    crashing.replace(14, 20, "modpeek-test: abort\0");
    dir.write("a.nsf", crashing);
    dir.write("b.nsf", testing::kindFixture("tune.nsf").bytes);
    const InProcessScan scan = scanWithWorker(dir.path(), 1, MODPEEK_TEST_WORKER);
    EXPECT_EQ(scan.status, kScanComplete);
    const std::vector<std::string> lines = testing::linesOf(scan.output);
    ASSERT_EQ(lines.size(), 2u) << scan.output;
    const Record failed = Record::parse(lines[0]);
    const Record after = Record::parse(lines[1]);
    EXPECT_EQ(failed["kind"], "nsf-tune");
    EXPECT_EQ(failed["songs"], 2);
    for (const char* key : {"system", "game", "artist", "duration_seconds", "subsongs"}) {
        EXPECT_TRUE(failed[key].is_null()) << key << ": " << failed.dump();
    }
    EXPECT_EQ(failed["player"], "crashed");
    EXPECT_EQ(after["game"], "Nes tune");
    EXPECT_EQ(after["subsongs"].size(), 2u);
    EXPECT_FALSE(after.contains("player"));
    EXPECT_EQ(scan.errors, "modpeek-scan: " + dir.path() + "/a.nsf: the game music player crashed\n");
}

// A thread hands its worker several files before it waits for the first answer. Where the
// worker fails over one of them, that file has the fault and the files after it, already sent
// to the dead worker, are played by the next one, each answered in turn; an answer not wanted
// is read and thrown away in its turn.
TEST(WorkerTest, FilesHandedAtOnceAreAnsweredInTurnThoughTheWorkerFailsOverOne) {
    WorkerPool pool(testWorker(1));
    ASSERT_TRUE(pool.hello().has_value()) << pool.startFailure();
    struct Case {
        std::string title;
        WorkerFault fault;
    };
    const std::vector<Case> cases = {
        {"One", WorkerFault::None},           {"modpeek-test: abort", WorkerFault::Crashed},
        {"Two", WorkerFault::None},           {"Forgotten", WorkerFault::None},
        {"modpeek-test: sleep", WorkerFault::TimedOut}, {"Three", WorkerFault::None},
        {"modpeek-test: segv", WorkerFault::Crashed},   {"Four", WorkerFault::None},
    };
    std::vector<std::string> files;
    for (const Case& c : cases) files.push_back(testing::impulseTrackerSong(c.title, {0}, 1, {}));
    WorkerLease lease(pool);
    // The bytes in the requests, and the files' descriptors, which go to the worker together.
    for (const bool byDescriptor : {false, true}) {
        TempDir dir;
        std::vector<int> descriptors;
        std::vector<std::uint64_t> numbers;
        for (std::size_t i = 0; i < files.size(); ++i) {
            const int fd = byDescriptor ? ::open(dir.write(std::to_string(i) + ".it", files[i]).c_str(), O_RDONLY) : -1;
            descriptors.push_back(fd);
            numbers.push_back(lease.sendPlay(fd, files[i].size(), fd < 0 ? bytesOf(files[i]) : std::span<const std::uint8_t>(),
                                             PlayerValues::All));
        }
        for (std::size_t i = 0; i < cases.size(); ++i) {
            if (cases[i].title == "Forgotten") {
                lease.forgetPlay(numbers[i]);
                continue;
            }
            PlayAnswer answer;
            EXPECT_EQ(lease.receivePlay(numbers[i], answer), cases[i].fault) << cases[i].title << " " << byDescriptor;
            if (cases[i].fault != WorkerFault::None) continue;
            EXPECT_EQ(answer.outcome, PlayOutcome::Loaded) << cases[i].title;
            EXPECT_EQ(answer.reading.title, cases[i].title);
        }
        for (const int fd : descriptors) {
            if (fd >= 0) ::close(fd);
        }
    }
    // A file handed to a worker that has died since: the answer it gave before it died is read,
    // the file it died over is the one told, and the new file goes to the next worker.
    const std::string before = testing::impulseTrackerSong("Before", {0}, 1, {});
    const std::string crash = testing::impulseTrackerSong("modpeek-test: abort", {0}, 1, {});
    const std::string after = testing::impulseTrackerSong("After", {0}, 1, {});
    const std::uint64_t first = lease.sendPlay(-1, before.size(), bytesOf(before), PlayerValues::All);
    const std::uint64_t second = lease.sendPlay(-1, crash.size(), bytesOf(crash), PlayerValues::All);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const std::uint64_t third = lease.sendPlay(-1, after.size(), bytesOf(after), PlayerValues::All);
    PlayAnswer answer;
    EXPECT_EQ(lease.receivePlay(first, answer), WorkerFault::None);
    EXPECT_EQ(answer.reading.title, "Before");
    EXPECT_EQ(lease.receivePlay(second, answer), WorkerFault::Crashed);
    EXPECT_EQ(lease.receivePlay(third, answer), WorkerFault::None);
    EXPECT_EQ(answer.reading.title, "After");
}

// A worker that hangs over a file stops reading the requests after it: a thread whose requests
// fill the socket meanwhile waits within the time limit too, the file the worker hangs over has
// the fault, and the files after it, in part sent or not, are played by the next worker.
TEST(WorkerTest, AWorkerThatStopsReadingTimesOutThoughTheThreadIsStillSending) {
    WorkerPool pool(testWorker(1));
    ASSERT_TRUE(pool.hello().has_value()) << pool.startFailure();
    const auto padded = [](std::string file) {
        file.resize(kMostInlinedBytes - 64, '\0');
        return file;
    };
    std::vector<std::string> files{testing::impulseTrackerSong("Before", {0}, 1, {}),
                                   testing::impulseTrackerSong("modpeek-test: sleep", {0}, 1, {})};
    // Enough that the socket is full long before the thread has sent them all.
    for (int i = 0; i < 24; ++i) files.push_back(padded(testing::impulseTrackerSong("After", {0}, 1, {})));
    WorkerLease lease(pool);
    const auto begun = std::chrono::steady_clock::now();
    std::vector<std::uint64_t> numbers;
    for (const std::string& file : files) numbers.push_back(lease.sendPlay(-1, file.size(), bytesOf(file), PlayerValues::All));
    for (std::size_t i = 0; i < files.size(); ++i) {
        PlayAnswer answer;
        const WorkerFault fault = lease.receivePlay(numbers[i], answer);
        EXPECT_EQ(fault, i == 1 ? WorkerFault::TimedOut : WorkerFault::None) << i;
        if (i != 1) {
            EXPECT_EQ(answer.reading.title, i == 0 ? "Before" : "After") << i;
        }
    }
    // One limit for the file that hangs, and time to spare for the rest; a thread that waited
    // for the socket without end would not be here at all.
    EXPECT_LT(std::chrono::steady_clock::now() - begun, std::chrono::seconds(5));
}

// A worker that fails while it opens an archive leaves the archive its record and the rest of
// its members one error record that says why; the scan goes on, its status that of the rest.
TEST(WorkerTest, AnArchiveWhoseWorkerFailsHasItsRestToldAndTheScanGoesOn) {
    TempDir dir;
    const std::string song = testing::impulseTrackerSong("Inside", {0}, 1, {});
    dir.write("a.zip", testing::zipOfOne("song.it", song));
    dir.write("b.zip", testing::zipOfOne("modpeek-test: segv", song));
    dir.write("c.it", testing::impulseTrackerSong("After", {0}, 1, {}));
    ScanOptions options;
    options.paths = {dir.path()};
    options.archives = true;
    options.workers.program = MODPEEK_TEST_WORKER;
    std::FILE* output = std::tmpfile();
    std::FILE* errors = std::tmpfile();
    const int status = runScan(options, ::fileno(output), ::fileno(errors));
    const std::vector<std::string> lines = testing::linesOf(contentsOf(output));
    EXPECT_EQ(status, kScanComplete);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(Record::parse(lines[1])["member"], "song.it");
    EXPECT_TRUE(Record::parse(lines[1])["duration_seconds"].is_number()) << lines[1];
    EXPECT_EQ(Record::parse(lines[2])["kind"], "zip-archive") << lines[2];
    const Record rest = Record::parse(lines[3]);
    EXPECT_TRUE(rest["member"].is_null()) << lines[3];
    EXPECT_EQ(rest["error"], "the archive's reader crashed: the rest is not read") << lines[3];
    EXPECT_EQ(Record::parse(lines[4])["title"], "After");
    EXPECT_EQ(contentsOf(errors),
              "modpeek-scan: " + dir.path() + "/b.zip: the archive's reader crashed: the rest is not read\n");
}

// Where the player reads a ProTracker or Fast Tracker module, the tracker is the one it names;
// without the player, the module's own: none, or the stored name.
TEST(WorkerTest, ThePlayerNamesTheTrackerOfAModuleThatNamesNoneOrOnlyAText) {
    TempDir dir;
    const std::string mod = testing::protrackerSong("modpeek-test: names", {0}, 1, {});
    std::string xm = testing::kindFixture("song.xm").bytes;
    xm.replace(17, 20, "modpeek-test: names ");
    dir.write("a.mod", mod);
    dir.write("b.xm", xm);
    const InProcessScan played = scanWithWorker(dir.path(), 10, MODPEEK_TEST_WORKER);
    EXPECT_EQ(played.status, kScanComplete) << played.errors;
    const std::vector<std::string> lines = testing::linesOf(played.output);
    ASSERT_EQ(lines.size(), 2u) << played.output;
    const Record modRecord = Record::parse(lines[0]);
    const Record xmRecord = Record::parse(lines[1]);
    EXPECT_EQ(modRecord["tracker"], "Traits Tracker 1.0") << lines[0];
    EXPECT_EQ(xmRecord["tracker"], "Traits Tracker 1.0") << lines[1];
    // Read without the player, they keep their own.
    EXPECT_TRUE(testing::recordOf(mod)["tracker"].is_null());
    const Record stored = testing::recordOf(xm);
    EXPECT_EQ(stored["tracker"], stored["tracker_name"]);
    EXPECT_EQ(xmRecord["tracker_name"], stored["tracker_name"]);
    EXPECT_TRUE(stored["tracker"].is_string());
}

// What the sandbox lets a worker do once a file has it run code of the file's choosing.
TEST(WorkerTest, TheSandboxRefusesAWorkerFilesProgramsAndSockets) {
    if (!std::string_view(MODPEEK_TEST_EMULATOR).empty()) GTEST_SKIP() << "an emulator has no seccomp";
    WorkerPool pool(testWorker());
    ASSERT_TRUE(pool.hello().has_value()) << pool.startFailure();
    EXPECT_TRUE(pool.hello()->sandboxed);
    TempDir dir;
    const std::string path = dir.write("forbidden.it", testing::impulseTrackerSong("modpeek-test: forbidden", {0}, 1, {}));
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    WorkerLease lease(pool);
    PlayAnswer answer;
    EXPECT_EQ(lease.play(fd, 192, PlayerValues::All, answer), WorkerFault::None);
    ::close(fd);
    EXPECT_EQ(answer.reading.message, "openat refused, execve refused, socket refused");
}

// Each song's selection plays the module to the song's start: a module of a thousand songs
// would cost minutes. The first 64 are timed, the rest named; the record says so, within the
// worker's limit.
TEST(WorkerTest, AModuleOfAThousandSongsIsTimedWithinTheLimit) {
    TempDir dir;
    dir.write("slow.it", testing::slowToPlay(1000, 20));
    // An emulator takes ten times as long over the load alone.
    const double limit = std::string_view(MODPEEK_TEST_EMULATOR).empty() ? kDefaultWorkerSeconds : 60;
    const auto begun = std::chrono::steady_clock::now();
    const InProcessScan scan = scanWithWorker(dir.path(), limit, MODPEEK_WORKER_EXECUTABLE);
    const auto took = std::chrono::steady_clock::now() - begun;
    EXPECT_LT(took, std::chrono::duration<double>(limit));
    ASSERT_EQ(testing::linesOf(scan.output).size(), 1u) << scan.errors;
    const Record record = Record::parse(testing::linesOf(scan.output)[0]);
    ASSERT_TRUE(record["subsongs"].is_array()) << record.dump().substr(0, 400);
    ASSERT_EQ(record["subsongs"].size(), 1000u);
    EXPECT_TRUE(record["subsongs"][0]["duration_seconds"].is_number());
    EXPECT_TRUE(record["subsongs"][999]["duration_seconds"].is_null());
    std::size_t timed = 0;
    for (const Record& song : record["subsongs"]) timed += song["duration_seconds"].is_number() ? 1 : 0;
    EXPECT_LE(timed, kMostTimedSongs);
    EXPECT_EQ(record["player"], std::to_string(timed) + " of 1000 songs timed");
}

// A signal ends the scan within a second while a worker is deep in a module, and no worker
// outlives the scan, not even one of a scan killed outright.
TEST(WorkerTest, ASignalEndsTheScanWhileAWorkerPlaysAndNoWorkerOutlivesIt) {
    TempDir dir;
    dir.write("slow.it", testing::slowToPlay(1000, 200));
    const std::string command = "exec " + testing::shellCommand(testing::scanExecutablePath()) +
                                " --player-timeout=60 " + testing::shellQuoted(dir.path());
    for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGKILL}) {
        const testing::SignalledRun run =
            testing::runSignalled(command, signal, testing::SignalWhen::WorkerHasFile, "/slow.it");
        ASSERT_TRUE(run.held) << signal << ": the scan ended before the signal";
        EXPECT_TRUE(WIFSIGNALED(run.status) && WTERMSIG(run.status) == signal) << signal << ": " << run.status;
        if (signal != SIGKILL) {
            EXPECT_LT(run.afterSignal, std::chrono::seconds(1)) << signal;
        }
        EXPECT_TRUE(testing::waitFor([&] { return testing::processesWith(std::to_string(run.pid)).empty(); }, 10))
            << signal << ": a worker of " << run.pid << " lives on";
    }
}

}  // namespace
}  // namespace modpeek
