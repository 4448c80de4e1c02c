// Apple's AIFF and AIFF-C, and the Amiga's 8SVX: IFF forms of big-endian chunks.
#include "formats/kinds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "formats/chunks.h"
#include "formats/readings.h"
#include "formats/sound/chunk_container.h"
#include "formats/tags/tags.h"

namespace modpeek {
namespace {

using namespace readings;

// The rate is an 80-bit extended float: a sign, a 15-bit exponent and a 64-bit mantissa that
// holds its leading one. None that is negative, infinite, not a number or beyond a double.
std::optional<double> aiffRate(const HeldBytes& common) {
    const auto signAndExponent = common.be16(8);
    const auto mantissa64 = common.be64(10);
    if (!signAndExponent || !mantissa64) return std::nullopt;
    const std::uint64_t mantissa = *mantissa64;
    const bool negative = (*signAndExponent & 0x8000) != 0;
    const int exponent = static_cast<int>(*signAndExponent & 0x7FFF);
    if (exponent == 0x7FFF || (negative && mantissa != 0)) return std::nullopt;
    const double rate = std::ldexp(static_cast<double>(mantissa), exponent - 16383 - 63);
    if (!std::isfinite(rate)) return std::nullopt;
    return rate;
}

// 8SVX: the samples of the one-shot part and of the repeat part of the first octave at the rate
// of its "VHDR" chunk; a "CHAN" chunk of 6 says stereo.
Value svxDuration(const HeldBytes& header) {
    const auto oneShot = header.be32(0);
    const auto repeat = header.be32(4);
    const auto rate = header.be16(12);
    if (!oneShot || !repeat || !rate) return {};
    return seconds(static_cast<double>(std::uint64_t{*oneShot} + *repeat), *rate);
}

// The "CHAN" chunk stands before the sound's "BODY"; where the walk cannot reach the body,
// whether one stood there is not known.
Value svxChannels(const Examined& file) {
    const WalkedChunk* body = iffChunks(file).first("BODY");
    if (body == nullptr) return {};
    const WalkedChunk* chan = iffChunks(file).first("CHAN");
    if (chan == nullptr || chan->at > body->at) return std::int64_t{1};
    const std::optional<HeldBytes> value = file.reader().bytes(chan->data, 4);
    if (!value) return {};
    return std::int64_t{*value->be32(0) == 6 ? 2 : 1};
}

// AIFF: the "COMM" chunk.
std::optional<HeldBytes> aiffCommon(const Examined& file) { return heldChunk(file.bytes(), iffChunks(file), "COMM"); }

Value aiffSampleRate(const HeldBytes& common) {
    const std::optional<double> rate = aiffRate(common);
    if (!rate) return {};
    return wholeRate(*rate);
}

// AIFF-C's IMA ADPCM ("ima4", as QuickTime writes it) counts packets of 64 sample frames where
// every other compression counts the frames themselves.
constexpr std::uint64_t kImaFramesAPacket = 64;

Value aiffDuration(const Examined& file) {
    const std::optional<HeldBytes> common = file.part(aiffCommon);
    if (!common) return {};
    const auto stored = common->be32(2);
    const std::optional<double> rate = aiffRate(*common);
    if (!stored || !rate) return {};
    const bool packets = file.bytes().startsWith(8, "AIFC") && common->startsWith(18, "ima4");
    return seconds(static_cast<double>(std::uint64_t{*stored} * (packets ? kImaFramesAPacket : 1)), *rate);
}

// 8SVX: the "VHDR" chunk.
std::optional<HeldBytes> svxHeader(const Examined& file) { return heldChunk(file.bytes(), iffChunks(file), "VHDR"); }

// The NAME and AUTH chunks, or the "ID3 " chunk's tag where that holds any value.
Tags aiffFileTags(const Examined& file) {
    FileReader& reader = file.reader();
    const ChunkList& walk = iffChunks(file);
    const auto text = [&](std::string_view id) -> std::optional<std::string> {
        const WalkedChunk* chunk = walk.first(id);
        return chunk != nullptr ? latin1Text(reader, chunk->data, chunk->size) : std::nullopt;
    };
    Tags tags{text("NAME"), text("AUTH"), std::nullopt, std::nullopt};
    // Players take an "ID3 " chunk's tag over the text chunks, so these hold only where the
    // walk finds that there is none: it reaches the end of the chunks that the container's
    // size gives (or counts its own header in), not a chunk cut by the end of the file.
    const std::optional<HeldBytes> form = reader.bytes(0, 8);
    if (!form) return {};
    const std::uint64_t end = 8 + std::uint64_t{*form->be32(4)};
    for (const WalkedChunk& chunk : walk.chunks) {
        if (chunk.at >= end) return tags;
        if (chunk.id != "ID3 ") continue;
        if (chunk.size > reader.fileSize() - chunk.data) return {};
        return preferredTags(id3v2Tags(reader, chunk.data), std::move(tags));
    }
    if (walk.end < end && !(walk.end == reader.fileSize() && walk.end + 8 >= end)) return {};
    return tags;
}

std::optional<SignatureFacts> aiffSignature(const HeldBytes& bytes, FileReader&) {
    return matched(bytes.startsWith(0, "FORM") && (bytes.startsWith(8, "AIFF") || bytes.startsWith(8, "AIFC")));
}

constexpr Field kAiffFile[] = {
    labelled("RIFF type", textField("riff_type", 8, 4)),
    fieldIn(aiffCommon, be16Field("channels", 0)),
    fieldIn(aiffCommon, be32Field("frames", 2)),
    fieldIn(aiffCommon, be16Field("bits_per_sample", 6)),
    fieldIn(aiffCommon, computedField("sample_rate", aiffSampleRate)),
    combinedField("duration_seconds", aiffDuration),
    combinedField("title", tagValue<aiffFileTags, &Tags::title>),
    combinedField("artist", tagValue<aiffFileTags, &Tags::artist>),
    combinedField("album", tagValue<aiffFileTags, &Tags::album>),
    combinedField("date", tagValue<aiffFileTags, &Tags::date>),
};

std::optional<SignatureFacts> svxSignature(const HeldBytes& bytes, FileReader&) {
    return matched(bytes.startsWith(0, "FORM") && bytes.startsWith(8, "8SVX"));
}

constexpr Field kSvxFile[] = {
    fieldIn(svxHeader, be16Field("sample_rate", 12)),
    combinedField("channels", svxChannels),
    fieldIn(svxHeader, computedField("duration_seconds", svxDuration)),
};

}  // namespace

namespace kinds {

extern const KindDescriptor aiffFile = {
    .kind = "aiff-file",
    .format = "AIFF File",
    .test = aiffSignature,
    .layout = kAiffFile,
    .leastLength = iffLeastLength,
    .truncated = truncatedIff,
};
extern const KindDescriptor iff8svxFile = {
    .kind = "iff-8svx-file",
    .format = "8SVX Sample",
    .test = svxSignature,
    .layout = kSvxFile,
    .leastLength = iffLeastLength,
    .truncated = truncatedIff,
};

}  // namespace kinds
}  // namespace modpeek
