#include "formats/chunks.h"

namespace modpeek {

namespace {

// Every step moves on by at least a chunk's header, so a walk ends where the headers do.
template <typename ReadHeader>
std::optional<ChunkPlace> walkTo(ReadHeader readHeader, std::uint64_t start, const ChunkStyle& style,
                                 std::string_view id) {
    const std::uint64_t headerWidth = style.idWidth + 4;
    for (std::uint64_t at = start;;) {
        const std::optional<HeldBytes> header = readHeader(at, headerWidth);
        if (!header || !header->step()) return std::nullopt;
        const std::uint32_t size = *(style.bigEndian ? header->be32(style.idWidth) : header->le32(style.idWidth));
        if (header->startsWith(0, id)) return ChunkPlace{at + headerWidth, size};
        at += headerWidth + size + (style.evenPadding ? size % 2 : 0);
    }
}

}  // namespace

std::optional<ChunkPlace> firstChunkPlace(const HeldBytes& bytes, std::uint64_t start, const ChunkStyle& style,
                                          std::string_view id) {
    const auto held = [&](std::uint64_t at, std::uint64_t width) -> std::optional<HeldBytes> {
        if (!bytes.holds(at, width)) return std::nullopt;
        return bytes.part(at, width);
    };
    return walkTo(held, start, style, id);
}

std::optional<ChunkPlace> chunkPlaceInFile(FileReader& reader, std::uint64_t start, const ChunkStyle& style,
                                           std::string_view id) {
    return walkTo([&](std::uint64_t at, std::uint64_t width) { return reader.bytes(at, width); }, start, style, id);
}

std::optional<HeldBytes> firstChunk(const HeldBytes& bytes, std::uint64_t start, const ChunkStyle& style,
                                    std::string_view id) {
    const std::optional<ChunkPlace> place = firstChunkPlace(bytes, start, style, id);
    if (!place) return std::nullopt;
    return bytes.part(place->data, place->size);
}

}  // namespace modpeek
