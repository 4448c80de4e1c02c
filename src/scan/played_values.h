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

// A whole file in memory for the player. All the scan's threads together hold at most
// kMostBytesHeld: a thread whose file does not fit waits until the others have played theirs.
class FileToPlay {
public:
    static constexpr std::uint64_t kMostBytesHeld = 8 * kMostPlayedBytes;
    explicit FileToPlay(std::uint64_t size);
    ~FileToPlay();
    FileToPlay(const FileToPlay&) = delete;
    FileToPlay& operator=(const FileToPlay&) = delete;
    std::span<std::uint8_t> bytes;

private:
    ReadBuffer block_;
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
