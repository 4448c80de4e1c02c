#include "formats/sound/chunk_container.h"

#include <algorithm>

namespace modpeek::readings {

namespace {

// A container's size of 0xFFFFFFFF is a recording that was never finished: it says nothing.
std::optional<LeastLength> containerLength(std::optional<std::uint32_t> size) {
    if (!size || *size == 0xFFFFFFFF) return std::nullopt;
    return LeastLength{8 + std::uint64_t{*size}, true};
}

// A file of chunks is cut where a chunk it holds is: the walk of its top chunks, up to the end
// of the container or of the file, meets one whose data runs past the end of the file. A
// container size that overstates the whole (by its own header, by the pad byte a last chunk of
// odd size lacks, or by more) is no cut, nor are a few bytes after the last chunk, too few for
// a chunk's header. Unknown where the walk's reads or work run out first, or where a size is
// 0xFFFFFFFF, a recording that was never finished.
Value chunkCut(const Examined& file, const ChunkStyle& style) {
    FileReader& reader = file.reader();
    const std::uint64_t size = reader.fileSize();
    const auto declared = style.bigEndian ? file.bytes().be32(4) : file.bytes().le32(4);
    if (!declared) return true;  // cut inside the container's own header
    if (*declared == 0xFFFFFFFF) return {};
    const std::uint64_t end = std::min(size, 8 + std::uint64_t{*declared});
    for (std::uint64_t at = 12; at < end && end - at >= 8;) {
        const std::optional<HeldBytes> header = reader.bytes(at, 8);
        if (!header || !reader.step()) return {};
        const std::uint64_t length = *(style.bigEndian ? header->be32(4) : header->le32(4));
        if (length == 0xFFFFFFFF) return {};
        if (length > size - at - 8) return true;
        at += 8 + length + (style.evenPadding ? length % 2 : 0);
    }
    return false;
}

}  // namespace

// RIFF, AIFF and 8SVX: the container's own size and its eight bytes of header.
std::optional<LeastLength> riffLeastLength(const Examined& file) { return containerLength(file.bytes().le32(4)); }

std::optional<LeastLength> iffLeastLength(const Examined& file) { return containerLength(file.bytes().be32(4)); }

// Whether a chunk that a RIFF, or an IFF or RIFX, file holds is cut by the end of the file.
Value riffChunkCut(const Examined& file) { return chunkCut(file, kRiffChunks); }

Value iffChunkCut(const Examined& file) { return chunkCut(file, kIffChunks); }

}  // namespace modpeek::readings
