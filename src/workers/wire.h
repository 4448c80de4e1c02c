// What the scan and its workers say to each other over a stream socket: the scan asks a worker
// to play a module or to unpack an archive's next member, handing it the bytes as a descriptor,
// and the worker answers with its reading. A frame is a length of four bytes, least significant
// first, then that many bytes of message. A worker's answer is read as any outside input is: a
// worker that a file took over may say anything, and a frame that does not decode whole is no
// answer.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "capture/header_record.h"

namespace modpeek {

// A module larger than this is not handed to the player: a module is seldom more than a few
// megabytes, and the whole file is held in memory while it plays. A member larger than this is
// not examined either.
constexpr std::uint64_t kMostPlayedBytes = 64 * 1024 * 1024;
// The largest frame either side sends: a member's bytes and its names, or a module's reading
// with the names of 65,535 samples and instruments.
constexpr std::uint64_t kMostFrameBytes = kMostPlayedBytes + 16 * 1024 * 1024;

// How many of a module's songs the player times: each is played through from its start. A
// module may state thousands, and a song's length is worth a player's work only so often.
constexpr std::size_t kMostTimedSongs = 64;

struct Song {
    std::optional<double> seconds;  // none for a song past those timed
    std::string name;               // empty where the module names none
};

// What of the player's reading is wanted: how long the module plays, for a kind whose values
// are ours, or everything, for a kind that only the player reads. The player gives a sample's
// or an instrument's name only by making every name afresh, which costs milliseconds for a
// module of a hundred samples: they are not asked for where ours stand.
enum class PlayerValues : std::uint8_t { PlayTime = 0, All = 1 };

// Which player a file is handed to: the module player, the game music emulator, which plays
// the music of consoles and home computers (NSF, SPC, VGM and the like), the SID player, or the
// AdLib player.
enum class Player : std::uint8_t { Modules = 0, GameMusic = 1, SidTunes = 2, AdLib = 3 };

struct PlayerReading {
    // The player's names of the format ("it", "Impulse Tracker") and of what it was packed in
    // ("mmcmp"; empty for a module that is not packed). Where only the play time is wanted,
    // the rest is left empty but for the tracker, the channels, the length and the songs.
    std::string type;
    std::string typeLong;
    std::string container;
    std::string title;
    std::string artist;
    std::string tracker;
    std::string date;
    std::string message;
    // The game music emulator's: the game the music is from, its copyright, who ripped it.
    std::string game;
    std::string copyright;
    std::string dumper;
    // The SID player's: the tune's digests (see readSidTune), and the song it starts with.
    std::string tuneDigest;
    std::string legacyTuneDigest;
    std::int64_t startSong = 0;
    std::vector<std::string> sampleNames;
    std::vector<std::string> instrumentNames;
    std::int64_t orders = 0;
    std::int64_t patterns = 0;
    std::int64_t instruments = 0;
    std::int64_t samples = 0;
    std::int64_t channels = 0;
    // From the start of the first song to its end, as a player plays it.
    double seconds = 0;
    std::vector<Song> songs;
};

// What became of a module handed to the player.
enum class PlayOutcome : std::uint8_t {
    Loaded = 0,       // the reading holds what the player read
    NotAModule = 1,   // the player does not take the file for a module it plays
    OutOfMemory = 2,  // the module needed more memory than a worker may take
};

// A member larger than this is not examined: its bytes are held in memory while it is, and the
// module player takes no more either.
constexpr std::uint64_t kMostMemberBytes = kMostPlayedBytes;
// What the members of one file, with those of the archives inside it, may unpack to in all.
constexpr std::uint64_t kMostUnpackedBytes = 1024 * 1024 * 1024;
// The entries of one file, with those of the archives inside it, folders and links among them.
constexpr std::int64_t kMostEntries = 65536;
// How deep archives inside archives are opened: the members of a member of a member are
// examined, and an archive among them is not opened.
constexpr int kMostNesting = 3;

// What one file's members have cost so far, shared by the archives inside it.
struct UnpackBudget {
    std::uint64_t unpacked = 0;
    std::int64_t entries = 0;
};

struct ArchiveMember {
    std::string name;  // as stored, in whatever bytes; empty where the failure is the archive's rest
    std::optional<std::uint64_t> size;
    std::optional<FileTime> modified;
    std::vector<std::uint8_t> bytes;  // the whole member, where it was examined
    // Why the member's bytes were not examined; empty where they were.
    std::string failure;
    // The failure is of the rest of the archive, which could not be read past the members before
    // it: there is no member to name.
    bool rest = false;
    // The failure is the worker's own (it crashed, ran out of time): set by the scan, never sent.
    bool workerFailed = false;
};

// A worker's first words, before it is asked anything: the libraries it reads with, by name and
// version ("libopenmpt 0.6.9", "libgme 0.6.3", "libarchive 3.6.2"), and which of its bounds are in force.
struct WorkerHello {
    std::string playerVersion;
    std::string gameMusicPlayerVersion;
    std::string sidPlayerVersion;
    std::string adlibPlayerVersion;  // empty where the worker was built without one
    std::string archiveReaderVersion;
    bool sandboxed = false;            // its system calls are filtered
    bool addressSpaceLimited = false;  // the kernel bounds its memory
};

enum class RequestType : std::uint8_t { Play = 1, OpenArchive = 2, NextMember = 3 };

// Play and OpenArchive come with the file's bytes: a descriptor of them, read from offset 0, or
// for a small file that the scan holds whole, the bytes themselves.
struct Request {
    RequestType type = RequestType::Play;
    std::uint64_t size = 0;           // the file's length
    PlayerValues wanted = PlayerValues::PlayTime;  // Play
    Player player = Player::Modules;                // Play
    double secondsAllowed = 0;        // Play: what the worker's time limit leaves for timing songs
    // OpenArchive: a compressed file's one member is named after it; Play for the AdLib player:
    // the name whose extension its loaders go by.
    std::string fileName;
    UnpackBudget budget;              // NextMember: what the file's members cost before it
    bool inlined = false;             // the bytes come in `bytes`, with no descriptor
    // The next request may come at once, and the worker has a core to look for it on before it
    // sleeps: the scan's threads and workers together are fewer than the cores.
    bool spin = false;
    std::vector<std::uint8_t> bytes;
};

// A file at most this large that the scan holds whole is sent in its request: a descriptor's
// passing and mapping cost more than its copy.
constexpr std::uint64_t kMostInlinedBytes = 64 * 1024;

struct PlayAnswer {
    PlayOutcome outcome = PlayOutcome::NotAModule;
    PlayerReading reading;
};

struct MemberAnswer {
    bool ended = false;  // no member follows; `member` is empty
    ArchiveMember member;
    UnpackBudget budget;  // with this member's cost
};

std::string encodeHello(const WorkerHello& hello);
std::string encodeRequest(const Request& request);
std::string encodePlayAnswer(const PlayAnswer& answer);
std::string encodeMemberAnswer(const MemberAnswer& answer);
std::optional<WorkerHello> decodeHello(std::span<const std::uint8_t> frame);
std::optional<Request> decodeRequest(std::span<const std::uint8_t> frame);
std::optional<PlayAnswer> decodePlayAnswer(std::span<const std::uint8_t> frame);
std::optional<MemberAnswer> decodeMemberAnswer(std::span<const std::uint8_t> frame);

// A frame's length prefix, and the length it states.
constexpr std::size_t kFrameHeaderSize = 4;
std::string framed(std::string_view message);
std::uint64_t frameLength(std::span<const std::uint8_t, kFrameHeaderSize> header);

// Sends one whole frame, `descriptor` (where it is not -1) passed along with its first byte;
// false where the other side is gone. It waits while the socket is full.
bool sendFrame(int socket, std::string_view message, int descriptor = -1);
// The most descriptors that go with one send, and that a read takes.
constexpr std::size_t kMostDescriptorsASend = 8;
// One descriptor to send with a frame: none where it is -1.
inline std::span<const int> descriptorsOf(const int& descriptor) {
    return descriptor >= 0 ? std::span<const int>(&descriptor, 1) : std::span<const int>();
}
// The same for frames already framed, one or several, sent together, with `descriptors` (at most
// kMostDescriptorsASend) passed along with the first byte: the frames take them in order. While
// the socket is full, `writable` waits until it takes more (false gives up, and part of the
// frames may be sent); without it, the send waits as long as that takes.
bool sendFramed(int socket, std::string_view frames, std::span<const int> descriptors = {},
                const std::function<bool()>& writable = {});

// How many requests a worker has begun, in a page that the scan and the worker share: a worker
// holds the answers of files that took it no time to send them together with later ones, and
// where it dies or runs out of time, this count tells the scan which file it was in.
class RequestCount {
public:
    // A file for the page, to be handed to the worker: -1 where none can be made.
    static int makeFile();
    RequestCount() = default;
    // The page of the file behind `descriptor`, shared: none where it cannot be mapped.
    explicit RequestCount(int descriptor);
    ~RequestCount();
    RequestCount(RequestCount&& other) noexcept;
    RequestCount& operator=(RequestCount&& other) noexcept;

