// Scream Tracker 3 ("SCRM" at 44) and Scream Tracker 2 (a tracker's name at 20, such as
// "!Scream!"), and the programs that saved a Scream Tracker 3 module.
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

// Bit 7 of Scream Tracker 3's master volume: the module plays in stereo.
constexpr auto screamTracker3Stereo = byteBit<51, 7>;

Value screamTracker2SampleNames(const HeldBytes& bytes) {
    if (!bytes.holds(48, 31 * 32)) return {};
    return namesInList(bytes.part(48, 31 * 32), 32, 0, 12);
}

// File version 2 lays out 31 instruments of 32 bytes after the 48-byte header, an order list
// of 128 entries, then the patterns of 1,024 bytes; each sample's data lies where the
// parapointer at 14 of its instrument points, as long as the length at 16 says; a song (type
// 1) stores no samples. Version 1 files were laid out otherwise and have no length here.
std::optional<LeastLength> screamTracker2LeastLength(const Examined& file) {
    constexpr std::uint64_t kInstruments = 48;
    constexpr std::uint64_t kInstrument = 32;
    if (const std::optional<LeastLength> cut = cutInsideHeader(file, kInstruments + 31 * kInstrument)) return cut;
    const HeldBytes& bytes = file.bytes();
    const auto type = bytes.byte(29);
    const auto major = bytes.byte(30);
    const auto patterns = bytes.byte(33);
    if (!type || !major || *major != 2 || !patterns || !bytes.holds(kInstruments, 31 * kInstrument)) {
        return std::nullopt;
    }
    std::uint64_t end = kInstruments + 31 * kInstrument + 128 + 1024 * std::uint64_t{*patterns};
    if (*type == 1) return LeastLength{end, true};
    for (std::uint64_t at = kInstruments; at < kInstruments + 31 * kInstrument; at += kInstrument) {
        const std::uint64_t length = *bytes.le16(at + 16);
        if (length > 0) end = std::max(end, 16 * std::uint64_t{*bytes.le16(at + 14)} + length);
    }
    return LeastLength{end, true};
}

// The instruments' parapointers follow the order list at 0x60, two bytes each, counting
// 16-byte paragraphs, and the patterns' follow them. Walked once a record: each instrument's
// name, at 0x30 of its header, and DOS file name, at 1, and the furthest end of the instruments'
// headers and samples' data and of the patterns, whose first two bytes give their whole length.
// A sample's data lies where its three-byte paragraph pointer says, of its length in samples by
// width and channels; a packed sample says no length here.
struct ScreamTracker3Walk {
    Value names;
    Value fileNames;
    std::optional<LeastLength> least;
};

constexpr std::uint64_t kInstrumentHeader = 80;

// Where a sample's data lies, from its instrument's header: its length in samples of 8 or 16
// bits, one or two channels, at the paragraph its three bytes give; none for a packed sample.
struct SampleData {
    std::uint64_t offset = 0;
    std::uint64_t bytes = 0;
};
std::optional<SampleData> sampleData(const HeldBytes& header) {
    if (*header.byte(0x1E) != 0) return std::nullopt;
    const std::uint64_t data = 16 * (std::uint64_t{*header.byte(0x0D)} << 16 | *header.le16(0x0E));
    const std::uint32_t flags = *header.byte(0x1F);
    const std::uint64_t width = (flags & 4) != 0 ? 2 : 1;
    const std::uint64_t channels = (flags & 2) != 0 ? 2 : 1;
    return SampleData{data, std::uint64_t{*header.le32(0x10)} * width * channels};
}

std::optional<std::uint64_t> sampleDataEnd(const HeldBytes& header) {
    const std::optional<SampleData> data = sampleData(header);
    return data ? std::optional(data->offset + data->bytes) : std::nullopt;
}

