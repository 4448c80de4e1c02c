// The bounds a worker runs under, from the kernel: a limit on its address space, which the
// allocations of a module or an archive that asks for gigabytes run into, and a filter of its
// system calls, installed once the libraries are loaded, under which it can read and write only
// the descriptors it holds or is handed. A library fault that runs code in the worker can then
// open no file, start no program, make no connection and trace no process.
#pragma once

#include <cstdint>

namespace modpeek {

// The address space of a worker: a module the player takes is at most 64 MiB, held twice while
// it loads, and the archives' unpackers' dictionaries seldom reach 64 MiB.
constexpr std::uint64_t kWorkerAddressSpace = 1024 * 1024 * 1024;

// Sets the limit; false where it is not in force: a build with AddressSanitizer, whose shadow
// memory alone takes terabytes of address space, or an emulator that does not pass the limit on.
bool limitAddressSpace(std::uint64_t bytes);

// Installs the filter; false where the system has none (a kernel without seccomp), and in a
// build to run under an emulator, which would hand it to the kernel of the machine it runs on.
// The filter is in place for the rest of the process's life.
bool enterSandbox();

}  // namespace modpeek
