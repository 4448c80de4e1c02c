// Wave audio in all four of its containers: RIFF ("WAVE"), RIFX (its numbers big-endian), RF64
// (64-bit sizes in a "ds64" chunk) and Sony Wave64 (GUIDs for ids, 64-bit sizes).
#include "formats/kinds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/chunks.h"
#include "formats/readings.h"
#include "formats/sound/chunk_container.h"
#include "formats/tags/tags.h"

namespace modpeek {
namespace {

using namespace readings;

// A RIFF file of another form type (AVI, WebP, ...) is no wave file.
bool waveStructure(const HeldBytes& bytes) { return bytes.startsWith(8, "WAVE"); }

// The chunks lie wherever the file puts them: a drum kit's "data" may follow a "PAD " chunk that
// ends past the first read.
std::optional<HeldBytes> waveFormat(const Examined& file) { return chunkWherever(file, riffChunks(file), "fmt "); }

std::optional<HeldBytes> waveFact(const Examined& file) { return chunkWherever(file, riffChunks(file), "fact"); }

// WAVE_FORMAT_EXTENSIBLE (0xFFFE) keeps the real format in the first two bytes of its sub-format
// GUID, after the valid bits and the channel mask, in 22 bytes of extension.
std::optional<HeldBytes> extensible(const HeldBytes& format) {
    const auto audioFormat = format.le16(0);
    const auto extension = format.le16(16);
    if (!audioFormat || !extension || *audioFormat != 0xFFFE || *extension < 22) return std::nullopt;
    return format.part(18, 22);
}

// The extensible format's sub-format code, valid bits a sample and channel mask.
Value waveSubFormat(const HeldBytes& format) {
    const std::optional<HeldBytes> extension = extensible(format);
    return extension ? valueOf(extension->le16(6)) : Value();
}

// PCM of integers or of floats, under its own format tag or the extensible format's.
bool uncompressed(const HeldBytes& format) {
    const auto audioFormat = format.le16(0);
    if (!audioFormat) return false;
    const Value subFormat = waveSubFormat(format);
    const auto* sub = std::get_if<std::int64_t>(&subFormat);
    return *audioFormat == 1 || *audioFormat == 3 || (sub != nullptr && (*sub == 1 || *sub == 3));
}

// The bytes a second of audio takes: the byte rate as stored, or the rate times a frame of all
// channels' samples where it is stored as 0, or where a PCM header contradicts itself (a byte
// rate that is not the rate times the block, or a block that is not the channels' samples):
// players count the frames by the channels and bits it states.
std::optional<std::uint64_t> waveByteRate(const HeldBytes& format) {
    const auto audioFormat = format.le16(0);
    const auto channels = format.le16(2);
    const auto rate = format.le32(4);
    const auto byteRate = format.le32(8);
    const auto block = format.le16(12);
    const auto bits = format.le16(14);
    if (!audioFormat || !byteRate || !rate || !channels || !block || !bits) return std::nullopt;
    const std::uint64_t frame = std::uint64_t{*channels} * ((*bits + 7) / 8);
    const bool contradicts = uncompressed(format) && (*byteRate != std::uint64_t{*rate} * *block || *block != frame);
    if (*byteRate != 0 && !contradicts) return *byteRate;
    return std::uint64_t{*rate} * frame;
}

Value waveValidBits(const HeldBytes& format) {
    const std::optional<HeldBytes> extension = extensible(format);
    return extension ? valueOf(extension->le16(0)) : Value();
}

Value waveChannelMask(const HeldBytes& format) {
    const std::optional<HeldBytes> extension = extensible(format);
    return extension ? valueOf(extension->le32(2)) : Value();
}

// Compressed audio counts its frames in "fact"; uncompressed audio lasts its data's bytes over the
// byte rate, whatever a "fact" chunk beside it says. A size of 0xFFFFFFFF is a recording that was
// never finished, or one too large for RIFF.
Value waveDuration(const Examined& file) {
    const HeldBytes format = file.part(waveFormat).value_or(HeldBytes());
    const auto audioFormat = format.le16(0);
    if (audioFormat && !uncompressed(format)) {
        if (const std::optional<HeldBytes> fact = file.part(waveFact)) {
            const auto frames = fact->le32(0);
            const auto rate = format.le32(4);
            if (!frames || !rate) return {};
            return seconds(*frames, *rate);
        }
    }
    const WalkedChunk* data = riffChunks(file).first("data");
    const std::optional<std::uint64_t> byteRate = waveByteRate(format);
    if (data == nullptr || !byteRate || data->size == 0xFFFFFFFF) return {};
    // A file cut inside its data lasts as long as the data it holds.
    const std::uint64_t held = std::min<std::uint64_t>(data->size, file.bytes().fileSize() - data->data);
    return seconds(static_cast<double>(held), static_cast<double>(*byteRate));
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

// RIFX, RF64 and Wave64: the format chunk, the length of the recording and of the container.
std::optional<HeldBytes> rifxFormat(const Examined& file) { return heldChunk(file.bytes(), iffChunks(file), "fmt "); }

// The "data" chunk lies wherever the file puts it, and "fact" beside it for compressed audio.
Value rifxDuration(const Examined& file) {
    const std::optional<HeldBytes> format = file.part(rifxFormat);
    const auto audioFormat = format ? format->be16(0) : std::nullopt;
    if (!audioFormat) return {};
    const WalkedChunk* data = iffChunks(file).first("data");
    const std::optional<HeldBytes> fact =
        *audioFormat != 1 ? chunkWherever(file, iffChunks(file), "fact") : std::nullopt;
    const std::optional<std::uint64_t> frames = fact ? valueOrNone(fact->be32(0)) : std::nullopt;
    if (data == nullptr || data->size == 0xFFFFFFFF) return {};
    return waveSeconds(*audioFormat, data->size, format->be32(8), frames, format->be32(4));
}

// The "ds64" chunk comes first: the RIFF size, the data size and the sample count, 64 bits each.
std::optional<HeldBytes> rf64Sizes(const Examined& file) {
    if (!file.bytes().startsWith(12, "ds64")) return std::nullopt;
    return heldChunk(file.bytes(), riffChunks(file), "ds64");
}

Value rf64Duration(const Examined& file) {
    const std::optional<HeldBytes> format = file.part(waveFormat);
    const std::optional<HeldBytes> sizes = file.part(rf64Sizes);
    const auto audioFormat = format ? format->le16(0) : std::nullopt;
    if (!audioFormat || !sizes) return {};
    return waveSeconds(*audioFormat, sizes->le64(8), format->le32(8), sizes->le64(16), format->le32(4));
}

std::optional<LeastLength> rf64LeastLength(const Examined& file) {
    if (const std::optional<LeastLength> cut = cutInsideHeader(file, 28)) return cut;  // through the RIFF size
    const std::optional<HeldBytes> sizes = file.part(rf64Sizes);
    const std::optional<std::uint64_t> riffSize = sizes ? sizes->le64(0) : std::nullopt;
    if (!riffSize || *riffSize > UINT64_MAX - 8) return std::nullopt;
    return LeastLength{8 + *riffSize, true};
}

// Wave64 names its container and chunks by GUIDs whose first four bytes spell the RIFF ids;
// each chunk's 64-bit size counts its own 24-byte header, and the next starts at a multiple of 8.
constexpr std::string_view kWave64Tail("\xF3\xAC\xD3\x11\x8C\xD1\x00\xC0\x4F\x8E\xDB\x8A", 12);

// The chunks after the container's 40-byte header, walked once a record.
ChunkList wave64Walk(FileReader& reader) { return walkChunks(reader, 40, kWave64Chunks); }

const WalkedChunk* wave64Chunk(FileReader& reader, std::string_view id) {
    return reader.walked(wave64Walk).first(std::string(id) + std::string(kWave64Tail));
}

std::optional<HeldBytes> wave64Format(const Examined& file) {
    const WalkedChunk* format = wave64Chunk(file.reader(), "fmt ");
    if (!format) return std::nullopt;
    if (std::optional<HeldBytes> whole = file.reader().bytes(format->data, format->size)) return whole;
    return file.bytes().part(format->data, format->size);
}

Value wave64Duration(const Examined& file) {
    const std::optional<HeldBytes> format = file.part(wave64Format);
    const auto audioFormat = format ? format->le16(0) : std::nullopt;
    if (!audioFormat) return {};
    const WalkedChunk* data = wave64Chunk(file.reader(), "data");
    const WalkedChunk* fact = *audioFormat != 1 ? wave64Chunk(file.reader(), "fact") : nullptr;
    const std::optional<HeldBytes> frames = fact != nullptr ? file.reader().bytes(fact->data, 8) : std::nullopt;
    if (data == nullptr) return {};
    return waveSeconds(*audioFormat, data->size, format->le32(8), frames ? frames->le64(0) : std::nullopt,
                       format->le32(4));
}

std::optional<LeastLength> wave64LeastLength(const Examined& file) {
    const std::optional<std::uint64_t> size = file.bytes().le64(16);
    if (!size) return std::nullopt;
    return LeastLength{*size, true};
}

bool isWave64(const HeldBytes& bytes) {
    return bytes.startsWith(0, std::string_view("riff\x2E\x91\xCF\x11\xA5\xD6\x28\xDB\x04\xC1\x00\x00", 16)) &&
           bytes.startsWith(24, std::string("wave") + std::string(kWave64Tail));
}

// The first "LIST" chunk of type "INFO" among the top ones.
Tags waveTags(const Examined& file) {
    FileReader& reader = file.reader();
    for (const WalkedChunk& chunk : riffChunks(file).chunks) {
        if (reader.fileSize() - chunk.at < 12) break;
        const std::optional<HeldBytes> header = reader.bytes(chunk.at, 12);
        if (!header) break;
        if (!header->startsWith(0, "LIST") || !header->startsWith(8, "INFO")) continue;
        if (std::optional<Tags> tags = riffInfoTags(reader, chunk.at + 12, chunk.size)) return std::move(*tags);
    }
    return {};
}

constexpr Field kWaveFile[] = {
    labelled("RIFF type", textField("riff_type", 8, 4)),
    fieldIn(waveFormat, le16Field("audio_format", 0)),
    fieldIn(waveFormat, le16Field("channels", 2)),
    fieldIn(waveFormat, le32Field("sample_rate", 4)),
    fieldIn(waveFormat, le16Field("bits_per_sample", 14)),
    fieldIn(waveFormat, computedField("sub_format", waveSubFormat)),
    fieldIn(waveFormat, computedField("valid_bits", waveValidBits)),
    fieldIn(waveFormat, computedField("channel_mask", waveChannelMask)),
    combinedField("duration_seconds", waveDuration),
    combinedField("title", tagValue<waveTags, &Tags::title>),
    combinedField("artist", tagValue<waveTags, &Tags::artist>),
    combinedField("album", tagValue<waveTags, &Tags::album>),
    combinedField("date", tagValue<waveTags, &Tags::date>),
};

// Wave audio in the other containers: RIFF's numbers big-endian, RF64's 64-bit sizes, Wave64's
// GUIDs.
std::optional<SignatureFacts> rifxSignature(const HeldBytes& bytes, FileReader&) {
    return matched(bytes.startsWith(0, "RIFX") && bytes.startsWith(8, "WAVE"));
}

constexpr Field kRifxFile[] = {
    labelled("RIFF type", textField("riff_type", 8, 4)),
    fieldIn(rifxFormat, be16Field("audio_format", 0)),
    fieldIn(rifxFormat, be16Field("channels", 2)),
    fieldIn(rifxFormat, be32Field("sample_rate", 4)),
    fieldIn(rifxFormat, be16Field("bits_per_sample", 14)),
    combinedField("duration_seconds", rifxDuration),
};

std::optional<SignatureFacts> rf64Signature(const HeldBytes& bytes, FileReader&) {
    return matched(bytes.startsWith(0, "RF64") && bytes.startsWith(8, "WAVE"));
}

constexpr Field kRf64File[] = {
    fieldIn(waveFormat, le16Field("audio_format", 0)),
    fieldIn(waveFormat, le16Field("channels", 2)),
    fieldIn(waveFormat, le32Field("sample_rate", 4)),
    fieldIn(waveFormat, le16Field("bits_per_sample", 14)),
    combinedField("duration_seconds", rf64Duration),
};

std::optional<SignatureFacts> wave64Signature(const HeldBytes& bytes, FileReader&) { return matched(isWave64(bytes)); }

constexpr Field kWave64File[] = {
    fieldIn(wave64Format, le16Field("audio_format", 0)),
    fieldIn(wave64Format, le16Field("channels", 2)),
    fieldIn(wave64Format, le32Field("sample_rate", 4)),
    fieldIn(wave64Format, le16Field("bits_per_sample", 14)),
    combinedField("duration_seconds", wave64Duration),
};

}  // namespace

namespace kinds {

extern const KindDescriptor waveFile = {
    .kind = "wave-file",
    .format = "Microsoft Wav File",
    .probe = Probe::at(0, "RIFF"),
    .holdsStructure = waveStructure,
    .layout = kWaveFile,
    .leastLength = riffLeastLength,
    .truncated = truncatedRiff,
};
extern const KindDescriptor rifxWaveFile = {
    .kind = "rifx-wave-file",
    .format = "RIFX Wav File",
    .test = rifxSignature,
    .layout = kRifxFile,
    .leastLength = iffLeastLength,
    .truncated = truncatedIff,
};
extern const KindDescriptor rf64WaveFile = {
    .kind = "rf64-wave-file",
    .format = "RF64 Wav File",
    .test = rf64Signature,
    .layout = kRf64File,
    .leastLength = rf64LeastLength,
};
extern const KindDescriptor wave64File = {
    .kind = "wave64-file",
    .format = "Sony Wave64 File",
    .test = wave64Signature,
    .layout = kWave64File,
    .leastLength = wave64LeastLength,
};

}  // namespace kinds
}  // namespace modpeek
