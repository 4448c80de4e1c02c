/*
 * Turns a stop signal into a number that the scan polls between records. The handler only stores
 * it, a later signal replacing an earlier one, and the process ends by raising the number last
 * stored.
 */
#include "scan/run/interruption.h"

#include <signal.h>

#include <atomic>
#include <initializer_list>

namespace modpeek {
namespace {

std::atomic<int> caught{0};
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler may only touch a lock-free atomic");

extern "C" void noteSignal(int signal) { caught.store(signal); }

}  // namespace

void catchInterruptions() {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction before {};
        // The null action only queries, so an ignored signal stays ignored.
        if (::sigaction(signal, nullptr, &before) != 0 || before.sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = noteSignal;
        ::sigemptyset(&action.sa_mask);
        // A write into a full pipe goes on once the reader reads, so no record is cut short.
        action.sa_flags = SA_RESTART;
        ::sigaction(signal, &action, nullptr);
    }
}

int interruption() { return caught.load(); }

void endAsInterrupted() {
    const int signal = caught.load();
    if (signal == 0) return;
    struct sigaction action {};
    // With noteSignal still installed, the raise would only store the number again and return.
    action.sa_handler = SIG_DFL;
    ::sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
    ::raise(signal);
}

}  // namespace modpeek
