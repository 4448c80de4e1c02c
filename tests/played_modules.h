// Whole modules with patterns, laid out from the trackers' published formats, for what only
// playing them tells: how long they play, their songs, the channels they use. Every pattern has
// 64 empty rows but for the cells given; a row lasts 6 ticks at 125 beats a minute, 0.12 s,
// unless a cell changes the speed.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace modpeek::testing {

struct Cell {
    int pattern = 0;
    int row = 0;
    int channel = 0;
    // The effect as the format numbers it: ProTracker's 0x0 to 0xF (0xE with its sub-command in
    // the parameter's high nibble); Scream Tracker 3's and Impulse Tracker's letters, A = 1.
    std::uint8_t effect = 0;
    std::uint8_t parameter = 0;
    std::uint8_t note = 0;  // none; for Impulse Tracker, 1 to 119
};

// A four-channel ProTracker module ("M.K.") of 31 empty samples.
std::string protrackerSong(std::string_view title, const std::vector<std::uint8_t>& orders, int patterns,
                           const std::vector<Cell>& cells);

// A 15-sample Soundtracker module: a ProTracker module's layout without the tag at 1,080.
std::string soundtrackerSong(std::string_view title, const std::vector<std::uint8_t>& orders, int patterns,
                             const std::vector<Cell>& cells);

// A Scream Tracker 3 module of four channels and no instruments; orders 254 (skip) and 255
// (end of song) as the format has them.
std::string screamTracker3Song(std::string_view title, const std::vector<std::uint8_t>& orders, int patterns,
                               const std::vector<Cell>& cells);

// An Impulse Tracker module with no samples or instruments.
std::string impulseTrackerSong(std::string_view title, const std::vector<std::uint8_t>& orders, int patterns,
                               const std::vector<Cell>& cells);

// A PolyTracker module of four channels and one empty sample.
std::string polytrackerSong(std::string_view title, const std::vector<std::uint8_t>& orders, int patterns,
                            const std::vector<Cell>& cells);

// Modules of the kinds that only the player reads, each of `patterns` empty four-channel
// patterns (eight for ASYLUM) and no sample data.
enum class TrackedTag { Soundtracker26, IceTracker };
// Soundtracker 2.6 and Ice Tracker: a ProTracker module's samples, then an order list of
// tracks, one a channel, told apart by the tag at 1,464.
std::string trackedSong(std::string_view title, const std::vector<std::uint8_t>& orders, int patterns,
                        TrackedTag tag);
std::string asylumSong(const std::vector<std::uint8_t>& orders, int patterns);
std::string generalDigitalMusicSong(std::string_view title, const std::vector<std::uint8_t>& orders,
                                    int patterns);
std::string imagoOrpheusSong(std::string_view title, const std::vector<std::uint8_t>& orders, int patterns);
std::string soundfxSong(const std::vector<std::uint8_t>& orders, int patterns);
// SoundFX 2.0 and MultiMedia Sound: 31 samples.
std::string multimediaSoundSong(const std::vector<std::uint8_t>& orders, int patterns);
std::string digitalTrackerSong(std::string_view title, const std::vector<std::uint8_t>& orders, int patterns);
std::string digiboosterSong(std::string_view title, const std::vector<std::uint8_t>& orders, int patterns);
std::string dsikSong(std::string_view title, const std::vector<std::uint8_t>& orders, int patterns);
std::string soundtrackerPro2Song(const std::vector<std::uint8_t>& orders, int patterns);
std::string madtracker2Song(std::string_view title, const std::vector<std::uint8_t>& orders, int patterns);
std::string composer670Song(const std::vector<std::uint8_t>& orders);
std::string fmTrackerSong(std::string_view title, const std::vector<std::uint8_t>& orders, int patterns);
std::string karlMortonSong(std::string_view songName);
std::string dsmiSong(std::string_view title, int patterns);
std::string stmikSong(std::string_view title, const std::vector<std::uint8_t>& orders, int patterns);
std::string digitalSymphonySong(std::string_view title, int orders);
// Extreme's Tracker's AMS, the first of the two trackers' formats of that name.
std::string extremesTrackerSong(std::string_view title, const std::vector<std::uint8_t>& orders, int patterns);
// Epic MegaGames' older PSM form.
std::string epicPsmSong(std::string_view title, const std::vector<std::uint8_t>& orders, int patterns);
// Galaxy Sound System's RIFF AM, and such a module deflated in a J2B file, as Jazz Jackrabbit 2
// keeps its music.
std::string galaxySoundSystemSong(std::string_view title, const std::vector<std::uint8_t>& orders, int patterns);
std::string j2bPacked(const std::string& module);
// A ProTracker module in Un4seen's MO3 form.
std::string mo3Song(std::string_view title, const std::vector<std::uint8_t>& orders, int patterns);
// Symphonie, its tempo as the format stores it.
std::string symphonieSong(int positions);
// A module in ProTracker 3.6's IFF form.
std::string protracker36Wrapped(std::string_view title, const std::string& module);
// DigiBooster Pro names each song.
std::string digiboosterProSong(std::string_view title, std::string_view songName,
                               const std::vector<std::uint8_t>& orders, int patterns);

// The module packed as an MMCMP file of one block stored without compression.
std::string mmcmpPacked(const std::string& module);

// Modules of each way through the order list, with how long each of their songs plays.
struct PlayedModule {
    std::string name;  // a file name, with the kind's extension
    std::string bytes;
    std::string kind;
    std::vector<double> songs;  // each song's seconds, the first song's the module's
    std::string songName = {};  // the first song's name, where the module names its songs
};
const std::vector<PlayedModule>& playedModules();
// GoogleTest shows a module by its name.
inline void PrintTo(const PlayedModule& module, std::ostream* out) { *out << module.name; }

// An Impulse Tracker module that the player takes seconds over: `subsongs` subsongs of
// `ordersEach` orders each, all of one empty pattern of 1,024 rows. Working out each subsong's
// length, the player plays the song to its start, so the time grows as the square of the
// subsongs: 200 of 20 orders take seconds.
std::string slowToPlay(int subsongs, int ordersEach);

}  // namespace modpeek::testing
