// GoatTracker 2 songs ("GTS3" to "GTS5"): three texts of 32 bytes and the count of subtunes,
// then each subtune's order lists, one for each of the SID's three channels (a length, then as
// many orders and the restart position), then the count of instruments.
#include "formats/kinds.h"

#include <cstdint>
#include <optional>

#include "formats/readings.h"

namespace modpeek {
namespace {

using namespace readings;

constexpr std::uint32_t kNameAt = 4;
constexpr std::uint32_t kAuthorAt = 36;
constexpr std::uint32_t kCopyrightAt = 68;
constexpr std::uint32_t kTextWidth = 32;
constexpr std::uint32_t kSubtunesAt = 100;
constexpr std::uint64_t kOrderListsAt = 101;
constexpr std::uint64_t kChannels = 3;

std::optional<SignatureFacts> goatTrackerSignature(const HeldBytes& bytes, FileReader&) {
    return matched(bytes.startsWith(0, "GTS3") || bytes.startsWith(0, "GTS4") || bytes.startsWith(0, "GTS5"));
}

// The order lists walked, each its length byte and one more byte than it counts.
std::optional<std::uint32_t> goatInstruments(const Examined& file) {
    const auto subtunes = file.bytes().byte(kSubtunesAt);
    if (!subtunes) return std::nullopt;
    FileReader& reader = file.reader();
    std::uint64_t at = kOrderListsAt;
    for (std::uint64_t list = 0; list < kChannels * *subtunes; ++list) {
        if (!reader.step()) return std::nullopt;
        const std::optional<HeldBytes> length = reader.bytes(at, 1);
        if (!length) return std::nullopt;
        at += 1 + std::uint64_t{*length->byte(0)} + 1;
    }
    const std::optional<HeldBytes> count = reader.bytes(at, 1);
    if (!count) return std::nullopt;
    return *count->byte(0);
}

Value goatInstrumentCount(const Examined& file) { return valueOf(file.parsed(goatInstruments)); }

constexpr Field kGoatTrackerSong[] = {
    textField("magic", 0, 4),
    computedField("title", latin1Field<kNameAt, kTextWidth>),
    computedField("artist", latin1Field<kAuthorAt, kTextWidth>),
    computedField("copyright", latin1Field<kCopyrightAt, kTextWidth>),
    byteField("songs", kSubtunesAt),
    combinedField("instruments", goatInstrumentCount),
    computedField("duration_seconds", notInTheFile),
};

}  // namespace

namespace kinds {

extern const KindDescriptor goatTrackerSong = {
    .kind = "goattracker-song",
    .format = "GoatTracker Song",
    .test = goatTrackerSignature,
    .layout = kGoatTrackerSong,
};

}  // namespace kinds
}  // namespace modpeek
