/*
 * Supplies bytes at a requested offset, either copied out of a span in memory or read from a
 * descriptor. Opening a file first records its size, time and identity, then its first bytes, and
 * later reads go through one retry loop that leaves the file position alone.
 */
#include "formats/byte_source.h"

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <new>

namespace modpeek {

void keepLargeBlocks() {
    // Blocks up to the largest the C library takes from its heap, 32 MiB; what is given back
    // stays there up to 128 MiB. Where it refuses a value (a 32-bit machine takes less), it
    // keeps its own.
    ::mallopt(M_MMAP_THRESHOLD, 32 << 20);
    ::mallopt(M_TRIM_THRESHOLD, 128 << 20);
}

ReadBuffer::ReadBuffer(std::size_t size) {
    constexpr std::size_t kPage = 4096;
    // Keeps the added page from wrapping the sum round to a tiny allocation.
    if (size > SIZE_MAX - kPage) throw std::bad_alloc();
    allocation_.reset(std::malloc(size + kPage));
    if (!allocation_) throw std::bad_alloc();
    const auto at = reinterpret_cast<std::uintptr_t>(allocation_.get());
    // An address 16 bytes past a page skips 4,080; the outer remainder makes an aligned one skip
    // 0, not 4,096.
    bytes_ = static_cast<std::uint8_t*>(allocation_.get()) + (kPage - at % kPage) % kPage;
}

std::optional<std::size_t> MemoryFile::readAt(std::uint64_t offset, std::uint8_t* into, std::size_t size) {
    // Tested first, since the unsigned subtraction below would wrap for an offset past the end.
    if (offset >= bytes_.size()) return 0;
    const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(size, bytes_.size() - offset));
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(offset), count, into);
    return count;
}

namespace {

int openWithStart(int directory, const char* name, int openFlags, FileStart& start) {
    FileStatus status;
    const int fd = openRegularFileAt(directory, name, openFlags, status);
    start.fileSize = status.size;
    start.modified = status.modified;
    start.inode = status.inode;
    start.device = status.device;
    return fd;
}

}  // namespace

OpenedFile::OpenedFile(int directory, const char* name, int openFlags)
    : fd_(openWithStart(directory, name, openFlags, start_)) {
    // A constructor that throws never runs its destructor, so the descriptor is closed here.
    try {
        start_.count = readFileStart(fd_, start_.bytes.data(), start_.bytes.size());
    } catch (...) {
        ::close(fd_);
        throw;
    }
}

OpenedFile::~OpenedFile() { ::close(fd_); }

std::optional<std::size_t> readFullyAt(int fd, std::uint64_t offset, std::uint8_t* into, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t count = ::pread(fd, into + done, size - done, static_cast<off_t>(offset + done));
        if (count < 0 && errno == EINTR) continue;
        // Bytes read before the error are not reported.
        if (count < 0) return std::nullopt;
        if (count == 0) break;
        done += static_cast<std::size_t>(count);
    }
    return done;
}

std::optional<std::size_t> OpenedFile::readAt(std::uint64_t offset, std::uint8_t* into, std::size_t size) {
    return readFullyAt(fd_, offset, into, size);
}

}  // namespace modpeek
