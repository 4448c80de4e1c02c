// What only playing a module tells: how long it plays, its songs, the channels it uses, and,
// for the formats this program does not read, the player's reading of the whole file. The
// player is libopenmpt, and it runs only in a worker; its log and its errors go nowhere.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "workers/wire.h"

namespace modpeek {

// The player builds its tables at its first load, which takes tens of milliseconds: the first
// call builds them, and any other thread that calls meanwhile waits until they are built.
void preparePlayer();

// How much of a file's start the player's probe wants for a verdict on it (2 KiB).
std::uint64_t playerProbeSize();

// Whether the player takes a file that begins with `start` for a module worth loading whole;
// a start too short for a verdict is worth it. A packed module whose header says it unpacks to
// more than kMostPlayedBytes is not.
bool playerMayLoad(std::span<const std::uint8_t> start, std::uint64_t fileSize);

// The player's name and version, "libopenmpt 0.6.9": another version may time a module otherwise.
std::string playerVersion();

// The player's reading of a whole file: its songs timed in turn, the first kMostTimedSongs of
// them, while the time since the load began is within `secondsForSongs`, the rest named only.
// The outcome says whether it loaded the file as a module, or ran out of memory first.
PlayAnswer playModule(std::span<const std::uint8_t> file, PlayerValues wanted, double secondsForSongs);

}  // namespace modpeek
