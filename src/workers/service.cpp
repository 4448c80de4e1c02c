#include "workers/service.h"

#include <fcntl.h>
#include <iconv.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "workers/archive_members.h"
#include "workers/adlib_music.h"
#include "workers/game_music.h"
#include "workers/sid_tunes.h"
#include "workers/player.h"
#include "workers/sandbox.h"

namespace modpeek {

DescriptorFile::DescriptorFile(int fd, std::uint64_t size) : fd_(fd) {
    if (size == 0 || size > kMostPlayedBytes) return;
    void* const mapped = ::mmap(nullptr, static_cast<std::size_t>(size), PROT_READ, MAP_PRIVATE, fd, 0);
    if (mapped == MAP_FAILED) return;
    mapped_ = mapped;
    size_ = size;
}

DescriptorFile::~DescriptorFile() {
    if (mapped_ != nullptr) ::munmap(mapped_, static_cast<std::size_t>(size_));
    ::close(fd_);
}

std::optional<std::span<const std::uint8_t>> DescriptorFile::inMemory() const {
    if (mapped_ == nullptr) return std::nullopt;
    return std::span(static_cast<const std::uint8_t*>(mapped_), static_cast<std::size_t>(size_));
}

std::optional<std::size_t> DescriptorFile::readAt(std::uint64_t offset, std::uint8_t* into, std::size_t size) {
    if (const std::optional<std::span<const std::uint8_t>> mapped = inMemory()) {
        return MemoryFile(*mapped).readAt(offset, into, size);
    }
    return readFullyAt(fd_, offset, into, size);
}

namespace {

// The bytes of a small file that came in its request.
class HeldFile final : public ByteSource {
public:
    explicit HeldFile(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)), file_(bytes_) {}
    std::optional<std::size_t> readAt(std::uint64_t offset, std::uint8_t* into, std::size_t size) override {
        return file_.readAt(offset, into, size);
    }
    std::optional<std::span<const std::uint8_t>> inMemory() const override { return file_.inMemory(); }

private:
    std::vector<std::uint8_t> bytes_;
    MemoryFile file_;
};

// Reads `size` bytes from the start of `source`; false where they are not all there.
bool readWhole(ByteSource& source, std::uint8_t* into, std::uint64_t size) {
    const std::optional<std::size_t> read = source.readAt(0, into, static_cast<std::size_t>(size));
    return read && *read == size;
}

}  // namespace

PlayAnswer playFile(ByteSource& source, std::uint64_t size, PlayerValues wanted, double secondsForSongs) {
    if (size > kMostPlayedBytes) return {};
    if (const std::optional<std::span<const std::uint8_t>> held = source.inMemory(); held && held->size() == size) {
        const auto probed = static_cast<std::size_t>(std::min<std::uint64_t>(held->size(), playerProbeSize()));
        if (!playerMayLoad(held->first(probed), size)) return {};
        return playModule(*held, wanted, secondsForSongs);
    }
    // The probe's verdict comes before the rest of the file is read.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::min(size, playerProbeSize())));
    if (!readWhole(source, bytes.data(), bytes.size()) || !playerMayLoad(bytes, size)) return {};
    bytes.resize(static_cast<std::size_t>(size));
    if (!readWhole(source, bytes.data(), size)) return {};
    return playModule(bytes, wanted, secondsForSongs);
}

namespace {

// The file's whole bytes: those `source` holds in memory, or else read into `held`; none where
// the file is larger than a worker takes or cannot be read whole.
std::optional<std::span<const std::uint8_t>> wholeBytes(ByteSource& source, std::uint64_t size,
                                                        std::vector<std::uint8_t>& held) {
    if (size > kMostPlayedBytes) return std::nullopt;
    if (const std::optional<std::span<const std::uint8_t>> inMemory = source.inMemory();
        inMemory && inMemory->size() == size) {
        return inMemory;
    }
    held.resize(static_cast<std::size_t>(size));
    if (!readWhole(source, held.data(), size)) return std::nullopt;
    return std::span<const std::uint8_t>(held);
}

}  // namespace

