// The other containers of wave audio: RIFX, RIFF with its numbers big-endian; RF64, whose
// "ds64" chunk holds the 64-bit sizes that RIFF cannot; and Sony's Wave64, whose chunks are
// named by GUIDs and sized in 64 bits.
#include <array>

#include "formats/chunks.h"
#include "formats/readings.h"
#include "formats/sound_readings.h"

namespace modpeek::readings {

namespace {

std::optional<std::uint64_t> valueOrNone(std::optional<std::uint32_t> value) {
    if (!value) return std::nullopt;
    return *value;
}

std::optional<std::uint64_t> le64(const HeldBytes& bytes, std::uint64_t at) {
    const auto low = bytes.le32(at);
    const auto high = bytes.le32(at + 4);
    if (!low || !high) return std::nullopt;
    return std::uint64_t{*high} << 32 | *low;
}

// Compressed audio lasts the frames that its "fact" chunk (or RF64's "ds64") counts, over the
// rate; uncompressed audio, PCM of integers or floats in any of its format tags, and compressed
// audio with no count, its data's bytes over the byte rate.
Value waveSeconds(std::uint32_t audioFormat, std::optional<std::uint64_t> dataBytes,
                  std::optional<std::uint32_t> byteRate, std::optional<std::uint64_t> frames,
                  std::optional<std::uint32_t> rate) {
    if (audioFormat != 1 && frames && *frames > 0 && rate) return seconds(static_cast<double>(*frames), *rate);
    if (!dataBytes || !byteRate) return {};
    return seconds(static_cast<double>(*dataBytes), *byteRate);
}

}  // namespace

std::optional<HeldBytes> rifxFormat(const Examined& file) { return firstChunk(file.bytes(), 12, kIffChunks, "fmt "); }

// The "data" chunk lies wherever the file puts it, and "fact" beside it for compressed audio.
Value rifxDuration(const Examined& file) {
    const std::optional<HeldBytes> format = file.part(rifxFormat);
    const auto audioFormat = format ? format->be16(0) : std::nullopt;
    if (!audioFormat) return {};
    const std::optional<ChunkPlace> data = chunkPlaceInFile(file.reader(), 12, kIffChunks, "data");
    const std::optional<HeldBytes> fact = *audioFormat != 1 ? chunkWherever(file, 12, kIffChunks, "fact") : std::nullopt;
    const std::optional<std::uint64_t> frames = fact ? valueOrNone(fact->be32(0)) : std::nullopt;
    if (!data || data->size == 0xFFFFFFFF) return {};
    return waveSeconds(*audioFormat, data->size, format->be32(8), frames, format->be32(4));
}

// The "ds64" chunk comes first: the RIFF size, the data size and the sample count, 64 bits each.
std::optional<HeldBytes> rf64Sizes(const Examined& file) {
    if (!file.bytes().startsWith(12, "ds64")) return std::nullopt;
    return firstChunk(file.bytes(), 12, kRiffChunks, "ds64");
}

Value rf64Duration(const Examined& file) {
    const std::optional<HeldBytes> format = file.part(waveFormat);
    const std::optional<HeldBytes> sizes = file.part(rf64Sizes);
    const auto audioFormat = format ? format->le16(0) : std::nullopt;
    if (!audioFormat || !sizes) return {};
    return waveSeconds(*audioFormat, le64(*sizes, 8), format->le32(8), le64(*sizes, 16), format->le32(4));
}

std::optional<LeastLength> rf64LeastLength(const Examined& file) {
    if (const std::optional<LeastLength> cut = cutInsideHeader(file, 28)) return cut;  // through the RIFF size
    const std::optional<HeldBytes> sizes = file.part(rf64Sizes);
    const std::optional<std::uint64_t> riffSize = sizes ? le64(*sizes, 0) : std::nullopt;
    if (!riffSize || *riffSize > UINT64_MAX - 8) return std::nullopt;
    return LeastLength{8 + *riffSize, true};
}

namespace {

// Wave64 names its container and chunks by GUIDs whose first four bytes spell the RIFF ids;
// each chunk's 64-bit size counts its own 24-byte header, and the next starts at a multiple of 8.
constexpr std::string_view kWave64Tail("\xF3\xAC\xD3\x11\x8C\xD1\x00\xC0\x4F\x8E\xDB\x8A", 12);

struct Wave64Chunk {
    std::uint64_t data;
    std::uint64_t size;  // of its data
};

// Walked through the whole file, each chunk's header read where it lies.
std::optional<Wave64Chunk> wave64Chunk(FileReader& reader, std::string_view id) {
    const std::string guid = std::string(id) + std::string(kWave64Tail);
    for (std::uint64_t at = 40; reader.step();) {
        const std::optional<HeldBytes> header = reader.bytes(at, 24);
        const std::optional<std::uint64_t> size = header ? le64(*header, 16) : std::nullopt;
        if (!size || *size < 24) return std::nullopt;
        if (header->startsWith(0, guid)) return Wave64Chunk{at + 24, *size - 24};
        if (*size > UINT64_MAX - 7 - at) return std::nullopt;
        at += (*size + 7) / 8 * 8;
    }
    return std::nullopt;
}

}  // namespace

std::optional<HeldBytes> wave64Format(const Examined& file) {
    const std::optional<Wave64Chunk> format = wave64Chunk(file.reader(), "fmt ");
    if (!format) return std::nullopt;
    if (std::optional<HeldBytes> whole = file.reader().bytes(format->data, format->size)) return whole;
    return file.bytes().part(format->data, format->size);
}

Value wave64Duration(const Examined& file) {
    const std::optional<HeldBytes> format = file.part(wave64Format);
    const auto audioFormat = format ? format->le16(0) : std::nullopt;
    if (!audioFormat) return {};
    const std::optional<Wave64Chunk> data = wave64Chunk(file.reader(), "data");
    const std::optional<Wave64Chunk> fact = *audioFormat != 1 ? wave64Chunk(file.reader(), "fact") : std::nullopt;
    const std::optional<HeldBytes> frames = fact ? file.reader().bytes(fact->data, 8) : std::nullopt;
    if (!data) return {};
    return waveSeconds(*audioFormat, data->size, format->le32(8), frames ? le64(*frames, 0) : std::nullopt,
                       format->le32(4));
}

std::optional<LeastLength> wave64LeastLength(const Examined& file) {
    const std::optional<std::uint64_t> size = le64(file.bytes(), 16);
    if (!size) return std::nullopt;
    return LeastLength{*size, true};
}

bool isWave64(const HeldBytes& bytes) {
    return bytes.startsWith(0, std::string_view("riff\x2E\x91\xCF\x11\xA5\xD6\x28\xDB\x04\xC1\x00\x00", 16)) &&
           bytes.startsWith(24, std::string("wave") + std::string(kWave64Tail));
}

}  // namespace modpeek::readings
