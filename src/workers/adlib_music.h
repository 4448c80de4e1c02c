// The music of the AdLib card's OPL2 and OPL3 chips, from the trackers of the DOS years (Reality
// AdLib Tracker, EdLib, AdLib Tracker II) to the captures of games' writes to the chip, as
// AdPlug reads and plays it in a worker: its texts, instruments, subsongs and how long each
// plays. A build whose C++ library is not the one AdPlug was built with has no AdLib player.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "workers/wire.h"

namespace modpeek {

// "AdPlug 2.3.3"; empty in a build without it.
std::string adlibPlayerVersion();

// The player's reading of a whole file named `fileName` (by whose extension AdPlug first tries
// its loaders): each subsong played through on a silent chip, as AdPlug times songs, the first
// kMostTimedSongs while the time since the load began is within `secondsForSongs`; a song that
// plays for ten minutes plays on until it is stopped, and has no length.
PlayAnswer readAdlibMusic(std::span<const std::uint8_t> file, std::string_view fileName, double secondsForSongs);

}  // namespace modpeek
