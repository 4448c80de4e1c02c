#include "scan/player/worker_pool.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "scan/threads/thread_waits.h"
#include "workers/sanitized.h"

extern char** environ;

namespace modpeek {
namespace {

using Clock = std::chrono::steady_clock;

// How long a worker may take to start and say hello, and how often it is started again where
// it did not: nothing that a file does comes into it. Under an emulator each worker is an
// emulator too, and one of the many that a scan's threads start at once now and then never
// says hello at all; started again, it does.
#ifdef MODPEEK_WORKER_LAUNCHER
constexpr auto kStartTime = std::chrono::seconds(30);
constexpr int kStartTries = 4;
#else
constexpr auto kStartTime = std::chrono::seconds(60);
constexpr int kStartTries = 1;
#endif
// Requests go to a worker together, as many as wait to be sent, up to so many bytes a send.
constexpr std::ptrdiff_t kSentTogether = 8;
constexpr std::size_t kMostSentTogetherBytes = 256 * 1024;
// A worker that died before a request came is no fault of the file's; one that dies at each of
// this many sends in a row is.
constexpr int kMostSends = 3;
// How long a wait for an answer looks at the socket before it sleeps.
constexpr auto kSpin = std::chrono::microseconds(50);
// How often a wait for an answer looks whether the scan is to stop.
constexpr auto kStopLook = std::chrono::milliseconds(50);

// The threads that hold a lease counted against the pool's `most`: a thread's further leases,
// for an archive inside an archive or a member to play, never wait for another thread's.
thread_local int countedLeases = 0;

void kill(pid_t pid) {
    ::kill(pid, SIGKILL);
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace

// A worker is killed however it ended: one that closed its socket may not have ended yet.
struct WorkerProcess {
    pid_t pid = -1;
    int socket = -1;
    FrameReader frames{false};
    RequestCount begun;      // where the worker tells how many requests it has begun
    std::uint32_t sent = 0;  // requests sent to it
    ~WorkerProcess() {
        if (socket >= 0) ::close(socket);
        if (pid > 0) kill(pid);
    }
};

std::vector<std::string> builtLauncher() {
#ifdef MODPEEK_WORKER_LAUNCHER
    std::vector<std::string> words;
    std::string_view rest = MODPEEK_WORKER_LAUNCHER;
    for (std::size_t bar; (bar = rest.find('|')) != std::string_view::npos; rest.remove_prefix(bar + 1)) {
        words.emplace_back(rest.substr(0, bar));
    }
    words.emplace_back(rest);
    return words;
#else
    return {};
#endif
}

std::string workerProgramFor(const std::string& scan) {
    const std::size_t slash = scan.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : scan.substr(0, slash);
    for (const std::string& program : {folder + "/modpeek-worker", folder + "/../libexec/modpeek/modpeek-worker"}) {
        if (::access(program.c_str(), X_OK) == 0) return program;
    }
    return {};
}

std::string_view faultText(WorkerFault fault) {
    switch (fault) {
        case WorkerFault::None: return "";
        case WorkerFault::TimedOut: return "timed out";
        case WorkerFault::Crashed: return "crashed";
        case WorkerFault::Garbled: return "gave an answer that could not be read";
        case WorkerFault::NotStarted: return "could not be started";
        case WorkerFault::Stopped: return "stopped";
    }
    return "";
}

// Waits for the socket to hold bytes until the deadline, looking at the scan's stop meanwhile.
// Each file the worker begins in the meantime has the whole limit from when it is seen begun:
// each of the `mostBegun` it was sent once, so that a worker that writes what it likes in its
// count cannot put the deadline off without end.
class AnswerWait {
public:
    AnswerWait(int socket, Clock::time_point deadline, bool (*stopRequested)(), bool spin,
               const RequestCount* begun = nullptr, std::uint32_t mostBegun = 0, Clock::duration limit = {})
        : socket_(socket), deadline_(deadline), stopRequested_(stopRequested), spin_(spin), begun_(begun),
          seen_(begun != nullptr ? begun->begun() : 0), mostBegun_(mostBegun), limit_(limit) {}

    bool operator()() { return until(POLLIN) != 0; }

    // Waits for one of `events`: those that came, or 0 where the wait ended without them.
    short until(short events) {
        // A worker answers most files within tens of microseconds: a thread that slept meanwhile
        // would be woken from another core, which costs more than the wait.
        const Clock::time_point spinEnd = spin_ ? Clock::now() + kSpin : Clock::now();
        for (pollfd ready{socket_, events, 0}; Clock::now() < spinEnd;) {
            if (::poll(&ready, 1, 0) > 0) return ready.revents;
        }
        for (;;) {
            if (stopRequested_ != nullptr && stopRequested_()) return end(WorkerFault::Stopped);
            const Clock::time_point now = Clock::now();
            if (const std::uint32_t begun = begun_ != nullptr ? begun_->begun() : 0; begun > seen_ && begun <= mostBegun_) {
                seen_ = begun;
                deadline_ = std::max(deadline_, now + limit_);
            }
            if (now >= deadline_) return end(WorkerFault::TimedOut);
            const auto wait = std::min<Clock::duration>(deadline_ - now, kStopLook);
            pollfd ready{socket_, events, 0};
            const int count =
                ::poll(&ready, 1, static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(wait).count()));
            if (count > 0) return ready.revents;
            if (count < 0 && errno != EINTR) return end(WorkerFault::Crashed);
        }
    }
    WorkerFault fault() const { return fault_; }

private:
    short end(WorkerFault fault) {
        fault_ = fault;
        return 0;
    }
    int socket_;
    Clock::time_point deadline_;
    bool (*stopRequested_)();
    bool spin_;
    const RequestCount* begun_;
    std::uint32_t seen_;
    std::uint32_t mostBegun_;
    Clock::duration limit_;
    WorkerFault fault_ = WorkerFault::None;
};

namespace {

// Reads one frame within the wait; the fault where none came whole.
WorkerFault readAnswer(WorkerProcess& worker, AnswerWait& wait, std::vector<std::uint8_t>& frame) {
    // Waiting on another process's work, not on the storage: no reason for more threads.
    const WaitOnAnotherWorker elsewhere;
    const Received received = worker.frames.receive(worker.socket, frame, std::ref(wait));
    if (received == Received::Frame) return WorkerFault::None;
    if (received == Received::TooLong) return WorkerFault::Garbled;
    if (received == Received::GaveUp) return wait.fault();
    return WorkerFault::Crashed;
}

// Sends frames within the wait. While the socket is full, the worker's answers are read in, to
// be taken later: a worker that waits to send them would otherwise never read the rest.
WorkerFault sendWithin(WorkerProcess& worker, AnswerWait& wait, std::string_view frames,
                       std::span<const int> descriptors) {
    bool closed = false;
    const auto writable = [&] {
        const WaitOnAnotherWorker elsewhere;
        for (;;) {
            const short ready = wait.until(POLLOUT | POLLIN);
            if ((ready & POLLOUT) != 0) return true;
            if ((ready & POLLIN) == 0 || !worker.frames.readWaiting(worker.socket)) {
                closed = ready != 0;
                return false;
            }
        }
    };
    if (sendFramed(worker.socket, frames, descriptors, writable)) return WorkerFault::None;
    return wait.fault() != WorkerFault::None && !closed ? wait.fault() : WorkerFault::Crashed;
}

}  // namespace

WorkerPool::WorkerPool(WorkerSettings settings) : settings_(std::move(settings)) {
    settings_.most = std::max(settings_.most, 1);
    // A thread and its worker take turns: while one works the other waits. Where both of every
    // pair have a core, the one waiting looks for the other's answer a while before it sleeps;
    // where they share cores, that look would only take a core from the other.
    spin_ = 2 * settings_.most <= availableCores();
    spawner_ = std::thread([this] { spawnLoop(); });
}

WorkerPool::~WorkerPool() {
    {
        const std::lock_guard lock(lock_);
        idle_.clear();
    }
    {
        const std::lock_guard lock(spawning_);
        ending_ = true;
    }
    spawnAsked_.notify_all();
    spawner_.join();
    for (Started& started : spawned_) {
        ::close(started.socket);
        if (started.pid > 0) kill(started.pid);
    }
}

void WorkerPool::spawnLoop() {
    std::unique_lock lock(spawning_);
    for (;;) {
        spawnAsked_.wait(lock, [this] { return ending_ || spawnRequests_ > 0; });
        if (ending_) return;
        --spawnRequests_;
        lock.unlock();
        Started started = spawn();
        lock.lock();
        spawned_.push_back(std::move(started));
        spawnDone_.notify_all();
    }
}

WorkerPool::Started WorkerPool::start() {
    // A worker's start is no wait on the storage.
    const WaitOnAnotherWorker elsewhere;
    std::unique_lock lock(spawning_);
    ++spawnRequests_;
    spawnAsked_.notify_one();
    spawnDone_.wait(lock, [this] { return !spawned_.empty(); });
    Started started = std::move(spawned_.front());
    spawned_.pop_front();
    return started;
}

WorkerPool::Started WorkerPool::spawn() {
    Started started;
    if (settings_.program.empty()) {
        started.failure = "modpeek-worker is neither beside the program nor in its prefix's libexec/modpeek";
        return started;
    }
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        started.failure = std::strerror(errno);
        return started;
    }
    std::vector<std::string> words = settings_.launcher;
    words.insert(words.end(), {settings_.program, "--serve", std::to_string(::getpid())});
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    // The worker holds its socket and nothing else of the scan's: not the records' output, not
    // the path list on standard input; nor, but where a sanitizer reports there, the terminal.
    // Its standard descriptors are there, opened only for reading, so that no file it opens takes
    // their numbers and a write to them goes nowhere.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], kWorkerSocket);
    // Without the page, the worker answers each file at once.
    const int count = RequestCount::makeFile();
    if (count >= 0) posix_spawn_file_actions_adddup2(&actions, count, kWorkerRequestCount);
    for (int standard = 0; standard <= (kAddressSanitized ? 1 : 2); ++standard) {
        posix_spawn_file_actions_addopen(&actions, standard, "/dev/null", O_RDONLY, 0);
    }
    posix_spawn_file_actions_addclosefrom_np(&actions, count >= 0 ? kWorkerRequestCount + 1 : kWorkerRequestCount);
    pid_t pid = -1;
    // The launcher, an emulator named by the build, is looked up on the PATH; the program never.
    const int error = settings_.launcher.empty()
                          ? ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ)
                          : ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    if (count >= 0) {
        started.begun = RequestCount(count);
        ::close(count);
    }
    if (error != 0) {
        ::close(ends[0]);
        started.failure = settings_.program + ": " + std::strerror(error);
        return started;
    }
    // The scan's end reads without blocking: a wait for an answer is the wait's own.
    ::fcntl(ends[0], F_SETFL, ::fcntl(ends[0], F_GETFL) | O_NONBLOCK);
    started.pid = pid;
    started.socket = ends[0];
    return started;
}

