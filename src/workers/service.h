// A worker's side of the scan: it loads the player and the archive reader, limits itself, enters
// its sandbox, says hello, and then answers each request on its socket with a reading of the
// bytes handed to it, until the scan closes the socket or dies, which kills the worker too.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "formats/byte_source.h"
#include "workers/wire.h"

namespace modpeek {

class ArchiveMembers;

// The first `size` bytes of a file from a descriptor handed over, mapped into memory, read
// only: the player and the archive reader read the page cache's own pages, copied nowhere.
// Where it cannot be mapped, it is read at any offset. The descriptor is closed with it.
class DescriptorFile final : public ByteSource {
public:
    DescriptorFile(int fd, std::uint64_t size);
    ~DescriptorFile() override;
    DescriptorFile(const DescriptorFile&) = delete;
    DescriptorFile& operator=(const DescriptorFile&) = delete;
    std::optional<std::size_t> readAt(std::uint64_t offset, std::uint8_t* into, std::size_t size) override;
    std::optional<std::span<const std::uint8_t>> inMemory() const override;

private:
    int fd_;
    void* mapped_ = nullptr;
    std::uint64_t size_ = 0;
};

// The player's answer for a file of `size` bytes: none loaded where the player's probe of its
// start turns it down, the file is larger than the player takes, or it cannot be read whole.
PlayAnswer playFile(ByteSource& source, std::uint64_t size, PlayerValues wanted, double secondsForSongs);

// The AdLib player's reading of the file behind `source`, under the request's name.
PlayAnswer adlibReading(ByteSource& source, const Request& request);

// A reading of the whole file behind `source`, of `size` bytes, held in memory: none where it is
// larger than a worker takes or cannot be read whole.
PlayAnswer wholeFileReading(ByteSource& source, std::uint64_t size,
                            PlayAnswer (*reading)(std::span<const std::uint8_t> file));

// The members of one archive at a time, each asked for in turn.
class ArchiveReading {
public:
    ArchiveReading();
    ~ArchiveReading();
    ArchiveReading(const ArchiveReading&) = delete;
    ArchiveReading& operator=(const ArchiveReading&) = delete;

    void open(std::unique_ptr<ByteSource> source, std::uint64_t size, const std::string& fileName);
    // The next member, within what the file's members have cost before; the end where no archive
    // is open or none is left.
    MemberAnswer next(const UnpackBudget& budget);

private:
    std::unique_ptr<ByteSource> source_;
    UnpackBudget budget_;
    std::unique_ptr<ArchiveMembers> members_;
};

// What a test's worker may answer instead of the worker's own answer to a request to play, from
// the bytes it is handed, or to open an archive (where what it answers is not used): none goes
// on as the worker would.
using AnswerInstead = std::function<std::optional<PlayAnswer>(const Request& request, ByteSource& bytes)>;

// The worker's program: `modpeek-worker --serve PARENT` with its socket at kWorkerSocket. It
// never returns.
[[noreturn]] void runWorker(int argc, char** argv, const AnswerInstead& instead = {});

}  // namespace modpeek
