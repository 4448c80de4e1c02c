#include "scan/walk/descriptor_limit.h"

#include <sys/resource.h>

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

}  // namespace modpeek
