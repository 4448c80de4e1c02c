// What only playing a module tells: how long it plays, its songs, the channels it uses, and,
// for the formats this program does not read, the player's reading of the whole file. The
// player is libopenmpt; its log and its errors go nowhere.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace modpeek {

// Larger files are not handed to the player: a module is seldom more than a few megabytes,
// and the whole file is held in memory while it plays.
constexpr std::uint64_t kMostPlayedBytes = 64 * 1024 * 1024;

struct Song {
    double seconds = 0;
    std::string name;  // empty where the module names none
};

struct PlayerReading {
    // The player's names of the format ("it", "Impulse Tracker") and of what it was packed in
    // ("mmcmp"; empty for a module that is not packed). Where only the play time is wanted,
    // the rest is left empty but for the channels, the length and the songs.
    std::string type;
    std::string typeLong;
    std::string container;
    std::string title;
    std::string artist;
    std::string tracker;
    std::string date;
    std::string message;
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

// The player builds its tables at its first load, which takes tens of milliseconds: the first
// call builds them, and any other thread that calls meanwhile waits until they are built.
void preparePlayer();

// How much of a file's start the player's probe wants for a verdict on it (2 KiB).
std::uint64_t playerProbeSize();

// Whether the player takes a file that begins with `start` for a module worth loading whole;
// a start too short for a verdict is worth it. A packed module whose header says it unpacks to
// more than kMostPlayedBytes is not.
bool playerMayLoad(std::span<const std::uint8_t> start, std::uint64_t fileSize);

// What of the player's reading is wanted: how long the module plays, for a kind whose values
// are ours, or everything, for a kind that only the player reads. The player gives a sample's
// or an instrument's name only by making every name afresh, which costs milliseconds for a
// module of a hundred samples: they are not asked for where ours stand.
enum class PlayerValues { PlayTime, All };

// The player's name and version, "libopenmpt 0.6.9": another version may time a module otherwise.
std::string playerVersion();

// The player's reading of a whole file; none where it does not load it as a module.
std::optional<PlayerReading> playModule(std::span<const std::uint8_t> file, PlayerValues wanted);

}  // namespace modpeek
