// The descriptors a scan may keep open.
#pragma once

#include <cstdint>

namespace modpeek {

// Raises the soft limit of open descriptors to the hard one, where it is lower, and returns
// the limit now in force.
std::uint64_t raiseDescriptorLimit();

}  // namespace modpeek
