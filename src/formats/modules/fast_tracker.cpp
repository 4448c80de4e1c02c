// Fast Tracker 2: its modules ("Extended Module: ") and instruments ("Extended Instrument: "),
// the module's patterns, instruments and samples walked from the header's size on.
#include "formats/modules/fast_tracker.h"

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

Charset fastTrackerCharset(const HeldBytes& bytes) {
    const bool windows = bytes.startsWith(38, "OpenMPT") || bytes.startsWith(38, "ModPlug");
    return windows ? Charset::Windows1252 : Charset::Cp437;
}

// Fast Tracker's title, in its code page.
Value fastTrackerTitle(const HeldBytes& bytes) {
    const std::optional<std::string_view> title = bytes.raw(17, 20);
    if (!title) return {};
    return decodedText(*title, fastTrackerCharset(bytes));
}

// The instruments follow the patterns, which follow the header: the header's size is counted
// from 60, each pattern's header gives its own length and its packed data's, and each
// instrument is its header, its samples' headers, then their data. A header shorter than its
// own fields is no header, so every step moves on by at least that much and a walk through a
// file's bytes stays as short as the file; a header that cannot be read leaves its instrument's
// name none, and the sample names none, since their slots can no longer be counted.
struct FastTrackerWalk {
    ValueList instruments;
    std::optional<ValueList> samples;
    std::optional<LeastLength> least;
};

std::optional<FastTrackerWalk> fastTrackerWalk(const Examined& file) {
    const HeldBytes& bytes = file.bytes();
    const auto headerSize = bytes.le32(60);
    const auto patterns = bytes.le16(70);
    const auto instruments = bytes.le16(72);
    if (!headerSize || !patterns || !instruments) return std::nullopt;
    FileReader& reader = file.reader();
    const Charset charset = fastTrackerCharset(bytes);
    FastTrackerWalk walk{{}, ValueList(), std::nullopt};
    std::uint64_t at = 60 + std::uint64_t{*headerSize};
    for (std::uint32_t pattern = 0; pattern < *patterns; ++pattern) {
        const std::optional<HeldBytes> header = walkedPart(reader, at, 9, walk.least);
        if (!header || *header->le32(0) < 9) return FastTrackerWalk{ValueList(*instruments), std::nullopt, walk.least};
        at += std::uint64_t{*header->le32(0)} + *header->le16(7);
    }
    // Once a header cannot be read, where the next one lies is no longer known.
    bool lost = false;
    for (std::uint32_t instrument = 0; instrument < *instruments; ++instrument) {
        const std::optional<HeldBytes> header = lost ? std::nullopt : walkedPart(reader, at, 29, walk.least);
        if (!header || *header->le32(0) < 29) {
            walk.instruments.emplace_back();
            lost = true;
            continue;
        }
        walk.instruments.push_back(decodedText(*header->raw(4, 22), charset));
        const std::uint32_t samples = *header->le16(27);
        const std::optional<HeldBytes> sampleHeaderSize =
            samples > 0 ? walkedPart(reader, at + 29, 4, walk.least) : std::nullopt;
        lost = samples > 0 && (!sampleHeaderSize || *sampleHeaderSize->le32(0) < 40);
        std::uint64_t sampleAt = at + *header->le32(0);
        std::uint64_t data = 0;
        for (std::uint32_t sample = 0; sample < samples && !lost; ++sample) {
            const std::optional<HeldBytes> sampleHeader = walkedPart(reader, sampleAt, 40, walk.least);
            if (!sampleHeader) {
                lost = true;
                break;
            }
            walk.samples->push_back(decodedText(*sampleHeader->raw(18, 22), charset));
            data += *sampleHeader->le32(0);
            sampleAt += *sampleHeaderSize->le32(0);
        }
        at = sampleAt + data;
    }
    if (lost) {
        walk.samples.reset();
    } else {
        walk.least = LeastLength{at, true};
    }
    return walk;
}

// Fast Tracker 2: the names in the instrument and sample headers after the patterns.
Value fastTrackerInstrumentNames(const Examined& file) {
    const std::optional<FastTrackerWalk>& walk = file.parsed(fastTrackerWalk);
    if (!walk) return {};
    return walk->instruments;
}

Value fastTrackerSampleNames(const Examined& file) {
    const std::optional<FastTrackerWalk>& walk = file.parsed(fastTrackerWalk);
    if (!walk || !walk->samples) return {};
    return *walk->samples;
}

// Every header holds its fields through the initial tempo, at 78.
std::optional<LeastLength> fastTrackerLeastLength(const Examined& file) {
    if (const std::optional<LeastLength> cut = cutInsideHeader(file, 80)) return cut;
    const std::optional<FastTrackerWalk>& walk = file.parsed(fastTrackerWalk);
    return walk ? walk->least : std::nullopt;
}

