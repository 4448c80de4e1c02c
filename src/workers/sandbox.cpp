#include "workers/sandbox.h"

#include <seccomp.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "workers/sanitized.h"

namespace modpeek {
namespace {

// What reading the descriptors held and answering on the socket needs, and what the C and C++
// runtimes call on their own: memory, time, the end of the process. Names a machine does not
// have (mmap2 on a 64-bit one, say) are passed over.
constexpr const char* kAllowed[] = {
    "read",        "readv",          "pread64",       "preadv",       "write",          "writev",
    "recvmsg",     "recvfrom",       "sendmsg",       "sendto",       "close",          "lseek",
    "_llseek",     "fstat",          "fstat64",       "fcntl",        "fcntl64",        "mmap",
    "mmap2",       "munmap",         "mremap",        "mprotect",     "brk",            "madvise",
    "futex",       "futex_time64",   "exit",          "exit_group",   "rt_sigreturn",   "sigreturn",
    "rt_sigprocmask", "rt_sigaction", "sigaltstack",  "getpid",       "gettid",         "clock_gettime",
    "clock_gettime64", "gettimeofday", "clock_nanosleep", "clock_nanosleep_time64", "nanosleep",
    "poll",        "ppoll",          "ppoll_time64",
    "getrandom",   "sched_yield",    "sched_getaffinity", "getrusage", "restart_syscall",
    // A pipe of its own, which reaches nothing outside: the sanitizers test whether memory may be
    // read by writing it into one.
    "pipe",        "pipe2",
};

struct Release {
    void operator()(void* filter) const { seccomp_release(filter); }
};

bool allow(scmp_filter_ctx filter, const char* name) {
    const int call = seccomp_syscall_resolve_name(name);
    return call == __NR_SCMP_ERROR || seccomp_rule_add(filter, SCMP_ACT_ALLOW, call, 0) == 0;
}

}  // namespace

bool limitAddressSpace(std::uint64_t bytes) {
    if (kAddressSanitized) return false;
    const rlimit wanted{static_cast<rlim_t>(bytes), static_cast<rlim_t>(bytes)};
    rlimit now{};
    // An emulator may take the limit and keep it for itself: only a limit read back holds.
    return ::setrlimit(RLIMIT_AS, &wanted) == 0 && ::getrlimit(RLIMIT_AS, &now) == 0 &&
           now.rlim_cur == wanted.rlim_cur;
}

bool enterSandbox() {
#ifdef MODPEEK_EMULATED_WORKER
    // Built to run under an emulator, which would hand the filter to its own machine's kernel.
    return false;
#endif
    // Every other call fails with EPERM rather than ending the worker: a library that asks for
    // something it can do without (a character set's module from disk, say) goes on without it.
    const std::unique_ptr<void, Release> filter(seccomp_init(SCMP_ACT_ERRNO(EPERM)));
    if (!filter) return false;
    for (const char* name : kAllowed) {
        if (!allow(filter.get(), name)) return false;
    }
    // abort() signals the worker itself, and no other process.
    const int self = ::getpid();
    for (const char* name : {"tgkill", "kill"}) {
        const int call = seccomp_syscall_resolve_name(name);
        if (call == __NR_SCMP_ERROR) continue;
        if (seccomp_rule_add(filter.get(), SCMP_ACT_ALLOW, call, 1,
                             SCMP_A0(SCMP_CMP_EQ, static_cast<scmp_datum_t>(self))) != 0) {
            return false;
        }
    }
    return seccomp_attr_set(filter.get(), SCMP_FLTATR_CTL_NNP, 1) == 0 && seccomp_load(filter.get()) == 0;
}

}  // namespace modpeek