    bool shared() const { return count_ != nullptr; }
    // Where the page is not shared, 0.
    std::uint32_t begun() const;
    void begin(std::uint32_t count);

private:
    std::uint32_t* count_ = nullptr;
};

// The descriptors where the scan hands a worker its socket and the page of its request count.
constexpr int kWorkerSocket = 3;
constexpr int kWorkerRequestCount = 4;

enum class Received { Frame, Closed, TooLong, GaveUp };

// Reads one side's frames from a socket, as many as a read brings at once, and the descriptors
// that came with them, in order.
class FrameReader {
public:
    // `keepDescriptors`: the worker's side, handed descriptors; the scan's closes any it is sent.
    explicit FrameReader(bool keepDescriptors) : keepDescriptors_(keepDescriptors) {}
    ~FrameReader();
    FrameReader(const FrameReader&) = delete;
    FrameReader& operator=(const FrameReader&) = delete;

    // The next whole frame into `message`. Where the socket has no bytes yet, `ready` says
    // whether to read on (it waits for them: false gives up).
    Received receive(int socket, std::vector<std::uint8_t>& message, const std::function<bool()>& ready);
    // The next descriptor that came, which the caller then holds; -1 where none is left.
    int takeDescriptor();
    // A whole frame is read and not yet taken.
    bool holdsFrame() const;
    // Reads what the socket holds now, to be taken as frames later: false where it is closed.
    bool readWaiting(int socket);

private:
    bool takeFrame(std::vector<std::uint8_t>& message, bool& tooLong);
    // The length the next frame states, where its header is read.
    std::optional<std::uint64_t> statedLength() const;
    // One read of the socket after what is held: its count of bytes, 0 where it closed, -1 with
    // errno where it failed.
    ssize_t readMore(int socket);

    bool keepDescriptors_;
    // Bytes from `start_` to `end_` are read and not yet taken. The buffer is never made
    // smaller, so that a read does not clear the room it reads into first.
    std::vector<std::uint8_t> buffer_;
    std::size_t start_ = 0;
    std::size_t end_ = 0;
    std::vector<int> descriptors_;
};

}  // namespace modpeek
