// The scan's workers: processes of their own that hold the module player and the archive reader,
// which never run in the scan itself. A thread of the scan takes a worker for a file, hands it
// the file's descriptor and waits for its answer within the time limit; a worker that crashes,
// runs past the limit or answers what cannot be read is killed, and the next file gets a new
// one. Workers are started as threads first need them and reused for many files; no more work at
// once than the machine has cores, so that a scan that grows its threads for slow storage does
// not grow its workers too.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "workers/wire.h"

namespace modpeek {

// The longest a worker may take over one file, or over one member of an archive, by default: no
// module or archive of the corpora the scan was tried on takes a second.
constexpr double kDefaultWorkerSeconds = 10;

// What starts a worker built for another machine: the emulator that the build runs its programs
// under; nothing natively.
std::vector<std::string> builtLauncher();

// The worker's program for the scan's own program at `scan`: beside it in a build tree, or in the
// package's folder of the prefix's libexec where the scan is installed. Empty where neither is.
std::string workerProgramFor(const std::string& scan);

struct WorkerSettings {
    std::string program;                // the worker's program, by its whole path
    std::vector<std::string> launcher = builtLauncher();  // what runs it on a machine of another kind
    double seconds = kDefaultWorkerSeconds;
    int most = 1;                       // the workers a scan's threads have at once, nested archives aside
    bool (*stopRequested)() = nullptr;  // asked while an answer is awaited: once it says so, none is
};

// Why a worker gave no answer.
enum class WorkerFault { None, TimedOut, Crashed, Garbled, NotStarted, Stopped };

// The record's words for it: "timed out", "crashed".
std::string_view faultText(WorkerFault fault);

class WorkerPool;
// A worker's process and its end of the socket: killed with this.
struct WorkerProcess;
class AnswerWait;

// A worker held by one thread of the scan, for one file or one archive's members.
class WorkerLease {
public:
    explicit WorkerLease(WorkerPool& pool);
    ~WorkerLease();
    WorkerLease(const WorkerLease&) = delete;
    WorkerLease& operator=(const WorkerLease&) = delete;

    // The player's answer for the file behind `descriptor`, of `size` bytes.
    WorkerFault play(int descriptor, std::uint64_t size, PlayerValues wanted, PlayAnswer& answer);
    // The same in steps, so that the thread reads its files itself while the worker plays them:
    // the request for a file (with `bytes` where `descriptor` is -1), as many as the thread has
    // files begun, and each one's answer later by the number this gives it. The worker answers
    // them in turn, each within the time limit from the answer before; the descriptor stays
    // open until the request is answered or forgotten. Where a worker fails, the file it was
    // playing has the fault, and the files after it go to a new worker.
    std::uint64_t sendPlay(int descriptor, std::uint64_t size, std::span<const std::uint8_t> bytes,
                           PlayerValues wanted, Player player = Player::Modules, std::string_view fileName = {});
    WorkerFault receivePlay(std::uint64_t number, PlayAnswer& answer);
    // Request `number`'s answer is not wanted: it is read and thrown away in its turn.
    void forgetPlay(std::uint64_t number);
    // The files handed over whose answers are still to be taken.
    std::size_t playsOut() const { return plays_.size(); }
    // Opens the archive behind `descriptor`; its members come from nextMember.
    WorkerFault openArchive(int descriptor, std::uint64_t size, std::string_view fileName);
    WorkerFault nextMember(const UnpackBudget& budget, MemberAnswer& answer);

private:
    friend class WorkerPool;
    // A worker, started where none is idle.
    WorkerFault ensureWorker();
    // Sends a request, and reads its answer's frame; on any fault the worker is gone.
    WorkerFault send(Request request, int descriptor);
    // Sends a request to the worker there is, or to a new one; on any fault the worker is gone.
    WorkerFault sendRequest(const Request& request, int descriptor);
    WorkerFault receive(std::vector<std::uint8_t>& answer);
    // The worker's next answer, within the time limit from `begun`; the worker is kept.
    WorkerFault answerWithin(std::chrono::steady_clock::time_point begun, std::vector<std::uint8_t>& frame);
    WorkerFault call(const Request& request, std::vector<std::uint8_t>& answer);
    WorkerFault fault(WorkerFault why);
    // Sends `count` requests, framed, within the time limit; the worker is kept.
    WorkerFault sendFrames(std::string_view frames, std::span<const int> descriptors, std::uint32_t count);
    // A wait within the time limit from `begun`, or from the worker's next file of the
    // `mostBegun` it was sent.
    AnswerWait waitFor(std::chrono::steady_clock::time_point begun, std::uint32_t mostBegun) const;