std::unique_ptr<WorkerProcess> WorkerPool::takeIdle(bool& counted) {
    std::unique_lock lock(lock_);
    if (countedLeases == 0) {
        if (working_ >= settings_.most) {
            const WaitOnAnotherWorker waiting;
            changed_.wait(lock, [this] { return working_ < settings_.most; });
        }
        ++working_;
        ++countedLeases;
        counted = true;
    }
    if (idle_.empty()) return nullptr;
    std::unique_ptr<WorkerProcess> worker = std::move(idle_.back());
    idle_.pop_back();
    return worker;
}

void WorkerPool::giveBack(std::unique_ptr<WorkerProcess> worker, bool counted) {
    {
        const std::lock_guard lock(lock_);
        if (worker) idle_.push_back(std::move(worker));
    }
    release(counted);
}

void WorkerPool::release(bool counted) {
    if (!counted) return;
    {
        const std::lock_guard lock(lock_);
        --working_;
        --countedLeases;
    }
    changed_.notify_one();
}

const std::optional<WorkerHello>& WorkerPool::hello() {
    {
        const std::lock_guard lock(lock_);
        if (helloAsked_) return hello_;
        helloAsked_ = true;
    }
    // A worker says hello as it starts.
    WorkerLease lease(*this);
    lease.ensureWorker();
    return hello_;
}