ScreamTracker3Walk screamTracker3Walk(const Examined& file) {
    constexpr NameField kName{"", 0x30, 28};
    constexpr NameField kFileName{"", 1, 12};
    const auto orders = file.bytes().le16(32);
    const auto instruments = file.bytes().le16(34);
    const auto patterns = file.bytes().le16(36);
    ScreamTracker3Walk walk;
    if (!orders || !instruments) return walk;
    FileReader& reader = file.reader();
    const std::uint64_t tableAt = 0x60 + std::uint64_t{*orders};
    const std::optional<HeldBytes> table = reader.bytes(tableAt, 2 * std::uint64_t{*instruments});
    FurthestEnd end(reader);
    const std::uint64_t slots = std::uint64_t{*instruments} + patterns.value_or(0);
    const std::optional<HeldBytes> pointers = patterns ? end.reach(tableAt, 2 * slots) : std::nullopt;
    bool packed = false;
    ValueList names, fileNames;
    for (std::uint64_t slot = 0; slot < slots; ++slot) {
        const std::optional<HeldBytes>& entries = pointers ? pointers : table;
        if (!entries || !entries->holds(2 * slot, 2)) break;
        const std::uint64_t offset = 16 * std::uint64_t{*entries->le16(2 * slot)};
        const bool reaching = pointers && end.settled() && !packed && offset != 0;
        if (slot >= *instruments) {
            if (!reaching) continue;
            if (const std::optional<HeldBytes> pattern = end.reach(offset, 2)) end.extend(offset + *pattern->le16(0));
            continue;
        }
        const std::optional<HeldBytes> header = reaching ? end.reach(offset, kInstrumentHeader) : std::nullopt;
        if (header && *header->byte(0) == 1) {
            const std::optional<std::uint64_t> dataEnd = sampleDataEnd(*header);
            packed = !dataEnd;
            if (dataEnd) end.extend(*dataEnd);
        }
        if (table) {
            names.push_back(slotName(reader, offset, header, kName));
            fileNames.push_back(slotName(reader, offset, header, kFileName));
        }
    }
    if (table) {
        walk.names = std::move(names);
        walk.fileNames = std::move(fileNames);
    }
    if (patterns && !packed) walk.least = end.least();
    return walk;
}

std::optional<LeastLength> screamTracker3LeastLength(const Examined& file) {
    return file.parsed(screamTracker3Walk).least;
}

Value screamTracker3SampleNames(const Examined& file) { return file.parsed(screamTracker3Walk).names; }

Value screamTracker3SampleFileNames(const Examined& file) { return file.parsed(screamTracker3Walk).fileNames; }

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

// From version 2.21 the speed is the upper four bits; before, it was kept ten times over.
Value screamTracker2Speed(const HeldBytes& bytes) {
    const auto major = bytes.byte(30);
    const auto minor = bytes.byte(31);
    const auto speed = bytes.byte(32);
    if (!major || !minor || !speed) return {};
    const bool late = *major > 2 || (*major == 2 && *minor >= 21);
    return static_cast<std::int64_t>(late ? *speed >> 4 : *speed / 10);
}

// The file type of a module, 16.
bool screamTracker3Structure(const HeldBytes& bytes) { return byteIn(bytes, 29, 16, 16); }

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

// The version's high digit names the tracker that saved the file (1 Scream Tracker, 3 Impulse
// Tracker...), and the others its version: 0x1320 reads "3.20".
std::string screamTracker3VersionWords(const Value& value) {
    const auto* number = std::get_if<std::int64_t>(&value);
    if (number == nullptr) return {};
    return hexVersionWords(Value(*number & 0x0FFF));
}

constexpr Field kScreamTracker3Module[] = {
    textField("title", 0, 28),
    computedField("orders", screamTracker3Orders),
    le16Field("instruments", 34),
    le16Field("patterns", 36),
    writtenAs(screamTracker3VersionWords, le16Field("tracker_version", 40)),
    byteField("global_volume", 48),
    byteField("initial_speed", 49),
    byteField("initial_tempo", 50),
    computedField("master_volume", byteMasked<51, 127>),
    computedField("stereo", screamTracker3Stereo),
    computedField("channels", screamTracker3Channels),
    combinedField("sample_names", screamTracker3SampleNames),
    combinedField("sample_file_names", screamTracker3SampleFileNames),
    computedField("tracker", screamTracker3Tracker),
};

