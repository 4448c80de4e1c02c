/*
 * Gets a descriptor for a source's bytes: the source's own where it has one, else a new memory
 * file that is filled and then sealed. Only the memory file is owned and closed by the destructor.
 * Where a step fails, the descriptor stays -1.
 */
#include "scan/player/handed_bytes.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace modpeek {
namespace {

// A write may take only part of the bytes, so each goes on where the last stopped. An interrupted
// one is tried again, and one that takes nothing is a failure, not an endless loop.
bool writeAll(int fd, const std::uint8_t* bytes, std::size_t size) {
    while (size > 0) {
        const ssize_t count = ::write(fd, bytes, size);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return false;
        bytes += count;
        size -= static_cast<std::size_t>(count);
    }
    return true;
}

// The bytes from `source`, in blocks where it holds none in memory.
bool copyInto(int fd, ByteSource& source, std::uint64_t size) {
    if (const auto held = source.inMemory(); held && held->size() >= size) {
        return writeAll(fd, held->data(), static_cast<std::size_t>(size));
    }
    std::vector<std::uint8_t> block(64 * 1024);
    for (std::uint64_t at = 0; at < size;) {
        // For 100000 bytes the blocks are 65536 and then 34464.
        const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), size - at));
        const std::optional<std::size_t> read = source.readAt(at, block.data(), wanted);
        // A source that ends before `size` is a failure, not a shorter file.
        if (!read || *read == 0 || !writeAll(fd, block.data(), *read)) return false;
        at += *read;
    }
    return true;
}

}  // namespace

HandedBytes::HandedBytes(ByteSource& source, std::uint64_t size) {
    if (source.descriptor() >= 0) {
        descriptor_ = source.descriptor();
        return;
    }
    const int fd = ::memfd_create("modpeek-member", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0) return;
    constexpr int kSeals = F_SEAL_SEAL | F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE;
    // The seals come after the copy, since F_SEAL_WRITE would refuse its writes.
    if (!copyInto(fd, source, size) || ::fcntl(fd, F_ADD_SEALS, kSeals) != 0) {
        ::close(fd);
        return;
    }
    descriptor_ = fd;
    owned_ = true;
}

HandedBytes::~HandedBytes() {
    if (owned_) ::close(descriptor_);
}

}  // namespace modpeek
