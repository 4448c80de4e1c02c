// The music of game consoles and home computers that the game music emulator plays: a program
// for the machine's sound chip and the header that says how to run it (NSF, GBS, HES, KSS, AY,
// SAP), a snapshot of the sound processor's memory (SPC), or a log of the writes to the chips
// (VGM, GYM). The header's own values are read here; the texts, the tracks and their lengths,
// which each format keeps in its own way, are the emulator's.
#include "formats/kinds.h"

#include <cstdint>
#include <optional>
#include <string>

#include "formats/chunks.h"
#include "formats/readings.h"

namespace modpeek {
namespace {

using namespace readings;

std::optional<SignatureFacts> kssSignature(const HeldBytes& bytes, FileReader&) {
    return matched(bytes.startsWith(0, "KSCC") || bytes.startsWith(0, "KSSX"));
}

// NSF: the second of two bits says the tune plays on both; the first, PAL's 50 frames a second.
Value nsfClock(const HeldBytes& bytes) {
    const auto flags = bytes.byte(0x7A);
    if (!flags) return {};
    if (*flags & 2) return std::string("PAL and NTSC");
    return std::string(*flags & 1 ? "PAL" : "NTSC");
}

// VGM's version, in binary-coded decimal: 0x171 is 1.71.
Value vgmVersion(const HeldBytes& bytes) {
    const auto stored = bytes.le32(8);
    if (!stored) return {};
    std::uint32_t major = 0;
    for (int shift = 28; shift >= 8; shift -= 4) {
        const std::uint32_t digit = *stored >> shift & 0xF;
        if (digit > 9) return {};
        major = major * 10 + digit;
    }
    const std::uint32_t tens = *stored >> 4 & 0xF;
    const std::uint32_t ones = *stored & 0xF;
    if (tens > 9 || ones > 9) return {};
    return std::to_string(major) + '.' + static_cast<char>('0' + tens) + static_cast<char>('0' + ones);
}

// The part that repeats, in samples of 44,100 a second; none where the log does not loop.
Value vgmLoopSeconds(const HeldBytes& bytes) {
    const auto offset = bytes.le32(0x1C);
    const auto samples = bytes.le32(0x20);
    if (!offset || !samples) return {};
    if (*offset == 0 || *samples == 0) return {};
    return seconds(static_cast<double>(*samples), 44100);
}

// AY: the songs are counted from zero.
Value aySongs(const HeldBytes& bytes) {
    const auto last = bytes.byte(16);
    if (!last) return {};
    return std::int64_t{*last} + 1;
}

constexpr Field kNsf[] = {
    byteField("format_version", 5),
    byteField("songs", 6),
    byteField("start_song", 7),
    le16Field("load_address", 8),
    le16Field("init_address", 10),
    le16Field("play_address", 12),
    computedField("clock", nsfClock),
};
constexpr Field kSpc[] = {
    byteField("format_version", 0x24),
};
constexpr Field kGbs[] = {
    byteField("format_version", 3),
    byteField("songs", 4),
    byteField("start_song", 5),
    le16Field("load_address", 6),
    le16Field("init_address", 8),
    le16Field("play_address", 10),
};
constexpr Field kVgm[] = {
    computedField("format_version", vgmVersion),
    computedField("loop_seconds", vgmLoopSeconds),
};
constexpr Field kAy[] = {
    computedField("songs", aySongs),
};
constexpr Field kHes[] = {
    byteField("format_version", 4),
};

// An NSFE file's chunks, each its length (four bytes, low first) and its name, hold "INFO"
// before "DATA", and both before "NEND", as the format requires. The emulator reads a file
// without them from memory it never wrote: its songs then differ from one run to the next.
bool nsfeHoldsInfoAndData(const Examined& file) {
    const ChunkList walk = walkChunks(file.reader(), 4, kNsfeChunks);
    const WalkedChunk* info = walk.first("INFO");
    const WalkedChunk* data = walk.first("DATA");
    const WalkedChunk* end = walk.first("NEND");
    return info != nullptr && data != nullptr && info->at < data->at && (end == nullptr || data->at < end->at);
}

}  // namespace

namespace kinds {

extern const KindDescriptor nsfTune = {
    .kind = "nsf-tune",
    .format = "NES Sound Format",
    .test = beginsWith<"NESM\x1A">,
    .layout = kNsf,
    .emulatorPlays = true,
};
extern const KindDescriptor nsfeTune = {
    .kind = "nsfe-tune",
    .format = "Extended NES Sound Format",
    .test = beginsWith<"NSFE">,
    .emulatorPlays = true,
    .playerMayRead = nsfeHoldsInfoAndData,
};
extern const KindDescriptor spcTune = {
    .kind = "spc-tune",
    .format = "SNES SPC700 Sound",
    .test = beginsWith<"SNES-SPC700 Sound File Data">,
    .layout = kSpc,
    .emulatorPlays = true,
};
extern const KindDescriptor gbsTune = {
    .kind = "gbs-tune",
    .format = "Game Boy Sound System",
    .test = beginsWith<"GBS\x01">,
    .layout = kGbs,
    .emulatorPlays = true,
};
extern const KindDescriptor vgmFile = {
    .kind = "vgm-file",
    .format = "Video Game Music",
    .test = beginsWith<"Vgm ">,
    .layout = kVgm,
    .emulatorPlays = true,
};
extern const KindDescriptor ayTune = {
    .kind = "ay-tune",
    .format = "ZX Spectrum AY",
    .test = beginsWith<"ZXAYEMUL">,
    .layout = kAy,
    .emulatorPlays = true,
};
extern const KindDescriptor hesTune = {
    .kind = "hes-tune",
    .format = "PC Engine HES",
    .test = beginsWith<"HESM">,
    .layout = kHes,
    .emulatorPlays = true,
};
extern const KindDescriptor kssTune = {
    .kind = "kss-tune",
    .format = "MSX KSS",
    .test = kssSignature,
    .emulatorPlays = true,
};
extern const KindDescriptor sapTune = {
    .kind = "sap-tune",
    .format = "Atari SAP",
    .test = beginsWith<"SAP\r\n">,
    .emulatorPlays = true,
};
extern const KindDescriptor gymFile = {
    .kind = "gym-file",
    .format = "Genesis YM2612 Log",
    .test = beginsWith<"GYMX">,
    .emulatorPlays = true,
};

}  // namespace kinds
}  // namespace modpeek
