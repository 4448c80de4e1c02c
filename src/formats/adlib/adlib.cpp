// The music of the AdLib card's OPL chips that a signature names: the songs of Reality AdLib
// Tracker, EdLib (its packed songs) and AdLib Tracker II, and DOSBox's captures of the writes a
// program made to the chip. The header's own values are read here; the texts, instruments and
// subsongs, and how long each plays, are the AdLib player's.
#include "formats/adlib/adlib.h"

#include <cctype>

#include <cstdint>
#include <optional>
#include <string>

#include "formats/readings.h"

namespace modpeek {
namespace {

using namespace readings;


// RAD's version in binary-coded decimal: 0x10 is 1.0, 0x21 is 2.1.
Value radVersion(const HeldBytes& bytes) {
    const auto stored = bytes.byte(16);
    if (!stored || (*stored >> 4) > 9 || (*stored & 0xF) > 9) return {};
    return std::to_string(*stored >> 4) + '.' + std::to_string(*stored & 0xF);
}

// Version 1's flags: the low five bits the speed, the sixth a timer of 18.2 ticks a second
// instead of 50; version 2 keeps its speed and tempo elsewhere.
Value radSpeed(const HeldBytes& bytes) {
    const auto version = bytes.byte(16);
    const auto flags = bytes.byte(17);
    if (!version || !flags || *version != 0x10) return {};
    return std::int64_t{*flags & 0x1F};
}

// DOSBox's first captures store the version in the 32 bits after the signature as 0, 1; the
// second and later as 2, 0.
std::optional<std::uint32_t> droVersion(const HeldBytes& bytes) {
    const auto major = bytes.le16(8);
    const auto minor = bytes.le16(10);
    if (!major || !minor) return std::nullopt;
    return *major == 0 ? *minor : *major;
}

Value droFormatVersion(const HeldBytes& bytes) { return valueOf(droVersion(bytes)); }

// The capture's length in milliseconds, which the header states where each version places it.
Value droSeconds(const HeldBytes& bytes) {
    const auto version = droVersion(bytes);
    if (!version || (*version != 1 && *version != 2)) return {};
    const auto milliseconds = bytes.le32(*version == 1 ? 12 : 16);
    if (!milliseconds) return {};
    return seconds(static_cast<double>(*milliseconds), 1000);
}

Value droChip(const HeldBytes& bytes) {
    const auto version = droVersion(bytes);
    const auto chip = bytes.byte(20);
    if (!version || !chip || (*version != 1 && *version != 2)) return {};
    switch (*chip) {
        case 0: return std::string("OPL2");
        case 1: return std::string(*version == 1 ? "OPL3" : "dual OPL2");
        case 2: return std::string(*version == 1 ? "dual OPL2" : "OPL3");
    }
    return {};
}

// The header, version 2's map of register codes, and the data it states: its pairs of bytes
// (version 2), or its bytes (version 1). A file may hold tags after them.
std::optional<LeastLength> droLeastLength(const Examined& file) {
    const HeldBytes& bytes = file.bytes();
    const auto version = droVersion(bytes);
    if (!version) return cutInsideHeader(file, 12);
    if (*version == 1) {
        const auto data = bytes.le32(16);
        if (!data) return cutInsideHeader(file, 24);
        return LeastLength{24 + std::uint64_t{*data}, true};
    }
    const auto pairs = bytes.le32(12);
    const auto codes = bytes.byte(25);
    if (!pairs || !codes) return cutInsideHeader(file, 26);
    return LeastLength{26 + std::uint64_t{*codes} + 2 * std::uint64_t{*pairs}, true};
}

bool droPlayable(const Examined& file) {
    const std::optional<LeastLength> least = droLeastLength(file);
    return least && file.bytes().fileSize() >= least->bytes;
}

constexpr Field kRad[] = {
    computedField("format_version", radVersion),
    computedField("initial_speed", radSpeed),
};
constexpr Field kEdlib[] = {
    byteField("format_version", 7),
    byteField("songs", 9),
};
constexpr Field kAdlibTracker2[] = {
    byteField("format_version", 14),
};
constexpr Field kDro[] = {
    computedField("format_version", droFormatVersion),
    computedField("chip", droChip),
    computedField("stated_seconds", droSeconds),
};

}  // namespace

namespace kinds {

extern const KindDescriptor radSong = {
    .kind = "rad-song",
    .format = "Reality AdLib Tracker Song",
    .test = beginsWith<"RAD by REALiTY!!">,
    .layout = kRad,
    .adlibName = "song.rad",
};
extern const KindDescriptor edlibSong = {
    .kind = "edlib-song",
    .format = "EdLib Packed Song",
    .test = beginsWith<"JCH\x26\x02\x66">,
    .layout = kEdlib,
    .adlibName = "song.d00",
};
extern const KindDescriptor adlibTracker2Module = {
    .kind = "adlib-tracker-2-module",
    .format = "AdLib Tracker II Module",
    .test = beginsWith<"_A2module_">,
    .layout = kAdlibTracker2,
    .adlibName = "song.a2m",
};
extern const KindDescriptor droCapture = {
    .kind = "dro-capture",
    .format = "DOSBox Raw OPL Capture",
    .test = beginsWith<"DBRAWOPL">,
    .layout = kDro,
    .leastLength = droLeastLength,
    .adlibName = "song.dro",
    .playerMayRead = droPlayable,
};

}  // namespace kinds

namespace {

// The AdLib formats that have no signature, which the AdLib player, like every program that
// plays them, tells by their names' extensions: the file is handed to it under that name, and
// is the kind where it loads it.
constexpr KindDescriptor kHsc = {.kind = "hsc-song", .format = "HSC AdLib Composer Song", .adlibName = "song.hsc"};
constexpr KindDescriptor kImf = {.kind = "imf-song", .format = "id Software Music Format", .adlibName = "song.imf"};
constexpr KindDescriptor kWolfensteinImf = {
    .kind = "imf-song", .format = "id Software Music Format", .adlibName = "song.wlf"};
constexpr KindDescriptor kLds = {.kind = "lds-song", .format = "LOUDNESS Sound System Song", .adlibName = "song.lds"};
constexpr KindDescriptor kOldEdlib = {.kind = "edlib-song", .format = "EdLib Packed Song", .adlibName = "song.d00"};

constexpr const KindDescriptor* kNamedAdlib[] = {&kHsc, &kImf, &kWolfensteinImf, &kLds, &kOldEdlib};

}  // namespace

std::span<const KindDescriptor* const> adlibNamedKinds() { return kNamedAdlib; }

const KindDescriptor* adlibKindOfName(std::string_view name) {
    const std::size_t dot = name.find_last_of('.');
    if (dot == std::string_view::npos) return nullptr;
    std::string extension(name.substr(dot));
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const KindDescriptor* kind : kNamedAdlib) {
        if (kind->adlibName.ends_with(extension)) return kind;
    }
    return nullptr;
}

}  // namespace modpeek
