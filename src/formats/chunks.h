// Walks of the chunks and blocks that many formats lay their headers in, never past the bytes
// held: each step moves on by at least its own header, so no walk can loop, and each is a step
// of the file's work budget.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "formats/file_reader.h"
#include "formats/held_bytes.h"

namespace modpeek {

// How a family of formats lays its chunks: an id, a size of four bytes in the given order, the
// data, and for RIFF and IFF a pad byte after data of an odd size.
struct ChunkStyle {
    std::uint32_t idWidth;
    bool bigEndian;
    bool evenPadding;
};

inline constexpr ChunkStyle kRiffChunks{4, false, true};
inline constexpr ChunkStyle kIffChunks{4, true, true};
inline constexpr ChunkStyle kOktalyzerChunks{4, true, false};
inline constexpr ChunkStyle kDigitrakkerBlocks{2, false, false};
inline constexpr ChunkStyle kDelusionChunks{4, false, false};

// Where the data of the first chunk of that id in a walk from `start` begins, and its size as
// the chunk's header gives it; none once the walk leaves the bytes held.
struct ChunkPlace {
    std::uint64_t data;
    std::uint32_t size;
};
std::optional<ChunkPlace> firstChunkPlace(const HeldBytes& bytes, std::uint64_t start, const ChunkStyle& style,
                                          std::string_view id);

// That chunk's data, cut where the read ended, its length the chunk's size.
std::optional<HeldBytes> firstChunk(const HeldBytes& bytes, std::uint64_t start, const ChunkStyle& style,
                                    std::string_view id);

// The same walk through the whole file, each chunk's header read where it lies, for as long as
// the reader's budget lasts; none where the walk ends, or its reads do, before that chunk.
std::optional<ChunkPlace> chunkPlaceInFile(FileReader& reader, std::uint64_t start, const ChunkStyle& style,
                                           std::string_view id);

}  // namespace modpeek
