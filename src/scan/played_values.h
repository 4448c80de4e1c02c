// A record's values from the player: how long a module of ours plays, and the whole reading of
// a module that only the player reads.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "formats/byte_source.h"
#include "formats/file_reader.h"
#include "formats/kinds.h"
#include "scan/record_writer.h"
#include "scan/player.h"

namespace modpeek {

// Bytes left as they are when the vector grows: a file's are read into them at once, and zeros
// written first would cost a pass over them.
template <typename T>
struct UninitialisedAllocator : std::allocator<T> {
    template <typename U>
    struct rebind {
        using other = UninitialisedAllocator<U>;
    };
    using std::allocator<T>::allocator;
    template <typename U>
    void construct(U* at) noexcept {
        ::new (static_cast<void*>(at)) U;
    }
    template <typename U, typename... Arguments>
    void construct(U* at, Arguments&&... arguments) {
        ::new (static_cast<void*>(at)) U(std::forward<Arguments>(arguments)...);
    }
};

// A whole file in memory for the player. All the scan's threads together hold at most
// kMostBytesHeld: a thread whose file does not fit waits until the others have played theirs.
class FileToPlay {
public:
    static constexpr std::uint64_t kMostBytesHeld = 8 * kMostPlayedBytes;
    explicit FileToPlay(std::uint64_t size);
    ~FileToPlay();
    FileToPlay(const FileToPlay&) = delete;
    FileToPlay& operator=(const FileToPlay&) = delete;
    std::vector<std::uint8_t, UninitialisedAllocator<std::uint8_t>> bytes;
};

// The file for the player, from the bytes held and the rest of the file; none where it is
// larger than the player takes, the player's probe of its start (read through `reader`) turns
// it down, or it cannot be read whole.
std::unique_ptr<FileToPlay> fileToPlay(std::span<const std::uint8_t> held, std::uint64_t fileSize, ByteSource* rest,
                                       FileReader& reader);

// `duration_seconds`, `subsongs`, and `channels` where the kind's own layout has none; null
// where the player did not load the module.
void addPlayTime(RecordWriter& line, const KindDescriptor& kind, const std::optional<PlayerReading>& played);

// Every value of a module that only the player reads, and `packing`.
void addPlayerReading(RecordWriter& line, const PlayerReading& played);

}  // namespace modpeek