WorkerLease::WorkerLease(WorkerPool& pool) : pool_(pool) {}

WorkerLease::~WorkerLease() {
    // A worker whose answer was not read would answer the next thread with it.
    if (awaiting_ || unanswered() != nullptr) fault(WorkerFault::Stopped);
    pool_.giveBack(std::move(worker_), counted_);
}

WorkerFault WorkerLease::fault(WorkerFault why) {
    worker_.reset();
    return why;
}

WorkerFault WorkerLease::ensureWorker() {
    if (worker_) return WorkerFault::None;
    const WorkerSettings& settings = pool_.settings_;
    worker_ = pool_.takeIdle(counted_);
    if (worker_) return WorkerFault::None;
    WorkerFault fault = WorkerFault::None;
    std::optional<WorkerHello> hello;
    for (int tries = 0; !hello && tries < kStartTries && fault != WorkerFault::Stopped; ++tries) {
        WorkerPool::Started started = pool_.start();
        if (started.pid < 0) {
            const std::lock_guard lock(pool_.lock_);
            if (pool_.startFailure_.empty()) pool_.startFailure_ = started.failure;
            return WorkerFault::NotStarted;
        }
        worker_ = std::make_unique<WorkerProcess>();
        worker_->pid = started.pid;
        worker_->socket = started.socket;
        worker_->begun = std::move(started.begun);
        AnswerWait wait(worker_->socket, Clock::now() + kStartTime, settings.stopRequested, false);
        std::vector<std::uint8_t> frame;
        fault = readAnswer(*worker_, wait, frame);
        hello = fault == WorkerFault::None ? decodeHello(frame) : std::nullopt;
        if (!hello) worker_.reset();
    }
    if (!hello) {
        worker_.reset();
        const std::lock_guard lock(pool_.lock_);
        if (pool_.startFailure_.empty()) {
            const WorkerFault why = fault == WorkerFault::None ? WorkerFault::Garbled : fault;
            pool_.startFailure_ = settings.program + ": it did not say hello (" + std::string(faultText(why)) + ")";
        }
        return WorkerFault::NotStarted;
    }
    const std::lock_guard lock(pool_.lock_);
    if (!pool_.hello_) pool_.hello_ = hello;
    return WorkerFault::None;
}

