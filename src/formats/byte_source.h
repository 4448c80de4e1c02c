// Where a record's bytes come from: a file held open for positioned reads, as the collection scan
// opens each file, or bytes held in memory.
#pragma once

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <span>

#include "capture/header_record.h"

namespace modpeek {

// A file's first bytes as the collection scan takes them: up to 1,084 in the same one read,
// enough for a signature as far in as ProTracker's at 1,080.
struct FileStart {
    static constexpr std::size_t kSize = 1084;
    std::array<std::uint8_t, kSize> bytes{};
    std::size_t count = 0;       // how many the read delivered
    std::uint64_t fileSize = 0;  // the whole file's length
    FileTime modified;           // when its contents last changed
    std::uint64_t inode = 0;
    std::uint64_t device = 0;
};

// Up to `size` bytes of the open file `fd` from `offset`, read again after a short read: fewer only
// at the end of the file; none where a read failed.
std::optional<std::size_t> readFullyAt(int fd, std::uint64_t offset, std::uint8_t* into, std::size_t size);

// Where a record reads past a file's first bytes: reads at any offset of a file held open.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Up to `size` bytes from `offset` into `into`: how many were read, fewer only at the end of
    // the file; none where the read failed.
    virtual std::optional<std::size_t> readAt(std::uint64_t offset, std::uint8_t* into, std::size_t size) = 0;
    // The whole file, where it is held in memory already: its bytes need no copy to be read.
    virtual std::optional<std::span<const std::uint8_t>> inMemory() const { return std::nullopt; }
    // The descriptor of the open file the bytes are read from, where they are: -1 otherwise.
    virtual int descriptor() const { return -1; }
};

// Memory for reads from a file, its start on a page: the kernel copies the file's pages in
// fastest there, and several times slower a few bytes off a page's start, where the C library
// puts its larger blocks. Not zeroed first: the reads fill it.
// Called as a program that reads whole files starts: the C library then keeps the blocks that
// files of megabytes are read into for the files after, where it would hand each back to the
// system and map a new one, a page fault every 4 KiB of every file.
void keepLargeBlocks();

class ReadBuffer {
public:
    ReadBuffer() = default;
    explicit ReadBuffer(std::size_t size);
    std::uint8_t* get() const { return bytes_; }

private:
    struct Free {
        void operator()(void* allocation) const { std::free(allocation); }
    };
    // From malloc, which hands a block given back to the next of its size.
    std::unique_ptr<void, Free> allocation_;
    std::uint8_t* bytes_ = nullptr;
};

// A file's bytes held in memory, read as a file of `fileSize` bytes that holds them from its
// start: what a test or the fuzzer hands a record instead of a file.
class MemoryFile final : public ByteSource {
public:
    explicit MemoryFile(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::optional<std::size_t> readAt(std::uint64_t offset, std::uint8_t* into, std::size_t size) override;
    std::optional<std::span<const std::uint8_t>> inMemory() const override { return bytes_; }

private:
    std::span<const std::uint8_t> bytes_;
};

// The scan's capture of the entry `name` of the open folder `directory`, opened and refused as
// captureHeaderAt does: one read of the file's start, and the file kept open for positioned
// reads until this ends. Nothing is ever written.
class OpenedFile final : public ByteSource {
public:
    OpenedFile(int directory, const char* name, int openFlags = 0);
    ~OpenedFile() override;
    OpenedFile(const OpenedFile&) = delete;
    OpenedFile& operator=(const OpenedFile&) = delete;

    const FileStart& start() const { return start_; }
    std::optional<std::size_t> readAt(std::uint64_t offset, std::uint8_t* into, std::size_t size) override;
    int descriptor() const override { return fd_; }

private:
    FileStart start_;  // before the descriptor: opening it sets the file's length
    int fd_;
};

}  // namespace modpeek
