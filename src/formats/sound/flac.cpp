// FLAC: "fLaC" (after an ID3v2 tag, where one stands first) and its STREAMINFO block.
#include "formats/sound/flac.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "formats/chunks.h"
#include "formats/readings.h"
#include "formats/tags/tags.h"

namespace modpeek {

namespace readings {

// FLAC's STREAMINFO packs its values in bits from byte 10 of its data: a 20-bit rate, three
// bits of channels less one, five of bits a sample less one, 36 of samples in all.
Value streamInfoRate(const HeldBytes& info) {
    const auto bits = info.be24(10);
    if (!bits) return {};
    return static_cast<std::int64_t>(*bits >> 4);
}

Value streamInfoChannels(const HeldBytes& info) {
    const auto bits = info.byte(12);
    if (!bits) return {};
    return static_cast<std::int64_t>((*bits >> 1 & 7) + 1);
}

}  // namespace readings

namespace {

using namespace readings;

Value streamInfoBits(const HeldBytes& info) {
    const auto bits = info.be16(12);
    if (!bits) return {};
    return static_cast<std::int64_t>((*bits >> 4 & 0x1F) + 1);
}

// The STREAMINFO block, when the first metadata block after "fLaC" is one: as far as the first
// read holds it, or after an ID3v2 tag, where it lies.
std::optional<HeldBytes> flacStreamInfo(const Examined& file) {
    const std::uint64_t start = file.facts().dataStart;
    const std::optional<HeldBytes> header = file.reader().bytes(start + 4, 4);
    if (!header || (*header->byte(0) & 0x7F) != 0) return std::nullopt;
    const std::uint64_t length = *header->be24(1);
    if (start == 0) return file.bytes().part(8, length);
    return file.reader().bytes(start + 8, length);
}

Value streamInfoDuration(const HeldBytes& info) {
    const auto rateBits = info.be24(10);
    const auto samples = info.be40(13);
    if (!rateBits || !samples) return {};
    const std::uint64_t total = *samples & 0xFFFFFFFFF;
    if (total == 0) return {};
    return seconds(static_cast<double>(total), *rateBits >> 4);
}

Tags flacFileTags(const Examined& file) {
    return preferredTags(flacTags(file.reader(), file.facts().dataStart), id3v2Tags(file.reader()));
}

std::optional<SignatureFacts> flacSignature(const HeldBytes& bytes, FileReader& reader) {
    const SignatureFacts facts = afterTag(bytes);
    const std::optional<HeldBytes> marker = reader.bytes(facts.dataStart, 4);
    if (!marker || !marker->startsWith(0, "fLaC")) return std::nullopt;
    return facts;
}

constexpr Field kFlacFile[] = {
    fieldIn(flacStreamInfo, computedField("sample_rate", streamInfoRate)),
    fieldIn(flacStreamInfo, computedField("channels", streamInfoChannels)),
    fieldIn(flacStreamInfo, computedField("bits_per_sample", streamInfoBits)),
    fieldIn(flacStreamInfo, computedField("duration_seconds", streamInfoDuration)),
    combinedField("title", tagValue<flacFileTags, &Tags::title>),
    combinedField("artist", tagValue<flacFileTags, &Tags::artist>),
    combinedField("album", tagValue<flacFileTags, &Tags::album>),
    combinedField("date", tagValue<flacFileTags, &Tags::date>),
};

}  // namespace

namespace kinds {

extern const KindDescriptor flacFile = {
    .kind = "flac-file",
    .format = "FLAC Audio",
    .test = flacSignature,
    .layout = kFlacFile,
};

}  // namespace kinds
}  // namespace modpeek
