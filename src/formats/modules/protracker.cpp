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

// The header: the title, 31 sample slots of 30 bytes from 20 (each a name, then the sample's
// length in words, its finetune, volume and loop), the song's length at 950, the 128 orders at
// 952, the tag at 1,080, then the patterns, 64 rows of four bytes a channel.
constexpr std::uint32_t kTitleWidth = 20;
constexpr std::uint32_t kSlotsAt = 20;
constexpr std::uint32_t kSlotSize = 30;
constexpr std::uint32_t kSlots = 31;
constexpr std::uint32_t kSlotNameWidth = 22;
constexpr std::uint32_t kSlotLengthAt = 22;  // then the finetune, the volume and the loop
constexpr std::uint32_t kSlotSampleFacts = 8;
constexpr std::uint32_t kSongLengthAt = 950;
constexpr std::uint32_t kOrdersAt = 952;
constexpr std::uint32_t kOrders = 128;
constexpr std::uint32_t kTagAt = 1080;
constexpr std::uint32_t kPatternsAt = 1084;
constexpr std::uint64_t kPatternBytesAChannel = 64 * 4;

constexpr std::uint64_t slotLengthAt(std::uint32_t slot) { return kSlotsAt + kSlotSize * slot + kSlotLengthAt; }

// The eight-channel Startrekker tags store each pattern as two of four channels, which the
// order list counts apart.
bool pairsPatterns(std::string_view tag) { return tag == "FLT8" || tag == "EXO8"; }

// The patterns the file holds: one more than the highest of the whole 128-entry order list, an
// entry past 127 naming none, and half of that for a tag that pairs them. The record's count and
// the music's bytes both come from it.
std::optional<std::uint32_t> protrackerPatternCount(const HeldBytes& bytes) {
    if (!bytes.holds(kOrdersAt, kOrders) || !bytes.holds(kTagAt, 4)) return std::nullopt;
    std::int64_t highest = -1;
    for (std::uint32_t i = 0; i < kOrders; ++i) {
        const std::int64_t entry = *bytes.byte(kOrdersAt + i);
        if (entry < 128) highest = std::max(highest, entry);
    }
    if (highest < 0) return 0;
    return static_cast<std::uint32_t>((pairsPatterns(*bytes.raw(kTagAt, 4)) ? highest / 2 : highest) + 1);
}

Value protrackerPatterns(const Examined& file) {
    const std::optional<std::uint32_t> count = protrackerPatternCount(file.bytes());
    if (!count) return {};
    return std::int64_t{*count};
}

// The bytes of every slot's sample, whose length is counted in words.
std::uint64_t protrackerSampleBytes(const HeldBytes& bytes) {
    std::uint64_t length = 0;
    for (std::uint32_t slot = 0; slot < kSlots; ++slot) length += 2 * std::uint64_t{*bytes.be16(slotLengthAt(slot))};
    return length;
}

// The header, the patterns of the order list, and every slot's sample.
std::optional<LeastLength> protrackerLeastLength(const Examined& file) {
    const HeldBytes& bytes = file.bytes();
    const Value patterns = protrackerPatterns(file);
    const auto* count = std::get_if<std::int64_t>(&patterns);
    if (count == nullptr || !file.facts().channels || !bytes.holds(kSlotsAt, kSlots * kSlotSize)) return std::nullopt;
    const std::uint64_t length = kPatternsAt + static_cast<std::uint64_t>(*count) * kPatternBytesAChannel *
                                                   static_cast<std::uint64_t>(*file.facts().channels);
    return LeastLength{length + protrackerSampleBytes(bytes), true};
}

Value protrackerSampleNames(const HeldBytes& bytes) {
    if (!bytes.holds(kSlotsAt, kSlots * kSlotSize)) return {};
    return namesInList(bytes.part(kSlotsAt, kSlots * kSlotSize), kSlotSize, 0, kSlotNameWidth);
}

// Sample slots whose length is not zero.
Value protrackerSamples(const HeldBytes& bytes) {
    if (!bytes.holds(kSlotsAt, kSlots * kSlotSize)) return {};
    std::int64_t samples = 0;
    for (std::uint32_t slot = 0; slot < kSlots; ++slot) samples += *bytes.be16(slotLengthAt(slot)) != 0;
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

// The tag names the channels.
std::optional<SignatureFacts> protrackerSignature(const HeldBytes& bytes, FileReader&) {
    const std::optional<std::string_view> tag = bytes.raw(kTagAt, 4);
    const std::optional<int> channels = tag ? protrackerTagChannels(*tag) : std::nullopt;
    if (!channels) return std::nullopt;
    SignatureFacts facts;
    facts.channels = *channels;
    return facts;
}

constexpr Field kProtrackerModule[] = {
    textField("title", 0, kTitleWidth),
    combinedField("channels", signatureChannels),
    computedField("samples", protrackerSamples),
    byteField("orders", kSongLengthAt),
    combinedField("patterns", protrackerPatterns),
    computedField("sample_names", protrackerSampleNames),
    // The file names no tracker: the player tells it from the file's traits.
    computedField("tracker", notInTheFile),
};

// The music of a ProTracker module: each sample's length, finetune, volume and loop, the
// song's length and its orders, the patterns up to the highest that the 128 orders name, in the
// tag's channels, and the samples' data.
bool protrackerMusic(MusicBytes& module) {
    const std::optional<HeldBytes> header = module.part(0, kPatternsAt);
    const std::optional<int> channels = header ? protrackerTagChannels(*header->raw(kTagAt, 4)) : std::nullopt;
    if (!channels || !module.add(kSongLengthAt, 1) ||
        !module.add(kOrdersAt, std::min<std::uint32_t>(*header->byte(kSongLengthAt), kOrders))) {
        return false;
    }
    const std::optional<std::uint32_t> counted = protrackerPatternCount(*header);
    if (!counted) return false;
    const std::uint32_t patterns = *counted;
    for (std::uint32_t slot = 0; slot < kSlots; ++slot) {
        if (!module.add(slotLengthAt(slot), kSlotSampleFacts)) return false;
    }
    const std::uint64_t patternBytes =
        std::uint64_t{patterns} * kPatternBytesAChannel * static_cast<std::uint64_t>(*channels);
    return module.add(kPatternsAt, patternBytes) &&
           module.add(kPatternsAt + patternBytes, protrackerSampleBytes(*header));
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
    .playerNamesTracker = true,
};

}  // namespace kinds
}  // namespace modpeek