WorkerFault WorkerLease::send(Request request, int descriptor) {
    request.spin = pool_.spin_;
    if (const WorkerFault sent = sendRequest(request, descriptor); sent != WorkerFault::None) return sent;
    asked_ = Clock::now();
    awaiting_ = true;
    return WorkerFault::None;
}

WorkerFault WorkerLease::sendRequest(const Request& request, int descriptor) {
    if (const WorkerFault started = ensureWorker(); started != WorkerFault::None) return started;
    const WorkerFault sent = sendFrames(framed(encodeRequest(request)), descriptorsOf(descriptor), 1);
    return sent == WorkerFault::None ? sent : fault(sent);
}

WorkerFault WorkerLease::sendFrames(std::string_view frames, std::span<const int> descriptors, std::uint32_t count) {
    AnswerWait wait = waitFor(Clock::now(), worker_->sent + count);
    const WorkerFault sent = sendWithin(*worker_, wait, frames, descriptors);
    if (sent == WorkerFault::None) worker_->sent += count;
    return sent;
}

AnswerWait WorkerLease::waitFor(Clock::time_point begun, std::uint32_t mostBegun) const {
    const WorkerSettings& settings = pool_.settings_;
    const auto limit = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(settings.seconds));
    return AnswerWait(worker_->socket, begun + limit, settings.stopRequested, pool_.spin_, &worker_->begun, mostBegun,
                      limit);
}

WorkerFault WorkerLease::receive(std::vector<std::uint8_t>& answer) {
    if (!awaiting_ || !worker_) return WorkerFault::Crashed;
    awaiting_ = false;
    const WorkerFault got = answerWithin(asked_, answer);
    return got == WorkerFault::None ? got : fault(got);
}

WorkerFault WorkerLease::answerWithin(Clock::time_point begun, std::vector<std::uint8_t>& frame) {
    AnswerWait wait = waitFor(begun, worker_->sent);
    return readAnswer(*worker_, wait, frame);
}

WorkerFault WorkerLease::call(const Request& request, std::vector<std::uint8_t>& answer) {
    if (const WorkerFault sent = send(request, -1); sent != WorkerFault::None) return sent;
    return receive(answer);
}

