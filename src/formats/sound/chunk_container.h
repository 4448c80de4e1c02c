// What the RIFF and IFF families share: a container of chunks whose eight-byte header gives its
// size, and the walk of its top chunks that tells a file cut inside one.
#pragma once

#include <optional>

#include "formats/chunks.h"
#include "formats/layout.h"

namespace modpeek::readings {

// The container's own size and its eight bytes of header: little-endian in RIFF, big-endian in
// IFF (AIFF, 8SVX) and RIFX.
std::optional<LeastLength> riffLeastLength(const Examined& file);
std::optional<LeastLength> iffLeastLength(const Examined& file);

// Whether a chunk that a RIFF, or an IFF or RIFX, file holds is cut by the end of the file.
Value riffChunkCut(const Examined& file);
Value iffChunkCut(const Examined& file);

}  // namespace modpeek::readings