bool fastTrackerInstrumentStructure(const HeldBytes& bytes) { return bytes.startsWith(0, "Extended Instrument: "); }

bool fastTrackerModuleStructure(const HeldBytes& bytes) { return bytes.startsWith(0, "Extended Module: "); }

constexpr Field kFastTrackerInstrument[] = {
    textField("name", 21, 22),
    textField("tracker_name", 44, 20),
    writtenAs(hexVersionWords, le16Field("format_version", 64)),
};

constexpr Field kFastTrackerModule[] = {
    computedField("title", fastTrackerTitle),
    textField("tracker_name", 38, 20),
    writtenAs(hexVersionWords, le16Field("format_version", 58)),
    le16Field("orders", 64),
    le16Field("restart_position", 66),
    le16Field("channels", 68),
    le16Field("patterns", 70),
    le16Field("instruments", 72),
    computedField("linear_frequencies", le16Bit<74, 0>),
    le16Field("initial_speed", 76),
    le16Field("initial_tempo", 78),
    combinedField("instrument_names", fastTrackerInstrumentNames),
    combinedField("sample_names", fastTrackerSampleNames),
    textField("tracker", 38, 20),
};

// An instrument's keymap, envelopes and vibrato, and each of its samples' lengths, loop,
// volume, finetune, type, pan, relative note and packing, then their data: `at` then past it.
bool fastTrackerInstrument(MusicBytes& module, std::uint64_t& at) {
    const auto size = module.le32(at);
    const auto samples = module.le16(at + 27);
    if (!size || *size < 29 || !samples) return false;
    if (*samples == 0) {
        at += *size;
        return true;
    }
    const auto headerSize = module.le32(at + 29);
    if (!headerSize || *size < 33 || !module.add(at + 33, *size - 33)) return false;
    at += *size;
    std::uint64_t data = 0;
    for (std::uint32_t i = 0; i < *samples; ++i) {
        const std::uint64_t header = at + std::uint64_t{i} * *headerSize;
        const auto length = module.le32(header);
        const auto packing = module.u8(header + 17);
        if (!length || !packing || !module.add(header, 18)) return false;
        // A sample packed as ADPCM holds 16 bytes of deltas, then a nibble a sample.
        data += *packing == 0xAD ? 16 + (std::uint64_t{*length} + 1) / 2 : *length;
    }
    at += std::uint64_t{*samples} * *headerSize;
    if (!module.add(at, data)) return false;
    at += data;
    return true;
}

// The music of a Fast Tracker module: the song's length and restart, its channels, counts,
// flags, tempo and speed, its order list, each pattern's rows and packed cells, and each
// instrument.
bool fastTrackerMusic(MusicBytes& module) {
    const auto headerSize = module.le32(60);
    const auto songLength = module.le16(64);
    const auto patterns = module.le16(70);
    const auto instruments = module.le16(72);
    if (!headerSize || !songLength || !patterns || !instruments || !module.add(64, 16) ||
        !module.add(80, std::min<std::uint32_t>(*songLength, 256))) {
        return false;
    }
    std::uint64_t at = 60 + std::uint64_t{*headerSize};
    for (std::uint32_t i = 0; i < *patterns; ++i) {
        const auto length = module.le32(at);
        const auto packed = module.le16(at + 7);
        if (!length || !packed || !module.add(at + 5, 2) || !module.add(at + *length, *packed)) return false;
        at += std::uint64_t{*length} + *packed;
    }
    for (std::uint32_t i = 0; i < *instruments; ++i) {
        if (!fastTrackerInstrument(module, at)) return false;
    }
    return true;
}

}  // namespace

namespace kinds {

extern const KindDescriptor fastTrackerInstrument = {
    .kind = "fast-tracker-instrument",
    .format = "Fast Tracker Instrument",
    .probe = Probe::at(0, "Extended"),
    .thenProbe = Probe::at(0, "Extended Instrume"),
    .holdsStructure = fastTrackerInstrumentStructure,
    .layout = kFastTrackerInstrument,
    .report = ViewerReport::FastTrackerInstrument,
};
extern const KindDescriptor fastTrackerModule = {
    .kind = "fast-tracker-module",
    .format = "Fast Tracker module",
    .probe = Probe::at(0, "Extended"),
    .holdsStructure = fastTrackerModuleStructure,
    .layout = kFastTrackerModule,
    .leastLength = fastTrackerLeastLength,
    .music = fastTrackerMusic,
    .playerTypes = "xm oxm",
    .playerNamesTracker = true,
    .report = ViewerReport::FastTrackerModule,
};

}  // namespace kinds
}  // namespace modpeek