WorkerFault WorkerLease::play(int descriptor, std::uint64_t size, PlayerValues wanted, PlayAnswer& answer) {
    return receivePlay(sendPlay(descriptor, size, {}, wanted), answer);
}

std::uint64_t WorkerLease::sendPlay(int descriptor, std::uint64_t size, std::span<const std::uint8_t> bytes,
                                    PlayerValues wanted, Player player, std::string_view fileName) {
    Request request;
    request.type = RequestType::Play;
    request.size = size;
    request.inlined = descriptor < 0;
    request.bytes.assign(bytes.begin(), bytes.end());
    request.wanted = wanted;
    request.player = player;
    request.fileName = fileName;
    // The songs are timed within half the limit, so that the rest of the reading fits the other.
    request.secondsAllowed = pool_.settings_.seconds / 2;
    request.spin = pool_.spin_;
    const std::uint64_t number = nextPlay_++;
    plays_.push_back(AskedPlay{number, framed(encodeRequest(request)), descriptor, Clock::now()});
    // Sent together once the thread waits for an answer, or once enough wait to be sent.
    const auto unsent = std::count_if(plays_.begin(), plays_.end(), [](const AskedPlay& play) { return !play.sent; });
    if (unsent >= kSentTogether) sendUnsent();
    return number;
}

WorkerFault WorkerLease::receivePlay(std::uint64_t number, PlayAnswer& answer) {
    const auto asked = std::find_if(plays_.begin(), plays_.end(),
                                    [number](const AskedPlay& play) { return play.number == number; });
    if (asked == plays_.end()) return WorkerFault::Crashed;
    while (!asked->answer && asked->fault == WorkerFault::None) {
        AskedPlay& next = *unanswered();
        if (next.sent) {
            awaitPlay(next);
            continue;
        }
        // Every request the worker was sent is answered: one that is gone has nothing left to
        // tell, and the rest go to a new one.
        if (workerGone_) forgetWorker(WorkerFault::None);
        sendUnsent();
    }
    const WorkerFault fault = asked->fault;
    if (asked->answer) answer = std::move(*asked->answer);
    asked->forgotten = true;
    dropSettledPlays();
    return fault;
}

void WorkerLease::forgetPlay(std::uint64_t number) {
    for (AskedPlay& play : plays_) {
        if (play.number != number) continue;
        play.forgotten = true;
        // Its descriptor may be closed, its number another file's: it is sent to no worker.
        if (!play.sent && !play.answer && play.fault == WorkerFault::None) play.fault = WorkerFault::Stopped;
    }
    dropSettledPlays();
}

WorkerLease::AskedPlay* WorkerLease::unanswered() {
    for (AskedPlay& play : plays_) {
        if (!play.answer && play.fault == WorkerFault::None) return &play;
    }
    return nullptr;
}

void WorkerLease::sendUnsent() {
    // A worker that died before a request came is no fault of the file's; one that dies at each
    // of kMostSends in a row is.
    for (AskedPlay& play : plays_) {
        if (workerGone_) return;
        if (play.sent || play.answer || play.fault != WorkerFault::None) continue;
        if (play.forgotten) {
            play.fault = WorkerFault::Stopped;
        } else if (play.sends >= kMostSends) {
            play.fault = WorkerFault::Crashed;
        } else if (const WorkerFault started = ensureWorker(); started != WorkerFault::None) {
            play.fault = started;
        } else if (const WorkerFault sent = sendFrom(play); sent == WorkerFault::Crashed) {
            ++play.sends;
            workerGone_ = true;
        } else if (sent != WorkerFault::None) {
            // The worker took no more of it for the whole limit: it hangs over a file before.
            lose(sent, nullptr);
            return;
        }
    }
}

