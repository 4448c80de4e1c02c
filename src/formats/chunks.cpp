#include "formats/chunks.h"

namespace modpeek {

std::optional<ChunkPlace> firstChunkPlace(const HeldBytes& bytes, std::uint64_t start, const ChunkStyle& style,
                                          std::string_view id) {
    const std::uint64_t headerWidth = style.idWidth + 4;
    for (std::uint64_t at = start; bytes.holds(at, headerWidth);) {
        const std::uint32_t size = *(style.bigEndian ? bytes.be32(at + style.idWidth) : bytes.le32(at + style.idWidth));
        if (bytes.startsWith(at, id)) return ChunkPlace{at + headerWidth, size};
        at += headerWidth + size + (style.evenPadding ? size % 2 : 0);
    }
    return std::nullopt;
}

std::optional<HeldBytes> firstChunk(const HeldBytes& bytes, std::uint64_t start, const ChunkStyle& style,
                                    std::string_view id) {
    const std::optional<ChunkPlace> place = firstChunkPlace(bytes, start, style, id);
    if (!place) return std::nullopt;
    return bytes.part(place->data, place->size);
}

}  // namespace modpeek
