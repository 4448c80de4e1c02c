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
#include "scan/player/song_lengths.h"
#include "scan/player/handed_bytes.h"
#include "scan/output/record_writer.h"
#include "scan/player/worker_pool.h"
#include "workers/wire.h"

namespace modpeek {

// A whole file in memory for the player. All the scan's threads together hold at most
// kMostBytesHeld: a thread whose file does not fit waits until the others have played theirs.
// Files held ahead of their turn take at most half of it and never wait, so that the threads'
// files in turn always have room, however many are held ahead.
class FileToPlay {
public:
    static constexpr std::uint64_t kMostBytesHeld = 8 * kMostPlayedBytes;
    explicit FileToPlay(std::uint64_t size);
    // None where there is no room now.
    static std::unique_ptr<FileToPlay> ahead(std::uint64_t size);
    ~FileToPlay();
    FileToPlay(const FileToPlay&) = delete;
    FileToPlay& operator=(const FileToPlay&) = delete;
    std::span<std::uint8_t> bytes;

private:
    struct Ahead {};
    FileToPlay(std::uint64_t size, Ahead);
    void allocate(std::uint64_t size);
    ReadBuffer block_;
    bool ahead_ = false;
};

// A module's whole file, from the bytes held and the rest of the file, for the readings of its
// values and its hashes; none where it is larger than the player takes or cannot be read whole,
// or, held `ahead` of its turn, where there is no room for it now.
std::unique_ptr<FileToPlay> wholeModule(std::span<const std::uint8_t> held, std::uint64_t fileSize, ByteSource* rest,
                                        bool ahead = false);

// What the player made of a file, in a worker: its reading where it loaded the file as a
// module, or, where the worker failed, why (the record's `player`).
struct PlayerResult {
    Player player = Player::Modules;
    std::optional<PlayerReading> reading;
    std::string fault;  // "timed out", "crashed", "out of memory"
};

// The player's reading of a file of `size` bytes: those `held` in memory, where they are all of
// it, or else those of `rest`, the file's descriptor where it has one. The file is handed to a
// worker as this is made, and its result waited for when asked for, so that the thread reads
// the file's own values meanwhile. Where a thread hands the worker several files before it
// reads the first, they share its `lease`; else the file has a lease of its own.
class PlayInWorker {
public:
    PlayInWorker(WorkerPool& workers, WorkerLease* lease, std::span<const std::uint8_t> held, ByteSource* rest,
                 std::uint64_t size, PlayerValues wanted, Player player = Player::Modules,
                 std::string_view fileName = {});
    ~PlayInWorker();
    PlayInWorker(const PlayInWorker&) = delete;
    PlayInWorker& operator=(const PlayInWorker&) = delete;
    // Once only.
    PlayerResult result();

private:
    std::optional<WorkerLease> own_;
    WorkerLease* lease_;
    std::unique_ptr<HandedBytes> handed_;  // open until the worker has played it
    std::optional<std::uint64_t> asked_;   // the request out
    Player player_;
};

// `duration_seconds`, `subsongs`, and `channels` where the kind's own layout has none; null
// where the player did not load the module. Then `player`, where the worker failed or some
// songs were not timed.
void addPlayTime(RecordWriter& line, const KindDescriptor& kind, const PlayerResult& played);

// The game music emulator's values of a file of a kind it plays: its system, the first track's
// texts and length, and every track; null where the emulator did not load the file. Then
// `player`, where the worker failed.
void addGameMusic(RecordWriter& line, const PlayerResult& played);

// The AdLib player's values of a file of a kind it plays: the format it names, the texts, the
// instruments, `duration_seconds` of the first subsong and `subsongs`; only the two last where
// the kind's own layout reads the texts (`playTimeOnly`). Null where the player did not load
// the file; then `player`, where its worker failed.
void addAdlibMusic(RecordWriter& line, const PlayerResult& played, bool playTimeOnly);

// A SID tune's `duration_seconds` (of the song it starts with) and `subsongs`, from the
// collection's table of song lengths where it lists the tune, null where it does not; null
// where the SID player did not load the tune, and `player` where its worker failed.
void addSidPlayTime(RecordWriter& line, const PlayerResult& played, const SongLengths* lengths);

// Every value of a module that only the player reads, `packing`, and `player` where some songs
// were not timed.
void addPlayerReading(RecordWriter& line, const PlayerReading& played);

// What standard error tells of a record whose worker failed: empty where none did.
std::string playerNotice(const PlayerResult& played);

}  // namespace modpeek