WorkerFault WorkerLease::sendFrom(AskedPlay& first) {
    // The requests after it, in order, with their descriptors, which go with the send's first byte.
    std::vector<AskedPlay*> together{&first};
    std::string frames = first.frame;
    std::vector<int> descriptors;
    if (first.descriptor >= 0) descriptors.push_back(first.descriptor);
    auto play = std::find_if(plays_.begin(), plays_.end(), [&](const AskedPlay& p) { return &p == &first; });
    for (++play; play != plays_.end() && frames.size() < kMostSentTogetherBytes; ++play) {
        if (play->answer || play->fault != WorkerFault::None) continue;
        if (play->sent || play->forgotten || play->sends >= kMostSends) break;
        if (play->descriptor >= 0 && descriptors.size() == kMostDescriptorsASend) break;
        together.push_back(&*play);
        frames += play->frame;
        if (play->descriptor >= 0) descriptors.push_back(play->descriptor);
    }
    // Numbered before they go: a worker may begin one of them though the send does not end.
    for (std::uint32_t i = 0; i < together.size(); ++i) together[i]->ordinal = worker_->sent + 1 + i;
    const WorkerFault sent = sendFrames(frames, descriptors, static_cast<std::uint32_t>(together.size()));
    if (sent != WorkerFault::None) return sent;
    const Clock::time_point now = Clock::now();
    for (AskedPlay* play : together) {
        play->sent = true;
        play->begun = now;
    }
    return WorkerFault::None;
}

void WorkerLease::awaitPlay(AskedPlay& asked) {
    std::vector<std::uint8_t> frame;
    WorkerFault got = answerWithin(asked.begun, frame);
    if (got == WorkerFault::None) {
        asked.answer = decodePlayAnswer(frame);
        if (!asked.answer) got = WorkerFault::Garbled;
    }
    if (got == WorkerFault::None) {
        // The worker begins the next request as it sends this answer.
        if (AskedPlay* next = unanswered(); next != nullptr && next->sent) {
            next->begun = std::max(next->begun, Clock::now());
        }
        return;
    }
    lose(got, &asked);
    sendUnsent();
}

void WorkerLease::lose(WorkerFault got, AskedPlay* awaited) {
    // The worker may have held the answers of files before the one it was in, which it began
    // last: that file has the fault; the rest, answered or not, go to the next worker. A worker
    // whose count names no file of those sent failed over the one awaited.
    AskedPlay* failed = awaited;
    if (const std::uint32_t begun = worker_->begun.begun();
        begun != 0 && (got == WorkerFault::Crashed || got == WorkerFault::TimedOut)) {
        const auto inWork = std::find_if(plays_.begin(), plays_.end(), [begun](const AskedPlay& play) {
            return !play.answer && play.fault == WorkerFault::None && play.ordinal == begun;
        });
        if (inWork != plays_.end()) failed = &*inWork;
    }
    if (failed == nullptr) failed = unanswered();
    if (failed != nullptr) failed->fault = got;
    forgetWorker(got);
}

void WorkerLease::forgetWorker(WorkerFault got) {
    worker_.reset();
    workerGone_ = false;
    for (AskedPlay& play : plays_) {
        if (!play.answer && play.fault == WorkerFault::None) {
            play.sent = false;
            play.ordinal = 0;
            if (got == WorkerFault::Stopped) play.fault = WorkerFault::Stopped;
        }
    }
}

void WorkerLease::dropSettledPlays() {
    while (!plays_.empty() && plays_.front().forgotten &&
           (plays_.front().answer || plays_.front().fault != WorkerFault::None)) {
        plays_.pop_front();
    }
    // Given back between files, so that a thread that reads other kinds meanwhile does not keep
    // a worker from the threads that play.
    if (plays_.empty()) {
        pool_.giveBack(std::move(worker_), counted_);
        counted_ = false;
    }
}

WorkerFault WorkerLease::openArchive(int descriptor, std::uint64_t size, std::string_view fileName) {
    Request request;
    request.type = RequestType::OpenArchive;
    request.size = size;
    request.fileName = std::string(fileName);
    // Nothing comes back: the first member's request follows.
    return sendRequest(request, descriptor);
}

WorkerFault WorkerLease::nextMember(const UnpackBudget& budget, MemberAnswer& answer) {
    Request request;
    request.type = RequestType::NextMember;
    request.budget = budget;
    std::vector<std::uint8_t> frame;
    if (const WorkerFault got = call(request, frame); got != WorkerFault::None) return got;
    std::optional<MemberAnswer> decoded = decodeMemberAnswer(frame);
    if (!decoded) return fault(WorkerFault::Garbled);
    answer = std::move(*decoded);
    return WorkerFault::None;
}

}  // namespace modpeek
