// The members of an archive or a compressed file, as libarchive unpacks them from a byte source:
// each member's name as stored, its size, time and bytes, within limits that bound what one
// file may cost. Nothing is ever written anywhere: a member's name is data, never a path. It
// runs only in a worker.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/byte_source.h"
#include "workers/wire.h"

struct archive;

namespace modpeek {

// Past its first 16 MiB, what a member unpacks to may not be more than 100 times what was read
// of its archive meanwhile: a zip bomb's ratio is in the thousands, a module's seldom past ten.
constexpr std::uint64_t kExpansionFloor = 16 * 1024 * 1024;
constexpr std::uint64_t kMostExpansion = 100;
// And past its first 64 MiB, the same holds for all an archive unpacks to: where it does not,
// the rest of the archive is not read.
constexpr std::uint64_t kArchiveExpansionFloor = 64 * 1024 * 1024;

// The archive reader's name and version, "libarchive 3.6.2".
std::string archiveReaderVersion();

// The members of the archive in `source`, a file of `size` bytes named `fileName`, in the order
// they are stored. Folders, links and other entries without contents of their own are passed
// over. A compressed file that is not an archive has one member, named as the file without its
// last extension.
class ArchiveMembers {
public:
    ArchiveMembers(ByteSource& source, std::uint64_t size, std::string_view fileName, UnpackBudget& budget,
                   bool (*stopRequested)() = nullptr);
    ~ArchiveMembers();
    ArchiveMembers(const ArchiveMembers&) = delete;
    ArchiveMembers& operator=(const ArchiveMembers&) = delete;

    // The next member; false once there is none, or the work on the file is to end.
    bool next(ArchiveMember& member);

    // The archive's source, as libarchive pulls from it.
    struct Source {
        ByteSource* bytes;
        std::uint64_t size;
        std::uint64_t at = 0;
        std::uint64_t pulled = 0;  // what was read of it in all, for the expansion ratio
        ReadBuffer block;  // what libarchive reads from, kReadSize bytes
    };

private:
    // Opens the source from its start: as any archive, or as one compressed file.
    void open(bool raw);
    // Whether the archive ended before its first entry as a tar inside a compressed stream: a
    // stream whose data begins with a zero block, which the tar reader takes for its end.
    bool endedAsEmptyCompressedTar() const;
    // Where a zip's end record states more members than libarchive gave entries, why the rest
    // are not examined: libarchive gives one entry for names of the central directory that
    // share one entry's data, and none for a count that is not true.
    std::optional<std::string> zipEntriesMissing();
    void readContents(ArchiveMember& member);
    bool unpacked(std::size_t count, std::string& failure, bool examined);
    void passOver();
    void endWith(std::string failure);
    bool stopping() const { return stopRequested_ != nullptr && stopRequested_(); }

    Source source_;
    std::string rawName_;
    UnpackBudget& budget_;
    bool (*stopRequested_)();
    struct archive* archive_ = nullptr;
    bool raw_ = false;      // opened again as one compressed file
    std::uint64_t entries_ = 0;  // of this archive, not those inside it
    // What the member being read unpacked to, and what had been read of the archive before it.
    std::uint64_t memberUnpacked_ = 0;
    std::uint64_t pulledBefore_ = 0;
    std::uint64_t archiveUnpacked_ = 0;  // by this archive, not those inside it
    std::string restFailure_;
    bool ended_ = false;
};

}  // namespace modpeek
