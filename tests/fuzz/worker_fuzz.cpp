// Drives a worker's readings with a file of the fuzzer's choosing: the module player's answer
// and an archive's members in this process, the game music emulator's and the SID player's in a
// child, each sent as the worker sends it and read back as the scan
// reads it, and each member's record made as the scan makes it; then reads the bytes themselves
// as a worker's answer of every kind, and as the frames that come off a worker's socket, as the
// scan must read whatever a worker that a file took over says. A reading that does not come
// back whole as it was sent aborts.
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>

#include "formats/held_bytes.h"
#include "scan/examine/record.h"
#include "terminal_safety.h"
#include "workers/adlib_music.h"
#include "workers/game_music.h"
#include "workers/sid_tunes.h"
#include "workers/player.h"
#include "workers/service.h"
#include "workers/wire.h"

namespace {

void check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "worker reading: %s\n", what);
    std::abort();
}

std::span<const std::uint8_t> bytesOf(const std::string& message) {
    return {reinterpret_cast<const std::uint8_t*>(message.data()), message.size()};
}

// The songs are timed within a second, as a worker's are within half its limit.
constexpr double kSecondsForSongs = 1;

void playBack(std::span<const std::uint8_t> file) {
    modpeek::MemoryFile source(file);
    const modpeek::PlayAnswer answer =
        modpeek::playFile(source, file.size(), modpeek::PlayerValues::All, kSecondsForSongs);
    const std::string sent = modpeek::encodePlayAnswer(answer);
    const std::optional<modpeek::PlayAnswer> read = modpeek::decodePlayAnswer(bytesOf(sent));
    check(read && read->outcome == answer.outcome && modpeek::encodePlayAnswer(*read) == sent, "a play answer");
}

// The game music emulator's, the SID player's and the AdLib player's answers, each made in a
// child process as a worker makes it: Debian builds the emulator with its assertions, and an
// input that fails one ends that process, as it ends a worker, whose file the scan then records
// as the worker's failure. The answer that comes back is read as the scan reads a worker's. Only
// a file that begins with one of the library's signatures (the seeds of its kinds begin with
// each) costs the child.
void answerBackFromChild(std::span<const std::uint8_t> file,
                         modpeek::PlayAnswer (*reading)(std::span<const std::uint8_t> file)) {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return;
    const pid_t child = ::fork();
    if (child == 0) {
        // A library's assertion ends the child as it ends a worker, not as a finding.
        for (const int fault : {SIGABRT, SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGALRM}) std::signal(fault, SIG_DFL);
        // A library that loops for ever is ended as a worker past its time limit is.
        ::alarm(1);
        ::close(ends[0]);
        modpeek::MemoryFile source(file);
        const std::string sent = modpeek::encodePlayAnswer(modpeek::wholeFileReading(source, file.size(), reading));
        const bool written = modpeek::sendFrame(ends[1], sent);
        ::_exit(written ? 0 : 1);
    }
    ::close(ends[1]);
    std::string frame;
    char block[4096];
    for (ssize_t count; (count = ::read(ends[0], block, sizeof block)) != 0;) {
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) break;
        frame.append(block, static_cast<std::size_t>(count));
    }
    ::close(ends[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return;  // the worker's failure
    check(frame.size() >= modpeek::kFrameHeaderSize, "an answer's frame");
    const std::optional<modpeek::PlayAnswer> read =
        modpeek::decodePlayAnswer(bytesOf(frame.substr(modpeek::kFrameHeaderSize)));
    check(read && modpeek::framed(modpeek::encodePlayAnswer(*read)) == frame, "a player's answer");
}

bool startsWith(std::span<const std::uint8_t> file, std::string_view signature) {
    return modpeek::HeldBytes(file, file.size()).startsWith(0, signature);
}

// The AdLib player goes by the name's extension first: the name of the kind a signature names.
const char* adlibNameOf(std::span<const std::uint8_t> file) {
    for (const auto& [signature, name] : {std::pair{"RAD by REALiTY!!", "song.rad"}, {"JCH\x26\x02\x66", "song.d00"},
                                          {"_A2module_", "song.a2m"}, {"DBRAWOPL", "song.dro"}, {"CTMF", "song.cmf"}}) {
        if (startsWith(file, signature)) return name;
    }
    return nullptr;
}

modpeek::PlayAnswer readAsAdlibMusic(std::span<const std::uint8_t> file) {
    return modpeek::readAdlibMusic(file, adlibNameOf(file), kSecondsForSongs);
}

void otherPlayersBack(std::span<const std::uint8_t> file) {
    if (modpeek::emulatorKnows(file)) answerBackFromChild(file, modpeek::readGameMusic);
    if (startsWith(file, "PSID") || startsWith(file, "RSID")) answerBackFromChild(file, modpeek::readSidTune);
    if (adlibNameOf(file) != nullptr) answerBackFromChild(file, readAsAdlibMusic);
}

void membersBack(std::span<const std::uint8_t> file) {
    modpeek::ArchiveReading archive;
    archive.open(std::make_unique<modpeek::MemoryFile>(file), file.size(), "fuzz.tar.gz");
    modpeek::UnpackBudget budget;
    for (;;) {
        const modpeek::MemberAnswer answer = archive.next(budget);
        const std::string sent = modpeek::encodeMemberAnswer(answer);
        const std::optional<modpeek::MemberAnswer> read = modpeek::decodeMemberAnswer(bytesOf(sent));
        check(read && modpeek::encodeMemberAnswer(*read) == sent, "a member answer");
        if (answer.ended) return;
        budget = answer.budget;
        const std::vector<std::uint8_t>& bytes = read->member.bytes;
        modpeek::MemoryFile member(bytes);
        const std::string line = modpeek::fileRecordLine(
            "fuzz", std::span(bytes.data(), std::min<std::size_t>(bytes.size(), 1084)), bytes.size(), &member);
        check(modpeek::testing::plainOutputFault(line).empty(), "a member's record");
    }
}

// The bytes as they come off a socket, cut into frames: none reaches past what was sent.
void framesOf(std::span<const std::uint8_t> bytes) {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, ends) != 0) return;
    const ssize_t sent = ::send(ends[1], bytes.data(), std::min<std::size_t>(bytes.size(), 64 * 1024), MSG_NOSIGNAL);
    ::close(ends[1]);
    modpeek::FrameReader frames(false);
    std::vector<std::uint8_t> frame;
    std::size_t taken = 0;
    while (frames.receive(ends[0], frame, [] { return false; }) == modpeek::Received::Frame) {
        taken += modpeek::kFrameHeaderSize + frame.size();
    }
    ::close(ends[0]);
    check(taken <= static_cast<std::size_t>(std::max<ssize_t>(sent, 0)), "frames past the bytes sent");
}

}  // namespace

// The tables that every load shares are built before the first input, as the worker's first
// file builds them: built by that input instead, they would stay after it, and libFuzzer,
// finding more allocations than frees, would run it a second time to look for a leak.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    modpeek::preparePlayer();
    return 0;
}

// Input: as scan_fuzz's, one byte n, then n bytes of a name, which is passed over, then the file.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t nameLength = std::min<std::size_t>(data[0], size - 1);
    const std::span<const std::uint8_t> file(data + 1 + nameLength, size - 1 - nameLength);
    playBack(file);
    otherPlayersBack(file);
    membersBack(file);
    // Whatever a worker says is read, or refused, without harm.
    (void)modpeek::decodeHello(file);
    (void)modpeek::decodeRequest(file);
    (void)modpeek::decodePlayAnswer(file);
    (void)modpeek::decodeMemberAnswer(file);
    framesOf(file);
    return 0;
}
