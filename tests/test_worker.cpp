// The scan's worker as the suite starts it: the worker itself, but for a file whose first bytes
// hold "modpeek-test: " and a word, for which it does what no worker should do, as a file that
// found a fault in a library could make it: abort, segv, spin, allocate (without end), sleep;
// with forbidden, tries what the sandbox refuses and answers what became of each try; with
// names, answers a reading that names a tracker of its own.
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "workers/service.h"

namespace {

// What a call's failure was: "refused" where it failed with EPERM, else what it did.
std::string outcome(int result) {
    if (result >= 0) return "allowed";
    return errno == EPERM ? "refused" : std::string("failed: ") + std::strerror(errno);
}

std::string forbiddenCalls() {
    std::string said = "openat " + outcome(::openat(AT_FDCWD, "/etc/hostname", O_RDONLY | O_CLOEXEC));
    char* const argv[] = {const_cast<char*>("/bin/true"), nullptr};
    said += ", execve " + outcome(::execve("/bin/true", argv, environ));
    said += ", socket " + outcome(::socket(AF_INET, SOCK_STREAM, 0));
    return said;
}

// Blocks left untouched, as a library's allocation for what a header states: the address space
// runs out at once, while memory that is touched would take the machine's time first.
[[noreturn]] void allocateWithoutEnd() {
    std::vector<std::unique_ptr<char[]>> held;
    for (;;) held.emplace_back(new char[64 * 1024 * 1024]);
}

std::optional<modpeek::PlayAnswer> misbehave(const modpeek::Request&, modpeek::ByteSource& bytes) {
    std::string start(256, '\0');
    const std::optional<std::size_t> read = bytes.readAt(0, reinterpret_cast<std::uint8_t*>(start.data()), start.size());
    start.resize(read.value_or(0));
    const std::size_t at = start.find("modpeek-test: ");
    if (at == std::string::npos) return std::nullopt;
    std::string word;
    for (std::size_t i = at + 14; i < start.size() && start[i] >= 'a' && start[i] <= 'z'; ++i) word += start[i];
    if (word == "abort") std::abort();
    if (word == "segv") ::raise(SIGSEGV);
    if (word == "spin") {
        for (volatile bool going = true; going;) {
        }
    }
    if (word == "allocate") allocateWithoutEnd();
    if (word == "sleep") std::this_thread::sleep_for(std::chrono::hours(1));
    modpeek::PlayAnswer answer;
    answer.outcome = modpeek::PlayOutcome::Loaded;
    if (word == "names") {
        // A player that tells the module's tracker from its traits, whatever the file names.
        answer.reading.tracker = "Traits Tracker 1.0";
        answer.reading.channels = 4;
        answer.reading.seconds = 2;
        answer.reading.songs = {{2.0, ""}};
        return answer;
    }
    if (word != "forbidden") return std::nullopt;
    answer.reading.message = forbiddenCalls();
    return answer;
}

}  // namespace

int main(int argc, char** argv) { modpeek::runWorker(argc, argv, misbehave); }