PlayAnswer wholeFileReading(ByteSource& source, std::uint64_t size,
                            PlayAnswer (*reading)(std::span<const std::uint8_t> file)) {
    std::vector<std::uint8_t> held;
    const std::optional<std::span<const std::uint8_t>> bytes = wholeBytes(source, size, held);
    return bytes ? reading(*bytes) : PlayAnswer{};
}

PlayAnswer adlibReading(ByteSource& source, const Request& request) {
    std::vector<std::uint8_t> held;
    const std::optional<std::span<const std::uint8_t>> bytes = wholeBytes(source, request.size, held);
    return bytes ? readAdlibMusic(*bytes, request.fileName, request.secondsAllowed) : PlayAnswer{};
}

ArchiveReading::ArchiveReading() = default;
ArchiveReading::~ArchiveReading() = default;

void ArchiveReading::open(std::unique_ptr<ByteSource> source, std::uint64_t size, const std::string& fileName) {
    members_.reset();
    source_ = std::move(source);
    budget_ = {};
    members_ = std::make_unique<ArchiveMembers>(*source_, size, fileName, budget_);
}

MemberAnswer ArchiveReading::next(const UnpackBudget& budget) {
    MemberAnswer answer;
    budget_ = budget;
    answer.ended = members_ == nullptr || !members_->next(answer.member);
    if (answer.ended) {
        answer.member = {};
        members_.reset();
        source_.reset();
    }
    answer.budget = budget_;
    return answer;
}

namespace {

// The character sets that archives name their members in, loaded while files may still be
// opened: the C library loads their converters from disk at their first use.
void loadLibraries() {
    for (const char* charset : {"CP437", "CP932", "CP866", "CP1252"}) {
        // Kept open, and so loaded, for the worker's life.
        (void)::iconv_open("UTF-8", charset);
    }
}

// Answers of files that took the worker no time, held while the scan's next request is already
// here and sent together, so that the scan's thread is woken once for them all rather than for
// each file. Held only where the scan shares the request count, which tells it which file the
// worker was in should the worker die or hang holding them; sent once none waits, enough are
// held, or the first has waited a while.
class HeldAnswers {
public:
    explicit HeldAnswers(bool mayHold) : mayHold_(mayHold) {}

    void add(std::string_view answer) {
        if (frames_.empty()) first_ = Clock::now();
        frames_ += framed(answer);
        ++count_;
    }
    // False where the scan is gone.
    bool send(bool requestWaits) {
        if (count_ == 0) return true;
        if (mayHold_ && requestWaits && count_ < kMostHeld && frames_.size() < kMostHeldBytes &&
            Clock::now() - first_ < kMostHeldTime) {
            return true;
        }
        const bool sent = sendFramed(kWorkerSocket, frames_);
        frames_.clear();
        count_ = 0;
        return sent;
    }

private:
    using Clock = std::chrono::steady_clock;
    static constexpr int kMostHeld = 32;
    static constexpr std::size_t kMostHeldBytes = 64 * 1024;
    static constexpr auto kMostHeldTime = std::chrono::milliseconds(1);

    bool mayHold_;
    std::string frames_;
    int count_ = 0;
    Clock::time_point first_;
};

[[noreturn]] void endWorker(int status) {
    // Not exit(): nothing of the process is to be torn down, and a sanitizer's leak check at exit
    // would trace the process, which the sandbox refuses.
    ::_exit(status);
}

std::optional<std::string> answerRequest(const Request& request, std::unique_ptr<ByteSource> bytes,
                                         ArchiveReading& archive, const AnswerInstead& instead) {
    try {
        if (request.type == RequestType::NextMember) return encodeMemberAnswer(archive.next(request.budget));
        if (!bytes) return std::nullopt;
        std::optional<PlayAnswer> insteadAnswer;
        if (instead) insteadAnswer = instead(request, *bytes);
        if (request.type == RequestType::OpenArchive) {
            archive.open(std::move(bytes), request.size, request.fileName);
            return std::string();
        }
        if (insteadAnswer) return encodePlayAnswer(*insteadAnswer);
        if (request.player == Player::GameMusic) {
            return encodePlayAnswer(wholeFileReading(*bytes, request.size, readGameMusic));
        }
        if (request.player == Player::SidTunes) {
            return encodePlayAnswer(wholeFileReading(*bytes, request.size, readSidTune));
        }
        if (request.player == Player::AdLib) return encodePlayAnswer(adlibReading(*bytes, request));
        return encodePlayAnswer(playFile(*bytes, request.size, request.wanted, request.secondsAllowed));
    } catch (const std::bad_alloc&) {
        PlayAnswer answer;
        answer.outcome = PlayOutcome::OutOfMemory;
        if (request.type == RequestType::Play) return encodePlayAnswer(answer);
        MemberAnswer failed;
        failed.member.failure = "the archive needs more memory than a worker may take: the rest is not read";
        failed.member.rest = true;
        failed.budget = request.budget;
        return encodeMemberAnswer(failed);
    }
}

}  // namespace

