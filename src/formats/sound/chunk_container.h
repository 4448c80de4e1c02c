// What the RIFF and IFF families share: a container of chunks whose eight-byte header gives its
// size, and one walk of its top chunks from 12 through the file, made once a record, that every
// value of the file finds its chunks in.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "formats/chunks.h"
#include "formats/layout.h"

namespace modpeek::readings {

// The walks, of little-endian sizes (RIFF) and of big-endian ones (IFF: AIFF, 8SVX; RIFX).
const ChunkList& riffChunks(const Examined& file);
const ChunkList& iffChunks(const Examined& file);

// The data of the first chunk of that id wherever it lies, read where it lies, or where the file
// ends inside it, as much as the first read holds.
std::optional<HeldBytes> chunkWherever(const Examined& file, const ChunkList& walk, std::string_view id);

// The container's own size and its eight bytes of header.
std::optional<LeastLength> riffLeastLength(const Examined& file);
std::optional<LeastLength> iffLeastLength(const Examined& file);

// Whether a chunk that a RIFF, or an IFF or RIFX, file holds is cut by the end of the file.
Value truncatedRiff(const Examined& file);
Value truncatedIff(const Examined& file);

}  // namespace modpeek::readings
