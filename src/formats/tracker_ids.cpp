#include "formats/tracker_readings.h"

#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "formats/impulse_headers.h"

namespace modpeek::readings {

namespace {

// How a tracker ID's low digits give the program's version: as x.yy, as x.y.z, or not at all.
enum class VersionDigits { None, XYY, XYZ };

// One documented tracker ID: the bits of the created-with field that name the program, the
// value they hold, the highest field whose low digits are still a version, and, where a second
// field must agree, that one's value too.
struct TrackerId {
    std::uint32_t mask;
    std::uint32_t value;
    std::string_view program;
    VersionDigits digits;
    std::uint32_t versionsUpTo = 0xFFFF;
    std::optional<std::uint32_t> compatible = std::nullopt;
};

// The IDs that the formats' documentation lists, exact ones before the ranges they lie in.
// Schism Tracker wrote its version as x.yy up to 0.50; later ones are a date, not read here.
// Impulse Tracker's own range is read apart (below).
constexpr TrackerId kImpulseTrackerIds[] = {
    {0xFFFF, 0xDAEB, "spc2it", VersionDigits::None},
    {0xFFFF, 0xD1CE, "itwriter", VersionDigits::None},
    {0xFFFF, 0x7FFF, "munch.py", VersionDigits::None, 0xFFFF, 0x0215},
    {0xF000, 0x1000, "Schism Tracker", VersionDigits::XYY, 0x1050},
    {0xF000, 0x4000, "pyIT", VersionDigits::XYY},
    {0xF000, 0x5000, "OpenMPT", VersionDigits::XYY},
    {0xF000, 0x6000, "BeRoTracker", VersionDigits::XYY},
    {0xF000, 0x7000, "ITMCK", VersionDigits::XYZ},
    {0xF000, 0x8000, "Tralala", VersionDigits::XYY},
    {0xF000, 0xC000, "ChickDune ChipTune Tracker", VersionDigits::XYY},
};

// ModPlug Tracker, and OpenMPT 1.17 in its compatible export, saved their modules under
// Impulse Tracker's IDs, each under its own pair of created-with and compatible-with, and left
// the reserved field zero where Impulse Tracker fills it. ModPlug Tracker 1.09 to 1.16 shared
// its pair with OpenMPT 1.17, but gave a channel it did not use the pan 0xFF, which OpenMPT
// never writes.
struct ModPlugId {
    std::uint32_t created;
    std::uint32_t compatible;
    std::string_view program;
    std::string_view withUnusedChannelPans = {};
};

constexpr ModPlugId kModPlugImpulseIds[] = {
    {0x0214, 0x0200, "ModPlug Tracker 1.00a5"},
    {0x0214, 0x0202, "ModPlug Tracker b3.3 - 1.09"},
    {0x0217, 0x0200, "OpenMPT 1.17 (compatibility export)", "ModPlug Tracker 1.09 - 1.16"},
};

constexpr std::uint8_t kUnusedChannelPan = 0xFF;
constexpr std::uint32_t kOpenMpt117 = 0x0888;  // OpenMPT 1.17 and 1.18 saved their modules as this one version
constexpr std::uint32_t kImpulseTracker214 = 0x0214;
constexpr std::uint32_t kScreamTracker320 = 0x1320;

// OpenMPT shares its S3M ID with Liquid Tracker, and the field alone cannot tell them apart.
constexpr TrackerId kScreamTracker3Ids[] = {
    {0xFFFF, 0x0208, "Akord", VersionDigits::None},
    {0xFFFF, 0x2013, "PlayerPRO", VersionDigits::None},
    {0xFFFF, 0x5447, "Graoumf Tracker", VersionDigits::None},
    {0xFFFF, 0xCA00, "Camoto", VersionDigits::None},
    {0xFFFF, 0x4100, "BeRoTracker", VersionDigits::None},
    {0xFF00, 0x5700, "NESMusa", VersionDigits::XYY},
    {0xF000, 0x1000, "Scream Tracker", VersionDigits::XYY},
    {0xF000, 0x2000, "Imago Orpheus", VersionDigits::XYY},
    {0xF000, 0x3000, "Impulse Tracker", VersionDigits::XYY},
    {0xF000, 0x4000, "Schism Tracker", VersionDigits::XYY, 0x4050},
    {0xF000, 0x5000, "OpenMPT or Liquid Tracker", VersionDigits::XYY},
    {0xF000, 0x6000, "BeRoTracker", VersionDigits::XYY},
    {0xF000, 0x7000, "CreamTracker", VersionDigits::XYY},
};

char hexDigit(std::uint32_t value) { return "0123456789ABCDEF"[value & 0xF]; }

std::string trackerText(const TrackerId& id, std::uint32_t field) {
    std::string text(id.program);
    if (field > id.versionsUpTo) return text;
    switch (id.digits) {
        case VersionDigits::XYY:
            return text + ' ' + hexDigit(field >> 8) + '.' + hexDigit(field >> 4) + hexDigit(field);
        case VersionDigits::XYZ:
            return text + ' ' + hexDigit(field >> 8) + '.' + hexDigit(field >> 4) + '.' + hexDigit(field);
        case VersionDigits::None: break;
    }
    return text;
}

template <std::size_t N>
Value trackerOf(const TrackerId (&ids)[N], std::optional<std::uint32_t> field, std::optional<std::uint32_t> compatible) {
    if (!field) return {};
    for (const TrackerId& id : ids) {
        if ((*field & id.mask) != id.value) continue;
        if (id.compatible && compatible != id.compatible) continue;
        return trackerText(id, *field);
    }
    return {};
}

// Impulse Tracker counted 2.14's patches on in the created-with field (0x0217 is 2.14p3), and
// 2.15 told itself by the compatible-with field, which its sample compression needs.
std::string impulseTrackerRelease(std::uint32_t created, std::uint32_t compatible) {
    if (compatible > kImpulseTracker214 && compatible < 0x0300) return "Impulse Tracker 2.15";
    if (created > kImpulseTracker214) return "Impulse Tracker 2.14p" + std::to_string(created - kImpulseTracker214);
    return trackerText({0xF000, 0x0000, "Impulse Tracker", VersionDigits::XYY}, created);
}

// The created-with IDs below 0x1000, which Impulse Tracker and the programs that passed for it
// wrote; null where the fields that tell them apart lie past the file's end.
Value impulseTrackerRange(const ModuleHeader& header, std::uint32_t created, std::uint32_t compatible) {
    if (created == kOpenMpt117 || compatible == kOpenMpt117) return std::string("OpenMPT 1.17");
    for (const ModPlugId& id : kModPlugImpulseIds) {
        if (created != id.created || compatible != id.compatible) continue;
        if (!header.holdsThrough(ModuleHeader::kLaterChannelPans)) return {};
        if (header.reserved() != 0) break;
        const bool unusedPans = !id.withUnusedChannelPans.empty() && header.anyChannelPanIs(kUnusedChannelPan);
        return std::string(unusedPans ? id.withUnusedChannelPans : id.program);
    }
    return impulseTrackerRelease(created, compatible);
}

// ModPlug Tracker saved its Scream Tracker 3 modules as Scream Tracker 3.20, but filled its
// order list up to a multiple of 16 and left at zero the fields that Scream Tracker 3.20 always
// sets: the special data's parapointer, the ultra-click removal and the old flags (all but
// Amiga limits and the fast volume slides). Unknown where a field lies past the file's end.
std::optional<bool> savedByModPlug(const HeldBytes& bytes) {
    const auto orders = bytes.le16(0x20), flags = bytes.le16(0x26), special = bytes.le16(0x3E);
    const auto ultraClick = bytes.byte(0x34);
    if (!orders || !flags || !special || !ultraClick) return std::nullopt;
    return *orders % 16 == 0 && (*flags & ~0x50U) == 0 && *special == 0 && *ultraClick == 0;
}

}  // namespace

Value impulseTracker(const Examined& file) {
    const ModuleHeader header(file.header());
    if (!header.holdsThrough(ModuleHeader::kCompatibleVersion)) return {};
    const auto created = static_cast<std::uint32_t>(header.trackerVersion());
    const auto compatible = static_cast<std::uint32_t>(header.compatibleVersion());
    if ((created & 0xF000) == 0) return impulseTrackerRange(header, created, compatible);
    return trackerOf(kImpulseTrackerIds, created, compatible);
}

// The trackers of Windows saved their texts in its code page.
Charset impulseCharset(const Examined& file) {
    const Value tracker = impulseTracker(file);
    const auto* name = std::get_if<std::string>(&tracker);
    const bool windows = name != nullptr && (name->starts_with("OpenMPT") || name->starts_with("ModPlug"));
    return windows ? Charset::Windows1252 : Charset::Cp437;
}

Charset fastTrackerCharset(const HeldBytes& bytes) {
    const bool windows = bytes.startsWith(38, "OpenMPT") || bytes.startsWith(38, "ModPlug");
    return windows ? Charset::Windows1252 : Charset::Cp437;
}

Value screamTracker3Tracker(const HeldBytes& bytes) {
    const std::optional<std::uint32_t> created = bytes.le16(0x28);
    if (created == kScreamTracker320) {
        const std::optional<bool> modplug = savedByModPlug(bytes);
        if (!modplug) return {};
        // Stereo came with ModPlug Tracker's later versions.
        const bool stereo = screamTracker3Stereo(bytes) == Value{true};
        if (*modplug) return std::string(stereo ? "ModPlug Tracker / OpenMPT 1.17" : "ModPlug Tracker 1.0 alpha");
    }
    return trackerOf(kScreamTracker3Ids, created, std::nullopt);
}

// The version byte holds the major version in its high digit and the minor in its low one.
Value multitrackerTracker(const HeldBytes& bytes) {
    const auto version = bytes.byte(3);
    if (!version) return {};
    return "MultiTracker " + std::to_string(*version >> 4) + '.' + std::to_string(*version & 0xF);
}

// Each new version of the format came with a new program: the version digit after "MMD"
// names the first that wrote it.
Value medTracker(const HeldBytes& bytes) {
    constexpr std::string_view kPrograms[] = {"MED or OctaMED", "OctaMED Professional", "OctaMED Professional 5",
                                              "OctaMED SoundStudio"};
    const auto digit = digitAt(bytes, 3);
    if (!digit || *digit >= std::size(kPrograms)) return {};
    return std::string(kPrograms[*digit]);
}

// The digit that ends the signature: "V001" to "V004", written by UltraTracker up to 1.3, then
// 1.4, 1.5 and 1.6.
Value ultraTrackerTracker(const HeldBytes& bytes) {
    constexpr std::string_view kPrograms[] = {"UltraTracker 1.3 or earlier", "UltraTracker 1.4",
                                              "UltraTracker 1.5", "UltraTracker 1.6"};
    const auto digit = digitAt(bytes, 14);
    if (!digit || *digit == 0 || *digit > std::size(kPrograms)) return {};
    return std::string(kPrograms[*digit - 1]);
}

}  // namespace modpeek::readings
