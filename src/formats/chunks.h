// The walk of the chunks and blocks that many formats lay their headers in: each step moves on
// by at least its own header, so no walk can loop, and each is a step of the file's work budget.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "formats/file_reader.h"
#include "formats/held_bytes.h"

namespace modpeek {

// How a family of formats lays its chunks: an id, a size in the given order, the data, and for
// RIFF and IFF a pad byte after data of an odd size. Wave64's size counts the chunk's own header,
// and its next chunk starts at a multiple of 8 bytes from the one before. NSFE gives the size
// before the id.
struct ChunkStyle {
    std::uint32_t idWidth;
    bool bigEndian;
    bool evenPadding;
    std::uint32_t sizeWidth = 4;
    bool sizeCountsHeader = false;
    std::uint64_t alignment = 1;
    bool sizeFirst = false;
};

inline constexpr ChunkStyle kRiffChunks{4, false, true};
inline constexpr ChunkStyle kIffChunks{4, true, true};
inline constexpr ChunkStyle kOktalyzerChunks{4, true, false};
inline constexpr ChunkStyle kMidiChunks{4, true, false};
inline constexpr ChunkStyle kDigitrakkerBlocks{2, false, false};
inline constexpr ChunkStyle kDelusionChunks{4, false, false};
// Wave64's ids are GUIDs.
inline constexpr ChunkStyle kWave64Chunks{16, false, false, 8, true, 8};
inline constexpr ChunkStyle kNsfeChunks{4, false, false, 4, false, 1, true};

// One chunk of a walk through the file: its id, held as long as the reader lives, where its
// header and its data begin, and its data's size as the header gives it.
struct WalkedChunk {
    std::string_view id;
    std::uint64_t at;
    std::uint64_t data;
    std::uint64_t size;
};

// The chunks in file order, as far as the walk read them.
struct ChunkList {
    std::vector<WalkedChunk> chunks;
    std::uint64_t end = 0;  // where the walk met no header

    // The first chunk of that id; none where the walk ended before one.
    const WalkedChunk* first(std::string_view id) const;
    // Where the walk ended unread, as the least length of a file that must hold one more chunk:
    // a bound where that header lies past the file's end; none where a read or the budget ran
    // out inside the file.
    std::optional<std::uint64_t> endPastFile(std::uint64_t fileSize, std::uint64_t headerWidth) const;
};

// The walk from `start` through the whole file, each chunk's header read where it lies: it ends
// where a header cannot be read (the end of the file, a failed read) or is no header, or the
// budget runs out.
// A family walks its file once a record and reads all it needs from the list.
ChunkList walkChunks(FileReader& reader, std::uint64_t start, const ChunkStyle& style);

// The data of the walk's first chunk of that id where its header lies in the bytes held, cut
// where they end.
std::optional<HeldBytes> heldChunk(const HeldBytes& held, const ChunkList& walk, std::string_view id);

}  // namespace modpeek
