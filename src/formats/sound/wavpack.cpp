// WavPack: a run of "wvpk" blocks, each with a 32-byte header that states the whole file's
// samples, the block's own, and in its flags the sample width, mono or stereo and the rate; a
// stream of more than two channels is a frame of such blocks, its first and last flagged. An
// APEv2 tag may end the file.
#include "formats/kinds.h"

#include <cstdint>
#include <optional>

#include "formats/readings.h"
#include "formats/tags/tags.h"

namespace modpeek {
namespace {

using namespace readings;

constexpr std::uint64_t kBlockHeader = 32;
constexpr std::uint32_t kFlagsAt = 24;
constexpr std::uint32_t kMono = 1u << 2;
constexpr std::uint32_t kFinalBlock = 1u << 12;
// A frame of more blocks than this is taken for a file that says what no encoder writes.
constexpr int kMostBlocksAFrame = 64;

// The rates by the index in bits 23 to 26 of the flags; 15 is a rate the metadata gives.
constexpr std::int64_t kRates[15] = {6000,  8000,  9600,  11025, 12000, 16000, 22050, 24000,
                                     32000, 44100, 48000, 64000, 88200, 96000, 192000};

bool blockHeader(const HeldBytes& bytes, std::uint64_t at) {
    const auto version = bytes.le16(at + 8);
    return bytes.startsWith(at, "wvpk") && version && *version >= 0x402 && *version <= 0x410;
}

std::optional<SignatureFacts> wavpackSignature(const HeldBytes& bytes, FileReader&) {
    return matched(blockHeader(bytes, 0) && bytes.holds(0, kBlockHeader));
}

Value wavpackVersion(const HeldBytes& bytes) { return valueOf(bytes.le16(8)); }

Value wavpackSampleRate(const HeldBytes& bytes) {
    const auto flags = bytes.le32(kFlagsAt);
    if (!flags) return {};
    const std::uint32_t index = *flags >> 23 & 0xF;
    if (index >= std::size(kRates)) return {};
    return kRates[index];
}

Value wavpackBits(const HeldBytes& bytes) {
    const auto flags = bytes.le32(kFlagsAt);
    if (!flags) return {};
    return std::int64_t{((*flags & 3) + 1) * 8};
}

// The first frame's blocks, each one channel or two, up to the one flagged last, walked once.
std::optional<std::int64_t> frameChannels(const Examined& file) {
    FileReader& reader = file.reader();
    std::int64_t channels = 0;
    std::uint64_t at = 0;
    for (int block = 0; block < kMostBlocksAFrame && reader.step(); ++block) {
        const std::optional<HeldBytes> header = reader.bytes(at, kBlockHeader);
        if (!header || !blockHeader(*header, 0)) return std::nullopt;
        const std::uint32_t flags = *header->le32(kFlagsAt);
        channels += (flags & kMono) != 0 ? 1 : 2;
        if ((flags & kFinalBlock) != 0) return channels;
        at += 8 + std::uint64_t{*header->le32(4)};
    }
    return std::nullopt;
}

Value wavpackChannels(const Examined& file) { return valueOf(file.parsed(frameChannels)); }

// The whole file's samples, 40 bits where the version keeps the upper eight apart; all ones are
// a count the encoder did not know.
Value wavpackDuration(const HeldBytes& bytes) {
    const auto lower = bytes.le32(12);
    const auto upper = bytes.byte(11);
    const Value rate = wavpackSampleRate(bytes);
    if (!lower || !upper || !std::holds_alternative<std::int64_t>(rate)) return {};
    if (*lower == 0xFFFFFFFF) return {};
    const std::uint64_t samples = std::uint64_t{*upper == 0xFF ? 0u : *upper} << 32 | *lower;
    return seconds(static_cast<double>(samples), static_cast<double>(std::get<std::int64_t>(rate)));
}

Tags wavpackTags(const Examined& file) { return apeTags(file.reader(), kBlockHeader); }

constexpr Field kWavpackFile[] = {
    computedField("format_version", wavpackVersion),
    computedField("sample_rate", wavpackSampleRate),
    combinedField("channels", wavpackChannels),
    computedField("bits_per_sample", wavpackBits),
    computedField("duration_seconds", wavpackDuration),
    combinedField("title", tagValue<wavpackTags, &Tags::title>),
    combinedField("artist", tagValue<wavpackTags, &Tags::artist>),
    combinedField("album", tagValue<wavpackTags, &Tags::album>),
    combinedField("date", tagValue<wavpackTags, &Tags::date>),
};

}  // namespace

namespace kinds {

extern const KindDescriptor wavpackFile = {
    .kind = "wavpack-file",
    .format = "WavPack Audio",
    .test = wavpackSignature,
    .layout = kWavpackFile,
};

}  // namespace kinds
}  // namespace modpeek
