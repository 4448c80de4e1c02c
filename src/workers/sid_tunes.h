// C64 SID tunes as libsidplayfp reads them, in a worker: the songs a tune holds and the digests
// by which the High Voltage SID Collection's table of song lengths names it. A tune's lengths
// are not in the file.
#pragma once

#include <span>
#include <string>

#include "workers/wire.h"

namespace modpeek {

// "libsidplayfp 2.4.2".
std::string sidPlayerVersion();

// The tune's songs, untimed, and its digests: of the whole file, as the collection's
// Songlengths.md5 has named tunes since its 68th release, and of the parts the earlier releases
// hashed.
PlayAnswer readSidTune(std::span<const std::uint8_t> file);

}  // namespace modpeek
