#include "formats/tracker_readings.h"

#include <algorithm>

#include "formats/chunks.h"
#include "formats/readings.h"

namespace modpeek::readings {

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
std::optional<HeldBytes> digitrakkerInfo(const Examined& file) {
    return firstChunk(file.bytes(), 5, kDigitrakkerBlocks, "IN");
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

std::optional<HeldBytes> oktalyzerModes(const Examined& file) {
    return firstChunk(file.bytes(), 8, kOktalyzerChunks, "CMOD");
}

std::optional<HeldBytes> oktalyzerSampleList(const Examined& file) {
    return firstChunk(file.bytes(), 8, kOktalyzerChunks, "SAMP");
}

// Four channels, and one more for each pair of the four that is split.
Value oktalyzerChannels(const HeldBytes& modes) {
    if (!modes.holds(0, 8)) return {};
    std::int64_t channels = 4;
    for (std::uint32_t i = 0; i < 4; ++i) channels += *modes.be16(2 * i) != 0;
    return channels;
}

// Each sample takes 32 bytes of the list, however much of it the read holds.
Value oktalyzerSamples(const HeldBytes& sampleList) {
    return static_cast<std::int64_t>(sampleList.fileSize() / 32);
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

Value protrackerChannels(const Examined& file) { return valueOf(file.facts().channels); }

// Sample slots whose length is not zero, of the 31 at 20.
Value protrackerSamples(const HeldBytes& bytes) {
    if (!bytes.holds(20, 31 * 30)) return {};
    std::int64_t samples = 0;
    for (std::uint32_t slot = 0; slot < 31; ++slot) samples += *bytes.be16(20 + 30 * slot + 22) != 0;
    return samples;
}

// One more than the highest pattern of the whole 128-entry order list; the eight-channel
// Startrekker tags count two patterns as one.
Value protrackerPatterns(const Examined& file) {
    const HeldBytes& bytes = file.bytes();
    if (!bytes.holds(952, 128) || !bytes.holds(1080, 4)) return {};
    std::int64_t highest = -1;
    for (std::uint32_t i = 0; i < 128; ++i) {
        const std::int64_t entry = *bytes.byte(952 + i);
        if (entry < 128) highest = std::max(highest, entry);
    }
    if (highest < 0) return std::int64_t{0};
    return (file.facts().pairedPatterns ? highest / 2 : highest) + 1;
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

Value signatureVersion(const Examined& file) { return valueOf(file.facts().version); }

Value signatureChannels(const Examined& file) { return valueOf(file.facts().channels); }

}  // namespace modpeek::readings
