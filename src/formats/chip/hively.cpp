// AHX songs ("THX") and HivelyTracker's ("HVL"), the Amiga's synthesised chip music: a header
// of counts, the subsongs' first positions, the positions, tracks and instruments, then a table
// of zero-ended names, the song's title first, at the offset that the header gives.
#include "formats/kinds.h"

#include <cstdint>
#include <optional>
#include <string>

#include "formats/readings.h"

namespace modpeek {
namespace {

using namespace readings;

constexpr std::uint32_t kNamesAt = 4;      // 16 bits
constexpr std::uint32_t kPositionsAt = 6;  // the low 12 bits; 6 and 5 of the first byte the speed
constexpr std::uint32_t kInstrumentsAt = 12;
constexpr std::uint32_t kSongsAt = 13;
constexpr std::uint64_t kAhxHeader = 14;
constexpr std::uint64_t kHivelyHeader = 16;
constexpr std::uint64_t kLongestTitle = 256;

// Versions 0 and 1 of each.
bool versioned(const HeldBytes& bytes, std::string_view magic) {
    const auto version = bytes.byte(3);
    return bytes.startsWith(0, magic) && version && *version <= 1;
}

// The name table lies past the header.
bool namesPastHeader(const HeldBytes& bytes, std::uint64_t header) {
    const auto names = bytes.be16(kNamesAt);
    return names && *names >= header;
}

std::optional<SignatureFacts> ahxSignature(const HeldBytes& bytes, FileReader&) {
    return matched(versioned(bytes, "THX") && namesPastHeader(bytes, kAhxHeader));
}

std::optional<SignatureFacts> hivelySignature(const HeldBytes& bytes, FileReader&) {
    return matched(versioned(bytes, "HVL") && namesPastHeader(bytes, kHivelyHeader));
}

// The first name of the table: the song's, up to its zero, read where it lies.
Value songTitle(const Examined& file) {
    const auto at = file.bytes().be16(kNamesAt);
    if (!at) return {};
    FileReader& reader = file.reader();
    if (*at >= reader.fileSize()) return {};
    const std::optional<HeldBytes> names = reader.bytes(*at, std::min(kLongestTitle, reader.fileSize() - *at));
    if (!names) return {};
    const std::string_view stored = *names->raw(0, names->size());
    // A title with no zero in reach is cut, by the file or past the longest one taken.
    const std::size_t end = stored.find('\0');
    if (end == std::string_view::npos) return {};
    return decodedText(stored.substr(0, end), Charset::Windows1252);
}

Value positions(const HeldBytes& bytes) {
    const auto word = bytes.be16(kPositionsAt);
    if (!word) return {};
    return std::int64_t{*word & 0x0FFF};
}

// The replay rate as a multiple of 50 times a second: 1 to 4.
Value speedMultiplier(const HeldBytes& bytes) {
    const auto first = bytes.byte(kPositionsAt);
    if (!first) return {};
    return std::int64_t{(*first >> 5 & 3) + 1};
}

// AHX plays the Amiga's four channels; HivelyTracker states 4 to 16 in the top six bits of 8.
Value ahxChannels(const HeldBytes& bytes) {
    if (!bytes.holds(0, kAhxHeader)) return {};
    return std::int64_t{4};
}

Value hivelyChannels(const HeldBytes& bytes) {
    const auto byte = bytes.byte(8);
    if (!byte) return {};
    return std::int64_t{(*byte >> 2) + 4};
}


constexpr Field kAhxSong[] = {
    byteField("format_version", 3),
    combinedField("title", songTitle),
    byteField("songs", kSongsAt),
    computedField("channels", ahxChannels),
    computedField("speed_multiplier", speedMultiplier),
    computedField("positions", positions),
    byteField("instruments", kInstrumentsAt),
    computedField("duration_seconds", notInTheFile),
};

constexpr Field kHivelySong[] = {
    byteField("format_version", 3),
    combinedField("title", songTitle),
    byteField("songs", kSongsAt),
    computedField("channels", hivelyChannels),
    computedField("speed_multiplier", speedMultiplier),
    computedField("positions", positions),
    byteField("instruments", kInstrumentsAt),
    computedField("duration_seconds", notInTheFile),
};

}  // namespace

namespace kinds {

extern const KindDescriptor ahxSong = {
    .kind = "ahx-song",
    .format = "AHX Song",
    .test = ahxSignature,
    .layout = kAhxSong,
};
extern const KindDescriptor hivelyTrackerSong = {
    .kind = "hively-tracker-song",
    .format = "HivelyTracker Song",
    .test = hivelySignature,
    .layout = kHivelySong,
};

}  // namespace kinds
}  // namespace modpeek
