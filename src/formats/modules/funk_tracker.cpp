// Funk Tracker: "Funk", its tag of channels and its order list.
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

namespace modpeek {
namespace {

using namespace readings;

// The tag at 12: "F2", "Fk" or "Fv" and two digits name the channels; any other tag is a file
// of eight.
Value funkTrackerChannels(const HeldBytes& bytes) {
    const std::optional<std::string_view> tag = bytes.raw(12, 4);
    if (!tag) return {};
    const std::string_view letters = tag->substr(0, 2);
    if (letters != "F2" && letters != "Fk" && letters != "Fv") return std::int64_t{8};
    const auto tens = digitAt(bytes, 14);
    const auto ones = digitAt(bytes, 15);
    if (!tens || !ones) return {};
    return static_cast<std::int64_t>(*tens * 10 + *ones);
}

// The order list at 17 holds 256 entries, the song ending at the first 255. Its part is the
// entries before that, or none when the list is cut before its end is seen.
std::optional<HeldBytes> funkTrackerSong(const Examined& file) {
    const HeldBytes& bytes = file.bytes();
    for (std::uint32_t i = 0; i < 256; ++i) {
        const auto entry = bytes.byte(17 + i);
        if (!entry) return std::nullopt;
        if (*entry == 255) return bytes.part(17, i);
    }
    return bytes.part(17, 256);
}

Value funkTrackerOrders(const HeldBytes& song) { return static_cast<std::int64_t>(song.size()); }

Value funkTrackerPatterns(const HeldBytes& song) {
    std::int64_t highest = -1;
    for (std::uint64_t i = 0; i < song.size(); ++i) highest = std::max<std::int64_t>(highest, *song.byte(i));
    return highest + 1;
}

// Only "F2" files keep a tempo: 125 beats a minute, moved by bits 1 to 6 of byte 7, down where
// its bit 7 is set.
Value funkTrackerTempo(const HeldBytes& bytes) {
    const auto info = bytes.byte(7);
    if (!info || !bytes.startsWith(12, "F2")) return {};
    const std::int64_t change = *info >> 1 & 0x3F;
    return (*info & 0x80) != 0 ? 125 - change : 125 + change;
}

// The tracker's tag at 12 begins with "F".
bool funkTrackerStructure(const HeldBytes& bytes) { return bytes.startsWith(12, "F"); }

constexpr Field kFunkTrackerModule[] = {
    computedField("channels", funkTrackerChannels),
    byteField("loop_order", 16),
    fieldIn(funkTrackerSong, computedField("orders", funkTrackerOrders)),
    fieldIn(funkTrackerSong, computedField("patterns", funkTrackerPatterns)),
    computedField("initial_tempo", funkTrackerTempo),
};

}  // namespace

namespace kinds {

extern const KindDescriptor funkTrackerModule = {
    .kind = "funk-tracker-module",
    .format = "Funk Tracker Module",
    .probe = Probe::at(0, "Funk"),
    .holdsStructure = funkTrackerStructure,
    .layout = kFunkTrackerModule,
};

}  // namespace kinds
}  // namespace modpeek
