#include "formats/chunks.h"

namespace modpeek {

std::optional<HeldBytes> firstChunk(const HeldBytes& bytes, std::uint64_t start, const ChunkStyle& style,
                                    std::string_view id) {
    const std::uint64_t headerWidth = style.idWidth + 4;
    for (std::uint64_t at = start; bytes.holds(at, headerWidth);) {
        const std::uint32_t size = *(style.bigEndian ? bytes.be32(at + style.idWidth) : bytes.le32(at + style.idWidth));
        if (bytes.startsWith(at, id)) return bytes.part(at + headerWidth, size);
        at += headerWidth + size + (style.evenPadding ? size % 2 : 0);
    }
    return std::nullopt;
}

}  // namespace modpeek
