// Apple's Core Audio Format: "caff", version 1, then chunks of a four-letter type and a 64-bit
// big-endian size. "desc" comes first: the rate as a 64-bit float, the format's id, its
// flags, bytes and frames a packet, channels and bits. "pakt" counts a variable format's
// frames, "data" holds the audio after an edit count, "info" the texts.
#include "formats/kinds.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include "formats/chunks.h"
#include "formats/readings.h"
#include "formats/tags/tags.h"

namespace modpeek {
namespace {

using namespace readings;

constexpr ChunkStyle kCafChunks{4, true, false, 8};
constexpr std::uint64_t kFileHeader = 8;
constexpr std::uint64_t kLongestInfo = 64 * 1024;
// A data chunk's size of all ones: the chunk runs to the end of the file.
constexpr std::uint64_t kToTheEnd = ~std::uint64_t{0};

std::optional<SignatureFacts> cafSignature(const HeldBytes& bytes, FileReader&) {
    const auto version = bytes.be16(4);
    return matched(bytes.startsWith(0, "caff") && version && *version == 1 && bytes.startsWith(8, "desc"));
}

ChunkList cafWalk(const Examined& file) { return walkChunks(file.reader(), kFileHeader, kCafChunks); }

const ChunkList& cafChunks(const Examined& file) { return file.parsed(cafWalk); }

std::optional<HeldBytes> cafDescription(const Examined& file) {
    return heldChunk(file.bytes(), cafChunks(file), "desc");
}

std::optional<double> cafRate(const HeldBytes& description) {
    const auto bits = description.be64(0);
    if (!bits) return std::nullopt;
    const double rate = std::bit_cast<double>(*bits);
    if (!std::isfinite(rate) || !(rate > 0) || rate > 9.2e18) return std::nullopt;
    return rate;
}

Value cafSampleRate(const HeldBytes& description) {
    const std::optional<double> rate = cafRate(description);
    if (!rate) return {};
    return wholeRate(*rate);
}

// The format's id without the blanks that pad it: "lpcm", "aac", "alac".
Value cafCodec(const HeldBytes& description) {
    const std::optional<std::string_view> id = description.raw(8, 4);
    if (!id) return {};
    return decodedText(*id);
}

// Compressed formats keep no bits a sample: 0 is none.
Value cafBits(const HeldBytes& description) {
    const auto bits = description.be32(28);
    if (!bits || *bits == 0) return {};
    return std::int64_t{*bits};
}

// The valid frames that "pakt" counts; else, for a format of fixed packets, the packets that
// the data holds (up to the end of the file, for a chunk that runs there or that the file
// cuts), times the frames in each.
Value cafDuration(const Examined& file) {
    const std::optional<HeldBytes> description = file.part(cafDescription);
    const std::optional<double> rate = description ? cafRate(*description) : std::nullopt;
    if (!rate) return {};
    FileReader& reader = file.reader();
    if (const WalkedChunk* packets = cafChunks(file).first("pakt")) {
        const std::optional<HeldBytes> counts = reader.bytes(packets->data, 16);
        if (!counts) return {};
        return seconds(static_cast<double>(*counts->be64(8)), *rate);
    }
    const auto bytesPerPacket = description->be32(16);
    const auto framesPerPacket = description->be32(20);
    const WalkedChunk* data = cafChunks(file).first("data");
    if (!bytesPerPacket || !framesPerPacket || *bytesPerPacket == 0 || *framesPerPacket == 0 || data == nullptr) {
        return {};
    }
    const std::uint64_t held = reader.fileSize() - data->data;
    const std::uint64_t stated = data->size == kToTheEnd ? held : std::min(data->size, held);
    const std::uint64_t audio = stated - std::min<std::uint64_t>(stated, 4);  // after the edit count
    return seconds(static_cast<double>(audio / *bytesPerPacket * *framesPerPacket), *rate);
}

// The "info" chunk: a count, then as many pairs of zero-ended UTF-8 texts.
Tags cafTags(const Examined& file) {
    const WalkedChunk* info = cafChunks(file).first("info");
    if (info == nullptr || info->size < 4 || info->size > kLongestInfo) return {};
    FileReader& reader = file.reader();
    const std::optional<HeldBytes> held = reader.bytes(info->data, info->size);
    if (!held) return {};
    const std::string_view text = *held->raw(4, held->size() - 4);
    Tags tags;
    std::optional<std::string> recorded;
    std::size_t at = 0;
    for (std::uint32_t entry = 0; entry < *held->be32(0) && reader.step(); ++entry) {
        const std::size_t keyEnd = text.find('\0', at);
        const std::size_t valueEnd = keyEnd == std::string_view::npos ? keyEnd : text.find('\0', keyEnd + 1);
        if (valueEnd == std::string_view::npos) break;
        const std::string_view key = text.substr(at, keyEnd - at);
        std::optional<std::string> value(std::string(text.substr(keyEnd + 1, valueEnd - keyEnd - 1)));
        if (value->empty()) value.reset();
        at = valueEnd + 1;
        static constexpr TagKeys kInfoKeys{"title", "artist", "album", "year"};
        if (key == "recorded date" && !recorded) recorded = value;
        keepTag(tags, kInfoKeys, key, std::move(value));
    }
    if (!tags.date) tags.date = recorded;
    return tags;
}

constexpr Field kCafFile[] = {
    fieldIn(cafDescription, computedField("codec", cafCodec)),
    fieldIn(cafDescription, computedField("sample_rate", cafSampleRate)),
    fieldIn(cafDescription, be32Field("channels", 24)),
    fieldIn(cafDescription, computedField("bits_per_sample", cafBits)),
    combinedField("duration_seconds", cafDuration),
    combinedField("title", tagValue<cafTags, &Tags::title>),
    combinedField("artist", tagValue<cafTags, &Tags::artist>),
    combinedField("album", tagValue<cafTags, &Tags::album>),
    combinedField("date", tagValue<cafTags, &Tags::date>),
};

}  // namespace

namespace kinds {

extern const KindDescriptor cafFile = {
    .kind = "caf-file",
    .format = "Core Audio File",
    .test = cafSignature,
    .layout = kCafFile,
};

}  // namespace kinds
}  // namespace modpeek
