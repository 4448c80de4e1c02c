#include "formats/structure_tests.h"

#include <cstdint>
#include <optional>

namespace modpeek::structures {

namespace {

bool byteIn(const HeldBytes& bytes, std::uint64_t offset, std::uint32_t lowest, std::uint32_t highest) {
    const auto value = bytes.byte(offset);
    return value && *value >= lowest && *value <= highest;
}

bool upperLetter(const HeldBytes& bytes, std::uint64_t offset) { return byteIn(bytes, offset, 'A', 'Z'); }

// Every byte of a list below a bound, or equal to the list's end marker.
bool listBelow(const HeldBytes& bytes, std::uint64_t from, std::uint64_t count, std::uint32_t bound,
               std::optional<std::uint32_t> marker = std::nullopt) {
    if (!bytes.holds(from, count)) return false;
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint32_t value = *bytes.byte(from + i);
        if (value >= bound && value != marker) return false;
    }
    return true;
}

}  // namespace

// The title is followed by a line break and an end-of-file mark, so that typing the file shows it.
bool farandole(const HeldBytes& bytes) { return bytes.startsWith(44, "\r\n\x1A"); }

// Versions 1.00 and 1.01.
bool creativeMusic(const HeldBytes& bytes) {
    const auto version = bytes.le16(4);
    return version && (*version == 0x100 || *version == 0x101);
}

// X-Tracker's file versions run from 1 to 10.
bool delusion(const HeldBytes& bytes) { return byteIn(bytes, 4, 1, 10); }

// Versions 0.0 to 1.x, then the first block's id of two capital letters.
bool digitrakker(const HeldBytes& bytes) {
    return byteIn(bytes, 4, 0x00, 0x1F) && upperLetter(bytes, 5) && upperLetter(bytes, 6);
}

// A RIFF file of another form type (AVI, WebP, ...) is no wave file.
bool wave(const HeldBytes& bytes) { return bytes.startsWith(8, "WAVE"); }

// A header of at least its 24 bytes, and one of the encodings the format defines, 1 to 27.
bool au(const HeldBytes& bytes) {
    const auto offset = bytes.be32(4);
    const auto encoding = bytes.be32(12);
    return offset && encoding && *offset >= 24 && *encoding >= 1 && *encoding <= 27;
}

// The header chunk is 6 bytes long, and its format 0, 1 or 2.
bool midi(const HeldBytes& bytes) {
    const auto length = bytes.be32(4);
    const auto format = bytes.be16(8);
    return length && format && *length == 6 && *format <= 2;
}

// The tracker's tag at 12 begins with "F".
bool funkTracker(const HeldBytes& bytes) { return bytes.startsWith(12, "F"); }

// "PLM" and 0x1A, a header of at least its 96 bytes, and version 1.0.
bool disorderTracker(const HeldBytes& bytes) {
    return bytes.startsWith(3, "\x1A") && byteIn(bytes, 4, 96, 255) && byteIn(bytes, 5, 0x10, 0x10);
}

// "FSM" and 0xFE, the name, then a line break and an end-of-file mark.
bool fsm(const HeldBytes& bytes) { return bytes.startsWith(3, "\xFE") && bytes.startsWith(36, "\n\r\x1A"); }

// At most 64 samples and 128 patterns, a loop order within the order list, each order one of
// the patterns or the list's end, each tempo at most 15 and each break at most row 63: the
// whole header of 0x1F1 bytes, which a text that begins with the two letters cannot match.
bool composer669(const HeldBytes& bytes) {
    const auto samples = bytes.byte(110);
    const auto patterns = bytes.byte(111);
    if (!samples || !patterns || *samples > 64 || *patterns > 128 || !byteIn(bytes, 112, 0, 127)) return false;
    return listBelow(bytes, 0x71, 128, *patterns, 0xFF) && listBelow(bytes, 0xF1, 128, 16) &&
           listBelow(bytes, 0x171, 128, 64);
}

// The file type of a module, 16.
bool screamTracker3(const HeldBytes& bytes) { return byteIn(bytes, 29, 16, 16); }

bool fastTrackerInstrument(const HeldBytes& bytes) { return bytes.startsWith(0, "Extended Instrument: "); }
bool fastTrackerModule(const HeldBytes& bytes) { return bytes.startsWith(0, "Extended Module: "); }
bool creativeVoice(const HeldBytes& bytes) { return bytes.startsWith(0, "Creative Voice File\x1A"); }
bool liquid(const HeldBytes& bytes) { return bytes.startsWith(0, "Liquid Module:"); }

// "MAS_UTrack_V00" and the version digit, 1 to 4.
bool ultraTracker(const HeldBytes& bytes) {
    return bytes.startsWith(0, "MAS_UTrack_V00") && byteIn(bytes, 14, '1', '4');
}

}  // namespace modpeek::structures
