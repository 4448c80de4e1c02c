// C64 SID tunes as the High Voltage SID Collection keeps them: "PSID" or "RSID", a version of 1
// to 4, the tune's addresses and songs, three Latin-1 texts of 32 bytes, and from version 2 on the
// flags that name the clock and the SID chip the tune was written for.
#include "formats/kinds.h"

#include <cstdint>
#include <optional>
#include <string>

#include "formats/readings.h"

namespace modpeek {
namespace {

using namespace readings;

// The header's fields, big-endian.
constexpr std::uint32_t kVersionAt = 4;
constexpr std::uint32_t kDataOffsetAt = 6;
constexpr std::uint32_t kLoadAddressAt = 8;
constexpr std::uint32_t kInitAddressAt = 10;
constexpr std::uint32_t kPlayAddressAt = 12;
constexpr std::uint32_t kSongsAt = 14;
constexpr std::uint32_t kStartSongAt = 16;
constexpr std::uint32_t kTitleAt = 22;
constexpr std::uint32_t kAuthorAt = 54;
constexpr std::uint32_t kReleasedAt = 86;
constexpr std::uint32_t kTextWidth = 32;
constexpr std::uint32_t kFlagsAt = 118;  // from version 2 on
constexpr std::uint64_t kVersionOneHeader = 0x76;
constexpr std::uint64_t kLaterHeader = 0x7C;

std::optional<SignatureFacts> sidSignature(const HeldBytes& bytes, FileReader&) {
    if (!bytes.startsWith(0, "PSID") && !bytes.startsWith(0, "RSID")) return std::nullopt;
    const auto version = bytes.be16(kVersionAt);
    const auto dataOffset = bytes.be16(kDataOffsetAt);
    if (!version || *version < 1 || *version > 4 || !dataOffset) return std::nullopt;
    const std::uint64_t header = *version == 1 ? kVersionOneHeader : kLaterHeader;
    // An RSID tune is version 2 at least.
    if (*dataOffset != header || (bytes.startsWith(0, "RSID") && *version == 1)) return std::nullopt;
    return SignatureFacts{};
}

// A load address of 0 says that the data's first two bytes, little-endian, are the address.
Value sidLoadAddress(const Examined& file) {
    const HeldBytes& bytes = file.bytes();
    const auto stored = bytes.be16(kLoadAddressAt);
    const auto dataOffset = bytes.be16(kDataOffsetAt);
    if (!stored || !dataOffset) return {};
    if (*stored != 0) return std::int64_t{*stored};
    const std::optional<HeldBytes> first = file.reader().bytes(*dataOffset, 2);
    if (!first) return {};
    return valueOf(first->le16(0));
}

// Two bits of the flags: 1, 2 and 3 name the first, the second or both of `names`; 0 none.
Value flagPair(const HeldBytes& bytes, unsigned shift, const char* first, const char* second) {
    const auto version = bytes.be16(kVersionAt);
    const auto flags = bytes.be16(kFlagsAt);
    if (!version || *version < 2 || !flags) return {};
    switch (*flags >> shift & 3) {
        case 1: return std::string(first);
        case 2: return std::string(second);
        case 3: return std::string(first) + " and " + second;
        default: return {};
    }
}

Value sidClock(const HeldBytes& bytes) { return flagPair(bytes, 2, "PAL", "NTSC"); }
Value sidModel(const HeldBytes& bytes) { return flagPair(bytes, 4, "6581", "8580"); }


constexpr Field kSidTune[] = {
    textField("magic", 0, 4),
    be16Field("format_version", kVersionAt),
    computedField("title", latin1Field<kTitleAt, kTextWidth>),
    computedField("artist", latin1Field<kAuthorAt, kTextWidth>),
    computedField("released", latin1Field<kReleasedAt, kTextWidth>),
    be16Field("songs", kSongsAt),
    be16Field("start_song", kStartSongAt),
    computedField("clock", sidClock),
    computedField("sid_model", sidModel),
    combinedField("load_address", sidLoadAddress),
    be16Field("init_address", kInitAddressAt),
    be16Field("play_address", kPlayAddressAt),
};

}  // namespace

namespace kinds {

extern const KindDescriptor sidTune = {
    .kind = "sid-tune",
    .format = "C64 SID Tune",
    .test = sidSignature,
    .layout = kSidTune,
    .sidPlayerPlays = true,
};

}  // namespace kinds
}  // namespace modpeek
