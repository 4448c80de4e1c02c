#include "scan/walk/descriptor_limit.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <limits>

namespace modpeek {

// The entries out at once keep their folders open: every descriptor the system allows widens
// the window of batches.
std::uint64_t raiseDescriptorLimit() {
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    if (limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
        ::getrlimit(RLIMIT_NOFILE, &limit);
    }
    return limit.rlim_cur;
}

void reserveDescriptors(std::uint64_t count, int spare) {
    if (count < 2) return;
    const auto highest = static_cast<int>(std::min<std::uint64_t>(count - 1, std::numeric_limits<int>::max()));
    // The lowest free descriptor from `highest` on, which no descriptor of the process can be.
    const int reserved = ::fcntl(spare, F_DUPFD_CLOEXEC, highest);
    if (reserved >= 0) ::close(reserved);
}

}  // namespace modpeek
