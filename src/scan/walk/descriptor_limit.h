// The descriptors a scan may keep open.
#pragma once

#include <cstdint>

namespace modpeek {

// Raises the soft limit of open descriptors to the hard one, where it is lower, and returns
// the limit now in force.
std::uint64_t raiseDescriptorLimit();

// Makes the process's table of descriptors hold `count` from now on, while the process has one
// thread: the kernel grows the table as descriptors are opened, and where it grows it in a
// process of many threads, every open waits meanwhile for all of them to see the new table, some
// milliseconds each time, a wait that a scan would take for slow storage. `spare` is a
// descriptor that is open.
void reserveDescriptors(std::uint64_t count, int spare);

}  // namespace modpeek