void runWorker(int argc, char** argv, const AnswerInstead& instead) {
    if (argc != 3 || std::strcmp(argv[1], "--serve") != 0) {
        std::fputs("modpeek-worker: modpeek-scan starts this program for itself; it is not run by hand\n", stderr);
        endWorker(2);
    }
    // Dies with the scan, however the scan ends; and at once where it ended before this.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (std::to_string(::getppid()) != argv[2]) endWorker(1);
    WorkerHello hello;
    hello.addressSpaceLimited = limitAddressSpace(kWorkerAddressSpace);
    // The player copies each module's samples into blocks of its own.
    keepLargeBlocks();
    loadLibraries();
#ifdef MODPEEK_EMULATED_WORKER
    // Under an emulator the player's tables take seconds, which the first file's time limit
    // would pay for; natively they take milliseconds, and a scan with nothing to play never
    // builds them.
    preparePlayer();
#endif
    hello.playerVersion = playerVersion();
    hello.gameMusicPlayerVersion = gameMusicPlayerVersion();
    hello.sidPlayerVersion = sidPlayerVersion();
    hello.adlibPlayerVersion = adlibPlayerVersion();
    hello.archiveReaderVersion = archiveReaderVersion();
    // Where the scan shares no page, the descriptor is not there and nothing is mapped.
    RequestCount begun(kWorkerRequestCount);
    ::close(kWorkerRequestCount);
    hello.sandboxed = enterSandbox();
    if (!sendFrame(kWorkerSocket, encodeHello(hello))) endWorker(1);
    // The next request comes at once where the scan's thread has more files: where the scan says
    // there is a core to spare, the worker looks for it a while before it sleeps, and is not
    // woken from another core for each file.
    bool spin = false;
    const auto nextRequest = [&spin] {
        pollfd ready{kWorkerSocket, POLLIN, 0};
        const auto end = std::chrono::steady_clock::now() + std::chrono::microseconds(spin ? 50 : 0);
        while (std::chrono::steady_clock::now() < end) {
            if (::poll(&ready, 1, 0) > 0) return true;
        }
        return ::poll(&ready, 1, -1) > 0 || errno == EINTR;
    };
    ArchiveReading archive;
    // Not blocking: a read that finds nothing yet waits as nextRequest does.
    ::fcntl(kWorkerSocket, F_SETFL, ::fcntl(kWorkerSocket, F_GETFL) | O_NONBLOCK);
    FrameReader frames(true);
    std::vector<std::uint8_t> frame;
    HeldAnswers held(begun.shared());
    for (std::uint32_t requests = 0;;) {
        if (frames.receive(kWorkerSocket, frame, nextRequest) != Received::Frame) endWorker(0);
        begun.begin(++requests);
        std::optional<Request> request = decodeRequest(frame);
        if (!request) endWorker(2);
        spin = request->spin;
        std::unique_ptr<ByteSource> bytes;
        if (request->type != RequestType::NextMember) {
            if (request->inlined) {
                bytes = std::make_unique<HeldFile>(std::move(request->bytes));
            } else if (const int descriptor = frames.takeDescriptor(); descriptor >= 0) {
                bytes = std::make_unique<DescriptorFile>(descriptor, request->size);
            }
        }
        const std::optional<std::string> answer = answerRequest(*request, std::move(bytes), archive, instead);
        if (!answer) endWorker(2);
        if (!answer->empty()) held.add(*answer);
        if (!held.send(frames.holdsFrame())) endWorker(1);
    }
}

}  // namespace modpeek
