#include "formats/sound/chunk_container.h"

#include <algorithm>

namespace modpeek::readings {
namespace {

// A container's size of 0xFFFFFFFF is a recording that was never finished: it says nothing.
std::optional<LeastLength> containerLength(std::optional<std::uint32_t> size) {
    if (!size || *size == 0xFFFFFFFF) return std::nullopt;
    return LeastLength{8 + std::uint64_t{*size}, true};
}

// The top chunks, from 12 on.
ChunkList riffWalk(const Examined& file) { return walkChunks(file.reader(), 12, kRiffChunks); }
ChunkList iffWalk(const Examined& file) { return walkChunks(file.reader(), 12, kIffChunks); }

// A file of chunks is cut where a chunk it holds is: the walk of its top chunks, up to the end
// of the container or of the file, meets one whose data runs past the end of the file. A
// container size that overstates the whole (by its own header, by the pad byte a last chunk of
// odd size lacks, or by more) is no cut, nor are a few bytes after the last chunk, too few for
// a chunk's header. Unknown where the walk's reads or work run out first, or where a size is
// 0xFFFFFFFF, a recording that was never finished.
Value chunkCut(const Examined& file, const ChunkList& walk, const ChunkStyle& style) {
    const std::uint64_t size = file.reader().fileSize();
    const auto declared = style.bigEndian ? file.bytes().be32(4) : file.bytes().le32(4);
    if (!declared) return true;  // cut inside the container's own header
    if (*declared == 0xFFFFFFFF) return {};
    const std::uint64_t end = std::min(size, 8 + std::uint64_t{*declared});
    const auto inside = [&](std::uint64_t at) { return at < end && end - at >= 8; };
    for (const WalkedChunk& chunk : walk.chunks) {
        if (!inside(chunk.at)) return false;
        if (chunk.size == 0xFFFFFFFF) return {};
        if (chunk.size > size - chunk.at - 8) return true;
    }
    if (inside(walk.end)) return {};
    return false;
}

}  // namespace

const ChunkList& riffChunks(const Examined& file) { return file.parsed(riffWalk); }
const ChunkList& iffChunks(const Examined& file) { return file.parsed(iffWalk); }

std::optional<HeldBytes> chunkWherever(const Examined& file, const ChunkList& walk, std::string_view id) {
    const WalkedChunk* chunk = walk.first(id);
    if (chunk == nullptr) return std::nullopt;
    if (file.bytes().fileSize() - chunk->data < chunk->size) return file.bytes().part(chunk->data, chunk->size);
    return file.reader().bytes(chunk->data, chunk->size);
}

std::optional<LeastLength> riffLeastLength(const Examined& file) { return containerLength(file.bytes().le32(4)); }

std::optional<LeastLength> iffLeastLength(const Examined& file) { return containerLength(file.bytes().be32(4)); }

Value truncatedRiff(const Examined& file) { return chunkCut(file, riffChunks(file), kRiffChunks); }

Value truncatedIff(const Examined& file) { return chunkCut(file, iffChunks(file), kIffChunks); }

}  // namespace modpeek::readings
