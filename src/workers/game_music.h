// The music of game consoles and home computers (NSF, SPC, GBS, VGM and the rest), as the game
// music emulator reads it: each track's names and the length the file states. The emulator is
// libgme, and it runs only in a worker.
#pragma once

#include <span>
#include <string>

#include "workers/wire.h"

namespace modpeek {

// "libgme 0.6.3".
std::string gameMusicPlayerVersion();

// Whether a file that begins so begins with a signature of the emulator's.
bool emulatorKnows(std::span<const std::uint8_t> start);

// The emulator's reading of a whole file: its system, the first track's texts, and every track
// with the length that the file states for it (none where it states none, and the emulator
// would play it until it is stopped). Nothing is played.
PlayAnswer readGameMusic(std::span<const std::uint8_t> file);

}  // namespace modpeek
