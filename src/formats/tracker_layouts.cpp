// The module and instrument kinds of the trackers, from each format's own description.
#include <algorithm>
#include <array>

#include "formats/chunks.h"
#include "formats/common_kinds.h"
#include "formats/layout.h"
#include "formats/readings.h"

namespace modpeek {
namespace {

using namespace readings;

// Scream Tracker 3 keeps end markers and padding in its order count: the song is the entries
// before the first 255, read only when all counted entries are held.
Value screamTracker3Orders(const HeldBytes& bytes) {
    const auto count = bytes.le16(32);
    if (!count || !bytes.holds(96, *count)) return {};
    std::int64_t orders = 0;
    while (orders < *count && *bytes.byte(96 + static_cast<std::uint64_t>(orders)) != 255) ++orders;
    return orders;
}

// A channel setting of 128 and more is a channel switched off.
Value screamTracker3Channels(const HeldBytes& bytes) {
    if (!bytes.holds(64, 32)) return {};
    std::int64_t channels = 0;
    for (std::uint32_t i = 0; i < 32; ++i) channels += *bytes.byte(64 + i) < 128;
    return channels;
}

// The song message: three lines of 36 characters.
Value composer669Message(const HeldBytes& bytes) {
    if (!bytes.holds(2, 108)) return {};
    std::string message;
    for (std::uint32_t line = 0; line < 3; ++line) {
        if (line > 0) message += '\n';
        message += *bytes.text(2 + 36 * line, 36);
    }
    return message;
}

// Digitrakker keeps the song's values in its "IN" block.
HeldBytes digitrakkerInfo(const HeldBytes& bytes) {
    const std::optional<Chunk> info = firstChunk(bytes, 5, kDigitrakkerBlocks, "IN");
    return info ? info->data : HeldBytes();
}

// The channels are those up to the last one whose setting has bit 7 (switched off) clear.
Value digitrakkerChannels(const HeldBytes& info) {
    if (!info.holds(59, 32)) return {};
    std::int64_t channels = 0;
    for (std::uint32_t i = 0; i < 32; ++i) {
        if ((*info.byte(59 + i) & 0x80) == 0) channels = i + 1;
    }
    return channels;
}

Value ultraTrackerVersion(const HeldBytes& bytes) { return valueOf(digitAt(bytes, 14)); }

// Four channels, and one more for each pair of the four that is split.
Value oktalyzerChannels(const HeldBytes& bytes) {
    const std::optional<Chunk> modes = firstChunk(bytes, 8, kOktalyzerChunks, "CMOD");
    if (!modes || !modes->data.holds(0, 8)) return {};
    std::int64_t channels = 4;
    for (std::uint32_t i = 0; i < 4; ++i) channels += *modes->data.be16(2 * i) != 0;
    return channels;
}

Value oktalyzerSamples(const HeldBytes& bytes) {
    const std::optional<Chunk> samples = firstChunk(bytes, 8, kOktalyzerChunks, "SAMP");
    if (!samples) return {};
    return static_cast<std::int64_t>(samples->size / 32);
}

// Version 0.00 stores the header's size where later versions keep the order count.
Value liquidOrders(const HeldBytes& bytes) {
    const auto version = bytes.le16(85);
    if (!version || *version < 0x100) return {};
    return valueOf(bytes.le16(105));
}

Value fsmBitsPerSample(const HeldBytes& bytes) {
    const auto type = bytes.byte(53);
    if (!type) return {};
    return std::int64_t{(*type & 1) != 0 ? 16 : 8};
}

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

// The order list at 17 holds 256 entries, the song ending at the first 255. Returns the
// entries before it, or none when the list is cut before its end is seen.
std::optional<std::string_view> funkTrackerSong(const HeldBytes& bytes) {
    for (std::uint32_t i = 0; i < 256; ++i) {
        const auto entry = bytes.byte(17 + i);
        if (!entry) return std::nullopt;
        if (*entry == 255) return bytes.raw(17, i);
    }
    return bytes.raw(17, 256);
}

Value funkTrackerOrders(const HeldBytes& bytes) {
    const auto song = funkTrackerSong(bytes);
    if (!song) return {};
    return static_cast<std::int64_t>(song->size());
}

Value funkTrackerPatterns(const HeldBytes& bytes) {
    const auto song = funkTrackerSong(bytes);
    if (!song) return {};
    std::int64_t highest = -1;
    for (char entry : *song) highest = std::max<std::int64_t>(highest, static_cast<std::uint8_t>(entry));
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

Value protrackerChannels(const HeldBytes& bytes) {
    const std::optional<std::string_view> tag = bytes.raw(1080, 4);
    if (!tag) return {};
    return valueOf(protrackerTagChannels(*tag));
}

// Sample slots whose length is not zero, of the 31 at 20.
Value protrackerSamples(const HeldBytes& bytes) {
    if (!bytes.holds(20, 31 * 30)) return {};
    std::int64_t samples = 0;
    for (std::uint32_t slot = 0; slot < 31; ++slot) samples += *bytes.be16(20 + 30 * slot + 22) != 0;
    return samples;
}

// One more than the highest pattern of the whole 128-entry order list; the eight-channel
// Startrekker tags count two patterns as one.
Value protrackerPatterns(const HeldBytes& bytes) {
    if (!bytes.holds(952, 128) || !bytes.holds(1080, 4)) return {};
    std::int64_t highest = -1;
    for (std::uint32_t i = 0; i < 128; ++i) {
        const std::int64_t entry = *bytes.byte(952 + i);
        if (entry < 128) highest = std::max(highest, entry);
    }
    if (highest < 0) return std::int64_t{0};
    const bool paired = bytes.startsWith(1080, "FLT8") || bytes.startsWith(1080, "EXO8");
    return (paired ? highest / 2 : highest) + 1;
}

// From version 2.21 the speed is the upper four bits; before, it was kept ten times over.
Value screamTracker2Speed(const HeldBytes& bytes) {
    const auto major = bytes.byte(30);
    const auto minor = bytes.byte(31);
    const auto speed = bytes.byte(32);
    if (!major || !minor || !speed) return {};
    const bool late = *major > 2 || (*major == 2 && *minor >= 21);
    return static_cast<std::int64_t>(late ? *speed >> 4 : *speed / 10);
}

Value medVersion(const HeldBytes& bytes) { return valueOf(digitAt(bytes, 3)); }

constexpr Field kFastTrackerModule[] = {
    textField("title", 17, 20),
    textField("tracker_name", 38, 20),
    le16Field("format_version", 58),
    le16Field("orders", 64),
    le16Field("restart_position", 66),
    le16Field("channels", 68),
    le16Field("patterns", 70),
    le16Field("instruments", 72),
    computedField("linear_frequencies", le16Bit<74, 0>),
    le16Field("initial_speed", 76),
    le16Field("initial_tempo", 78),
};

constexpr Field kFastTrackerInstrument[] = {
    textField("name", 21, 22),
    textField("tracker_name", 44, 20),
    le16Field("format_version", 64),
};

constexpr Field kScreamTracker3Module[] = {
    textField("title", 0, 28),
    computedField("orders", screamTracker3Orders),
    le16Field("instruments", 34),
    le16Field("patterns", 36),
    le16Field("tracker_version", 40),
    byteField("global_volume", 48),
    byteField("initial_speed", 49),
    byteField("initial_tempo", 50),
    computedField("master_volume", byteMasked<51, 127>),
    computedField("stereo", byteBit<51, 7>),
    computedField("channels", screamTracker3Channels),
};

constexpr Field kComposer669Module[] = {
    computedField("message", composer669Message),
    byteField("samples", 110),
    byteField("patterns", 111),
    byteField("loop_order", 112),
};

constexpr Field kFarandoleModule[] = {
    textField("title", 4, 40),
    byteField("format_version", 49),
    computedField("channels", nonZeroBytes<50, 16>),
    byteField("default_tempo", 75),
};

constexpr Field kDigitrakkerModule[] = {
    byteField("format_version", 4),
    fieldIn(digitrakkerInfo, textField("title", 0, 32)),
    fieldIn(digitrakkerInfo, textField("composer", 32, 20)),
    fieldIn(digitrakkerInfo, le16Field("orders", 52)),
    fieldIn(digitrakkerInfo, le16Field("restart_position", 54)),
    fieldIn(digitrakkerInfo, byteField("global_volume", 56)),
    fieldIn(digitrakkerInfo, byteField("initial_speed", 57)),
    fieldIn(digitrakkerInfo, byteField("initial_tempo", 58)),
    fieldIn(digitrakkerInfo, computedField("channels", digitrakkerChannels)),
};

constexpr Field kDelusionDigitalMusicFile[] = {
    byteField("format_version", 4),
    textField("tracker_name", 5, 8),
    textField("title", 13, 30),
    textField("composer", 43, 20),
};

constexpr Field kUltraTrackerModule[] = {
    computedField("format_version", ultraTrackerVersion),
    textField("title", 15, 32),
};

constexpr Field kOktalyzerModule[] = {
    computedField("channels", oktalyzerChannels),
    computedField("samples", oktalyzerSamples),
};

constexpr Field kLiquidModule[] = {
    textField("title", 14, 30),
    textField("composer", 44, 20),
    textField("tracker_name", 65, 20),
    le16Field("format_version", 85),
    le16Field("initial_speed", 87),
    le16Field("initial_tempo", 89),
    le16Field("channels", 95),
    le16Field("patterns", 101),
    le16Field("instruments", 103),
    computedField("orders", liquidOrders),
};

constexpr Field kDisorderTrackerModule[] = {
    byteField("format_version", 5),
    textField("title", 6, 48),
    byteField("channels", 54),
    byteField("initial_tempo", 58),
    byteField("initial_speed", 59),
    byteField("samples", 92),
    byteField("patterns", 93),
    le16Field("orders", 94),
};

constexpr Field kFsmModule[] = {
    textField("name", 4, 32),
    le32Field("length", 39),
    le32Field("loop_start", 45),
    le32Field("loop_end", 49),
    computedField("bits_per_sample", fsmBitsPerSample),
    computedField("looped", byteBit<54, 3>),
};

constexpr Field kFunkTrackerModule[] = {
    computedField("channels", funkTrackerChannels),
    byteField("loop_order", 16),
    computedField("orders", funkTrackerOrders),
    computedField("patterns", funkTrackerPatterns),
    computedField("initial_tempo", funkTrackerTempo),
};

constexpr Field kProtrackerModule[] = {
    textField("title", 0, 20),
    computedField("channels", protrackerChannels),
    computedField("samples", protrackerSamples),
    byteField("orders", 950),
    computedField("patterns", protrackerPatterns),
};

constexpr Field kMultitrackerModule[] = {
    byteField("format_version", 3),
    textField("title", 4, 20),
    computedField("patterns", bytePlusOne<26>),
    computedField("orders", bytePlusOne<27>),
    byteField("samples", 30),
    byteField("channels", 33),
};

constexpr Field kScreamTracker2Module[] = {
    textField("title", 0, 20),
    computedField("initial_speed", screamTracker2Speed),
    byteField("patterns", 33),
    byteField("global_volume", 34),
};

constexpr Field kMedModule[] = {
    computedField("format_version", medVersion),
};

constexpr KindLayout kTrackerLayouts[] = {
    {"fast-tracker-module", kFastTrackerModule},
    {"fast-tracker-instrument", kFastTrackerInstrument},
    {"scream-tracker-3-module", kScreamTracker3Module},
    {"composer-669-module", kComposer669Module},
    {"composer-669-extended-module", kComposer669Module},
    {"farandole-module", kFarandoleModule},
    {"digitrakker-module", kDigitrakkerModule},
    {"delusion-digital-music-file", kDelusionDigitalMusicFile},
    {"ultra-tracker-module", kUltraTrackerModule},
    {"oktalyzer-module", kOktalyzerModule},
    {"liquid-module", kLiquidModule},
    {"disorder-tracker-module", kDisorderTrackerModule},
    {"fsm-module", kFsmModule},
    {"funk-tracker-module", kFunkTrackerModule},
    {"protracker-module", kProtrackerModule},
    {"multitracker-module", kMultitrackerModule},
    {"scream-tracker-2-module", kScreamTracker2Module},
    {"med-module", kMedModule},
};

}  // namespace

std::span<const KindLayout> trackerLayouts() { return kTrackerLayouts; }

}  // namespace modpeek
