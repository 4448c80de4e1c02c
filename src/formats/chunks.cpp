/*
 * Lists a file's chunks from their headers alone, then answers lookups from that list. The walk
 * decodes each size as the style directs and jumps over the data without reading it. The ids stay
 * views into the reader's bytes, so the list must not outlive the reader.
 */
#include "formats/chunks.h"

#include <algorithm>

namespace modpeek {

const WalkedChunk* ChunkList::first(std::string_view id) const {
    const auto found =
        std::find_if(chunks.begin(), chunks.end(), [&](const WalkedChunk& chunk) { return chunk.id == id; });
    return found == chunks.end() ? nullptr : &*found;
}

std::optional<std::uint64_t> ChunkList::endPastFile(std::uint64_t fileSize, std::uint64_t headerWidth) const {
    // With headers of 8 bytes and a walk ended at 100, a file of 104 bytes gives 108; one of 108
    // gives none.
    if (end <= fileSize && fileSize - end >= headerWidth) return std::nullopt;
    return end > UINT64_MAX - headerWidth ? UINT64_MAX : end + headerWidth;
}

std::optional<HeldBytes> heldChunk(const HeldBytes& held, const ChunkList& walk, std::string_view id) {
    const WalkedChunk* chunk = walk.first(id);
    // The header must be held whole; the data may be cut, even to nothing.
    if (chunk == nullptr || !held.holds(chunk->at, chunk->data - chunk->at)) return std::nullopt;
    return held.part(chunk->data, chunk->size);
}

namespace {

std::uint64_t statedSize(const HeldBytes& header, const ChunkStyle& style) {
    const std::uint64_t at = style.sizeFirst ? 0 : style.idWidth;
    // Dereferenced unchecked, as walkChunks passes only headers read to their full width.
    if (style.sizeWidth == 8) return *(style.bigEndian ? header.be64(at) : header.le64(at));
    return *(style.bigEndian ? header.be32(at) : header.le32(at));
}

}  // namespace

ChunkList walkChunks(FileReader& reader, std::uint64_t start, const ChunkStyle& style) {
    const std::uint64_t headerWidth = style.idWidth + style.sizeWidth;
    ChunkList walk;
    std::uint64_t at = start;
    for (;;) {
        const std::optional<HeldBytes> header = reader.bytes(at, headerWidth);
        if (!header || !reader.step()) break;
        const std::uint64_t stated = statedSize(*header, style);
        if (style.sizeCountsHeader && stated < headerWidth) break;
        const std::uint64_t size = style.sizeCountsHeader ? stated - headerWidth : stated;
        const std::uint64_t idAt = style.sizeFirst ? style.sizeWidth : 0;
        walk.chunks.push_back({*header->raw(idAt, style.idWidth), at, at + headerWidth, size});
        const std::uint64_t whole = headerWidth + size + (style.evenPadding ? size % 2 : 0);
        // Stops before the rounding below can wrap; the chunk is already listed, and the end stays
        // at its header.
        if (whole > UINT64_MAX - (style.alignment - 1) - at) break;
        // Rounded up: with an alignment of 8, a whole of 25 moves on by 32.
        at += (whole + style.alignment - 1) / style.alignment * style.alignment;
    }
    walk.end = at;
    return walk;
}

}  // namespace modpeek