// Scream Tracker 2 songs and modules, and the tools that wrote its format; a "SCRM" at 60 is a
// Scream Tracker Music Interface Kit file instead.
std::optional<SignatureFacts> screamTracker2Signature(const HeldBytes& bytes, FileReader&) {
    constexpr std::string_view kTrackers[] = {"!Scream!", "BMOD2STM", "WUZAMOD!", "SWavePro"};
    const bool tracker = std::any_of(std::begin(kTrackers), std::end(kTrackers),
                                     [&](std::string_view name) { return bytes.startsWith(20, name); });
    const auto type = bytes.byte(29);
    return matched(tracker && type && (*type == 1 || *type == 2) && !bytes.startsWith(60, "SCRM"));
}

constexpr Field kScreamTracker2Module[] = {
    textField("title", 0, 20),
    computedField("initial_speed", screamTracker2Speed),
    byteField("patterns", 33),
    byteField("global_volume", 34),
    computedField("sample_names", screamTracker2SampleNames),
};

// An instrument's values and its sample's data; a packed sample's data has no length to hash.
bool screamTracker3Instrument(MusicBytes& module, std::uint64_t at) {
    const std::optional<HeldBytes> header = module.part(at, kInstrumentHeader);
    if (!header || !module.add(at, 1) || !module.add(at + 0x10, 13) || !module.add(at + 0x1E, 6)) return false;
    if (*header->byte(0) != 1) return true;
    const std::optional<SampleData> data = sampleData(*header);
    return data && module.add(data->offset, data->bytes);
}

// The music of a Scream Tracker 3 module: the flags, the sample format, the volumes, speed,
// tempo and channel settings, the order list, the channels' pans where stored, and in their
// stored order each instrument's type, lengths, loop, volume, packing, flags and rate with its
// sample's data, and each pattern's packed cells.
bool screamTracker3Music(MusicBytes& module) {
    const auto orders = module.le16(0x20);
    const auto instruments = module.le16(0x22);
    const auto patterns = module.le16(0x24);
    const auto pans = module.u8(0x35);
    if (!orders || !instruments || !patterns || !pans || !module.add(0x26, 2) || !module.add(0x2A, 2) ||
        !module.add(0x30, 6) || !module.add(0x40, 32) || !module.add(0x60, *orders)) {
        return false;
    }
    std::uint64_t table = 0x60 + std::uint64_t{*orders};
    for (std::uint32_t i = 0; i < *instruments; ++i) {
        const auto paragraph = module.le16(table + 2 * i);
        if (!paragraph || !screamTracker3Instrument(module, std::uint64_t{*paragraph} * 16)) return false;
    }
    table += 2 * std::uint64_t{*instruments};
    for (std::uint32_t i = 0; i < *patterns; ++i) {
        const auto paragraph = module.le16(table + 2 * i);
        if (!paragraph) return false;
        if (*paragraph == 0) {
            module.addNumber(0);
            continue;
        }
        const std::uint64_t at = std::uint64_t{*paragraph} * 16;
        const auto length = module.le16(at);
        if (!length || *length < 2 || !module.add(at + 2, *length - 2)) return false;
    }
    return *pans != 252 || module.add(table + 2 * std::uint64_t{*patterns}, 32);
}

}  // namespace

namespace kinds {

extern const KindDescriptor screamTracker3Module = {
    .kind = "scream-tracker-3-module",
    .format = "Scream Tracker III Module",
    .probe = Probe::at(44, "SCRM"),
    .holdsStructure = screamTracker3Structure,
    .layout = kScreamTracker3Module,
    .leastLength = screamTracker3LeastLength,
    .music = screamTracker3Music,
    .playerTypes = "s3m",
};
extern const KindDescriptor screamTracker2Module = {
    .kind = "scream-tracker-2-module",
    .format = "Scream Tracker 2 Module",
    .test = screamTracker2Signature,
    .layout = kScreamTracker2Module,
    .leastLength = screamTracker2LeastLength,
    .playerTypes = "stm",
};

}  // namespace kinds
}  // namespace modpeek
