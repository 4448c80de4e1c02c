// ProTracker and its relatives: 31 samples and the tag at 1,080 that names the channels.
#include "formats/kinds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "formats/chunks.h"
#include "formats/readings.h"
#include "formats/modules/module_readers.h"
#include "formats/tags/tags.h"

namespace modpeek {
namespace {

using namespace readings;

// The eight-channel Startrekker tags store each pattern as two of four channels, which the
// order list counts apart.
bool pairsPatterns(std::string_view tag) { return tag == "FLT8" || tag == "EXO8"; }

// The patterns the file holds: one more than the highest of the whole 128-entry order list, an
// entry past 127 naming none, and half of that for a tag that pairs them. The record's count and
// the music's bytes both come from it.
std::optional<std::uint32_t> protrackerPatternCount(const HeldBytes& bytes) {
    if (!bytes.holds(952, 128) || !bytes.holds(1080, 4)) return std::nullopt;
    std::int64_t highest = -1;
    for (std::uint32_t i = 0; i < 128; ++i) {
        const std::int64_t entry = *bytes.byte(952 + i);
        if (entry < 128) highest = std::max(highest, entry);
    }
    if (highest < 0) return 0;
    return static_cast<std::uint32_t>((pairsPatterns(*bytes.raw(1080, 4)) ? highest / 2 : highest) + 1);
}

Value protrackerPatterns(const Examined& file) {
    const std::optional<std::uint32_t> count = protrackerPatternCount(file.bytes());
    if (!count) return {};
    return std::int64_t{*count};
}

// The bytes of every slot's sample, whose length is counted in words, from the 31 slots at 20.
std::uint64_t protrackerSampleBytes(const HeldBytes& bytes) {
    std::uint64_t length = 0;
    for (std::uint32_t slot = 0; slot < 31; ++slot) length += 2 * std::uint64_t{*bytes.be16(20 + 30 * slot + 22)};
    return length;
}

// The header, the patterns of the order list, and every slot's sample.
std::optional<LeastLength> protrackerLeastLength(const Examined& file) {
    const HeldBytes& bytes = file.bytes();
    const Value patterns = protrackerPatterns(file);
    const auto* count = std::get_if<std::int64_t>(&patterns);
    if (count == nullptr || !file.facts().channels || !bytes.holds(20, 31 * 30)) return std::nullopt;
    const std::uint64_t length =
        1084 + static_cast<std::uint64_t>(*count) * 64 * 4 * static_cast<std::uint64_t>(*file.facts().channels);
    return LeastLength{length + protrackerSampleBytes(bytes), true};
}

Value protrackerSampleNames(const HeldBytes& bytes) {
    if (!bytes.holds(20, 31 * 30)) return {};
    return namesInList(bytes.part(20, 31 * 30), 30, 0, 22);
}

// Sample slots whose length is not zero, of the 31 at 20.
Value protrackerSamples(const HeldBytes& bytes) {
    if (!bytes.holds(20, 31 * 30)) return {};
    std::int64_t samples = 0;
    for (std::uint32_t slot = 0; slot < 31; ++slot) samples += *bytes.be16(20 + 30 * slot + 22) != 0;
    return samples;
}

struct FixedTag {
    std::string_view tag;
    int channels;
};

constexpr FixedTag kFixedTags[] = {
    {"M.K.", 4}, {"M!K!", 4}, {"M&K!", 4}, {"N.T.", 4}, {"FEST", 4}, {"FLT4", 4}, {"EXO4", 4},
    {"FLT8", 8}, {"EXO8", 8}, {"OKTA", 8}, {"OCTA", 8}, {"CD81", 8}, {"CD61", 6},
};

std::optional<std::uint32_t> digitOf(char c) { return digitValue(static_cast<unsigned char>(c)); }

std::optional<int> protrackerTagChannels(std::string_view tag) {
    if (tag.size() != 4) return std::nullopt;
    for (const FixedTag& fixed : kFixedTags) {
        if (tag == fixed.tag) return fixed.channels;
    }
    const auto first = digitOf(tag[0]);
    const auto second = digitOf(tag[1]);
    const auto last = digitOf(tag[3]);
    if (first && *first > 0 && tag.substr(1) == "CHN") return *first;
    const std::string_view letters = tag.substr(2);
    if (first && *first > 0 && second && (letters == "CH" || letters == "CN")) return *first * 10 + *second;
    if (tag.substr(0, 3) == "TDZ" && last && *last >= 1 && *last <= 3) return *last;
    if (tag.substr(0, 3) == "FA0" && last && *last >= 4 && *last <= 8) return *last;
    return std::nullopt;
}

// The tag at 1,080 names the channels.
std::optional<SignatureFacts> protrackerSignature(const HeldBytes& bytes, FileReader&) {
    const std::optional<std::string_view> tag = bytes.raw(1080, 4);
    const std::optional<int> channels = tag ? protrackerTagChannels(*tag) : std::nullopt;
    if (!channels) return std::nullopt;
    SignatureFacts facts;
    facts.channels = *channels;
    return facts;
}

constexpr Field kProtrackerModule[] = {
    textField("title", 0, 20),
    combinedField("channels", signatureChannels),
    computedField("samples", protrackerSamples),
    byteField("orders", 950),
    combinedField("patterns", protrackerPatterns),
    computedField("sample_names", protrackerSampleNames),
};

// The music of a ProTracker module: each sample's length, finetune, volume and loop, the
// song's length and its orders, the patterns up to the highest that the 128 orders name, in the
// tag's channels, and the samples' data.
bool protrackerMusic(MusicBytes& module) {
    const std::optional<HeldBytes> header = module.part(0, 1084);
    const std::optional<int> channels = header ? protrackerTagChannels(*header->raw(1080, 4)) : std::nullopt;
    if (!channels || !module.add(950, 1) || !module.add(952, std::min<std::uint32_t>(*header->byte(950), 128))) {
        return false;
    }
    const std::optional<std::uint32_t> counted = protrackerPatternCount(*header);
    if (!counted) return false;
    const std::uint32_t patterns = *counted;
    for (std::uint64_t slot = 0; slot < 31; ++slot) {
        if (!module.add(20 + 30 * slot + 22, 8)) return false;
    }
    const std::uint64_t patternBytes = std::uint64_t{patterns} * 64 * 4 * static_cast<std::uint64_t>(*channels);
    return module.add(1084, patternBytes) && module.add(1084 + patternBytes, protrackerSampleBytes(*header));
}

}  // namespace

namespace kinds {

extern const KindDescriptor protrackerModule = {
    .kind = "protracker-module",
    .format = "ProTracker Module",
    .test = protrackerSignature,
    .layout = kProtrackerModule,
    .leastLength = protrackerLeastLength,
    .music = protrackerMusic,
    .playerTypes = "mod nst",
};

}  // namespace kinds
}  // namespace modpeek
