// What the RIFF and IFF families share: a container of chunks whose eight-byte header gives its
// size, and one walk of its top chunks from 12 through the file, made once a record, that every
// value of the file finds its chunks in.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "formats/chunks.h"
#include "formats/layout.h"

namespace modpeek::readings {

struct TopChunk {
    std::string_view id;  // held as long as the reader lives
    std::uint64_t at;     // its header
    std::uint32_t size;   // of its data, as the header gives it
    std::uint64_t data() const { return at + 8; }
};

// The top chunks in file order, as far as the walk read them: it ends where a header cannot be
// read (the end of the file, a failed read) or the work budget runs out.
struct TopChunks {
    std::vector<TopChunk> chunks;
    std::uint64_t end = 12;  // where the walk met no header

    // The first chunk of that id; none where the walk ended before one.
    const TopChunk* first(std::string_view id) const;
};

// The walks, of little-endian sizes (RIFF) and of big-endian ones (IFF: AIFF, 8SVX; RIFX).
const TopChunks& riffChunks(const Examined& file);
const TopChunks& iffChunks(const Examined& file);

// The data of the first chunk of that id wherever it lies, read where it lies, or where the file
// ends inside it, as much as the first read holds.
std::optional<HeldBytes> chunkWherever(const Examined& file, const TopChunks& walk, std::string_view id);
// The data of the first chunk of that id where its header lies in the first read, cut where the
// read ends.
std::optional<HeldBytes> chunkHeld(const Examined& file, const TopChunks& walk, std::string_view id);

// The container's own size and its eight bytes of header.
std::optional<LeastLength> riffLeastLength(const Examined& file);
std::optional<LeastLength> iffLeastLength(const Examined& file);

// Whether a chunk that a RIFF, or an IFF or RIFX, file holds is cut by the end of the file.
Value riffChunkCut(const Examined& file);
Value iffChunkCut(const Examined& file);

}  // namespace modpeek::readings