    // A play request out: sent to the worker, or to be sent to the next where it was lost.
    struct AskedPlay {
        std::uint64_t number;
        std::string frame;  // the request as sent, framed
        int descriptor;
        std::chrono::steady_clock::time_point begun;  // the worker began it no earlier
        std::optional<PlayAnswer> answer = {};
        WorkerFault fault = WorkerFault::None;  // no answer comes
        bool forgotten = false;
        bool sent = false;  // to the worker there is now
        int sends = 0;      // that found the worker gone
        std::uint32_t ordinal = 0;  // the worker's count of requests once it begins this one
    };
    // The first request still to be answered, if any.
    AskedPlay* unanswered();
    // Sends the requests from the first unanswered one on that the worker there is now has not
    // been sent, in order, until a send finds the worker gone.
    void sendUnsent();
    // Sends `first` and the requests after it that may go with it; they are then sent.
    WorkerFault sendFrom(AskedPlay& first);
    // The worker failed: the file it was in has the fault (where its count names none, the one
    // `awaited`), and the rest are sent to the next.
    void lose(WorkerFault got, AskedPlay* awaited);
    // The worker is gone: the requests still to be answered are sent to the next, or where the
    // scan stops, to none.
    void forgetWorker(WorkerFault got);
    // Reads the answer to the request being played, or gives it the fault and hands the rest
    // to a new worker.
    void awaitPlay(AskedPlay& asked);
    // Drops answered or failed requests that are not wanted, and gives the worker back once
    // nothing is out.
    void dropSettledPlays();

    WorkerPool& pool_;
    std::unique_ptr<WorkerProcess> worker_;
    bool counted_ = false;  // this lease counts against the pool's `most`
    bool awaiting_ = false;  // an archive request's answer is still to be read
    std::chrono::steady_clock::time_point asked_;
    std::deque<AskedPlay> plays_;  // in the order made
    std::uint64_t nextPlay_ = 0;
    // A send found the worker gone: it takes no more, but the answers it sent before it ended
    // are still read, so that the file it ended over is the one told.
    bool workerGone_ = false;
};

class WorkerPool {
public:
    explicit WorkerPool(WorkerSettings settings);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // A worker's hello, the first worker started for it where none has been: none where no
    // worker could be started, and `startFailure` tells why.
    const std::optional<WorkerHello>& hello();
    const std::string& startFailure() const { return startFailure_; }
    const WorkerSettings& settings() const { return settings_; }

private:
    friend class WorkerLease;
    struct Started {
        pid_t pid = -1;
        int socket = -1;
        RequestCount begun;
        std::string failure;
    };
    // Starts a worker on the pool's own thread, which outlives every worker it starts: a worker
    // dies with the thread that started it, and the scan's threads end one by one.
    Started start();
    void spawnLoop();
    Started spawn();

    std::unique_ptr<WorkerProcess> takeIdle(bool& counted);
    void giveBack(std::unique_ptr<WorkerProcess> worker, bool counted);
    void release(bool counted);

    WorkerSettings settings_;
    mutable std::mutex lock_;
    std::condition_variable changed_;
    std::vector<std::unique_ptr<WorkerProcess>> idle_;
    int working_ = 0;  // leases that count against `most`
    bool spin_ = false;  // a wait for an answer, or a worker's for a request, looks a while first
    std::optional<WorkerHello> hello_;
    bool helloAsked_ = false;
    std::string startFailure_;
    // The starting thread's requests and answers.
    std::mutex spawning_;
    std::condition_variable spawnAsked_;
    std::condition_variable spawnDone_;
    int spawnRequests_ = 0;
    std::deque<Started> spawned_;
    bool ending_ = false;
    std::thread spawner_;
};

}  // namespace modpeek
