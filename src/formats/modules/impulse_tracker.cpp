// Impulse Tracker: its modules, samples and instruments, each a 128-byte header read as the
// report screens read it; the module's offset tables, message and tracker ID.
#include "formats/modules/impulse_tracker.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "formats/kinds.h"
#include "formats/chunks.h"
#include "formats/readings.h"
#include "formats/modules/module_readers.h"

namespace modpeek {
namespace {

// Each list of widths has exactly one entry for each field of its header's enum.
constexpr auto kModuleHeaderWidths = std::to_array({
    4, 26, 2, 2, 2, 2, 2, 1, 1, 2, 2, 2, 1, 1, 1, 1, 1, 1, 2, 4, 4,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 48,
});
static_assert(kModuleHeaderWidths.size() == ModuleHeader::kLaterChannelPans + 1);
constexpr auto kModuleHeaderSlices = laidSlices(kModuleHeaderWidths);

constexpr auto kSampleHeaderWidths = std::to_array({4, 12, 1, 1, 1, 1, 26, 1, 1, 4,
                                                    4, 4,  4, 4, 4, 4, 1,  1, 1, 1});
static_assert(kSampleHeaderWidths.size() == SampleHeader::kVibratoWaveform + 1);
constexpr auto kSampleHeaderSlices = laidSlices(kSampleHeaderWidths);

constexpr auto kInstrumentHeaderWidths = std::to_array({4, 12, 1, 1, 1, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1,
                                                        1, 26, 2, 1, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1});
static_assert(kInstrumentHeaderWidths.size() ==
              InstrumentHeader::kFirstKeyboardByte + InstrumentHeader::kKeyboardBytes);
constexpr auto kInstrumentHeaderSlices = laidSlices(kInstrumentHeaderWidths);

// Where a field of each header lies, as its slices lay it: in the file's first bytes, or from
// the start of an instrument's or a sample's header inside a module.
constexpr std::uint64_t moduleAt(ModuleHeader::Field field) {
    return static_cast<std::uint64_t>(kModuleHeaderSlices[field].offset);
}
constexpr std::uint64_t instrumentAt(InstrumentHeader::Field field) {
    return static_cast<std::uint64_t>(kInstrumentHeaderSlices[field].offset);
}
constexpr std::uint64_t sampleAt(SampleHeader::Field field) {
    return static_cast<std::uint64_t>(kSampleHeaderSlices[field].offset);
}

}  // namespace

ModuleHeader::ModuleHeader(const HeaderRecord& record) : laid_(record, kModuleHeaderSlices) {}

int ModuleHeader::orderCount() const { return std::max(0, laid_.word(kOrderCount) - 1); }

std::array<std::uint8_t, kPannedChannels> ModuleHeader::channelPans() const {
    std::array<std::uint8_t, kPannedChannels> pan{};
    for (int channel = 1; channel <= kPannedChannels; ++channel) {
        pan[channel - 1] = static_cast<std::uint8_t>(channelPan(channel));
    }
    return pan;
}

bool ModuleHeader::anyChannelPanIs(std::uint8_t pan) const {
    const auto pans = channelPans();
    return std::find(pans.begin(), pans.end(), pan) != pans.end() ||
           laid_.text(kLaterChannelPans).find(static_cast<char>(pan)) != std::string::npos;
}

SampleHeader::SampleHeader(const HeaderRecord& record) : laid_(record, kSampleHeaderSlices) {}

InstrumentHeader::InstrumentHeader(const HeaderRecord& record)
    : laid_(record, kInstrumentHeaderSlices) {}

int InstrumentHeader::pitchPanSeparation() const {
    return static_cast<std::int8_t>(laid_.number(kPitchPanSeparation));
}

namespace {

using namespace readings;

// Impulse Tracker's offset tables follow the order list: the instruments', the
// samples', then the patterns', four bytes an entry.
struct ImpulseCounts {
    std::uint64_t orders;
    std::uint64_t instruments;
    std::uint64_t samples;
};

std::optional<ImpulseCounts> impulseCounts(const ModuleHeader& header) {
    if (!header.holdsThrough(ModuleHeader::kSampleCount)) return std::nullopt;
    return ImpulseCounts{static_cast<std::uint64_t>(header.storedOrderCount()),
                         static_cast<std::uint64_t>(header.instrumentCount()),
                         static_cast<std::uint64_t>(header.sampleCount())};
}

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

// The program that saved the module, from the tracker IDs that its created-with field is
// documented to hold and, for the programs that borrowed another's ID, the fields beside it.
Value impulseTracker(const Examined& file) {
    const ModuleHeader header(file.header());
    if (!header.holdsThrough(ModuleHeader::kCompatibleVersion)) return {};
    const auto created = static_cast<std::uint32_t>(header.trackerVersion());
    const auto compatible = static_cast<std::uint32_t>(header.compatibleVersion());
    if ((created & 0xF000) == 0) return impulseTrackerRange(header, created, compatible);
    return trackerOf(kImpulseTrackerIds, created, compatible);
}

// Told once for the record's field and for every text's code page.
Value impulseTrackerName(const Examined& file) { return file.parsed(impulseTracker); }

// The trackers of Windows saved their texts in its code page.
Charset impulseCharset(const Examined& file) {
    const Value& tracker = file.parsed(impulseTracker);
    const auto* name = std::get_if<std::string>(&tracker);
    const bool windows = name != nullptr && (name->starts_with("OpenMPT") || name->starts_with("ModPlug"));
    return windows ? Charset::Windows1252 : Charset::Cp437;
}


// An Impulse Tracker module's title, in its code page.
Value impulseTitle(const Examined& file) {
    const ModuleHeader header(file.header());
    if (!header.holdsThrough(ModuleHeader::kSongName)) return {};
    return decodedText(header.songName(), impulseCharset(file));
}

constexpr std::uint64_t kImpulseInstrument = 554;

// The order list follows the module's header, its channels' pans and volumes.
constexpr std::uint64_t kImpulseOrders = 0xC0;

constexpr std::uint64_t kImpulseSample = 80;

constexpr std::uint64_t kImpulsePatternHeader = 8;

// Where a sample's data lies: `bytes` from `pointer`, or compressed, `blocks` blocks from it that
// each start with their own length.
struct ImpulseSampleData {
    std::uint64_t pointer = 0;
    std::uint64_t bytes = 0;
    std::uint64_t blocks = 0;  // none: not compressed
};

// From a sample's header: its length in samples, by width and channels; compressed, blocks that
// each hold 0x8000 bytes of sound once expanded. None for a sample with no data.
std::optional<ImpulseSampleData> impulseSampleData(const HeldBytes& header) {
    const std::uint32_t flags = *header.byte(sampleAt(SampleHeader::kFlags));
    const std::uint64_t length = *header.le32(sampleAt(SampleHeader::kLength));
    const std::uint64_t pointer = *header.le32(sampleAt(SampleHeader::kSampleOffset));
    if ((flags & 1) == 0 || length == 0) return std::nullopt;
    const std::uint64_t width = (flags & 2) != 0 ? 2 : 1;
    const std::uint64_t channels = (flags & 4) != 0 ? 2 : 1;
    if ((flags & 8) == 0) return ImpulseSampleData{pointer, length * width * channels, 0};
    const std::uint64_t perBlock = 0x8000 / width;
    return ImpulseSampleData{pointer, 0, (length + perBlock - 1) / perBlock * channels};
}

void reachSampleData(FurthestEnd& end, const HeldBytes& header) {
    const std::optional<ImpulseSampleData> data = impulseSampleData(header);
    if (!data) return;
    const std::uint64_t pointer = data->pointer;
    const std::uint64_t blocks = data->blocks;
    if (blocks == 0) {
        end.extend(pointer + data->bytes);
        return;
    }
    const auto walked = end.compressedEnds.find({pointer, blocks});
    if (walked != end.compressedEnds.end()) {
        end.extend(walked->second);
        return;
    }
    std::uint64_t at = pointer;
    for (std::uint64_t block = 0; block < blocks && end.settled(); ++block) {
        const std::optional<HeldBytes> size = end.reach(at, 2);
        if (!size) return;
        at += 2 + *size->le16(0);
        end.extend(at);
    }
    if (end.settled()) end.compressedEnds.emplace(std::pair(pointer, blocks), at);
}

// The instrument and sample headers and the patterns that the offset tables after the order list
// point to, walked once a record: the instruments' and samples' names, and where the header holds
// the message's place too, the furthest end of everything the offsets point to.
struct ImpulseWalk {
    Value instrumentNames;
    Value sampleNames;
    std::optional<LeastLength> least;
};

// The offset of a slot, from the whole run of tables where it was read, else from the slot's own
// table.
std::optional<std::uint64_t> slotOffset(const std::optional<HeldBytes>& tables, const std::optional<HeldBytes>& own,
                                        std::uint64_t slot, std::uint64_t first) {
    if (tables) return *tables->le32(4 * slot);
    if (own && own->holds(4 * (slot - first), 4)) return *own->le32(4 * (slot - first));
    return std::nullopt;
}

ImpulseWalk impulseWalk(const Examined& file) {
    const ModuleHeader header(file.header());
    const std::optional<ImpulseCounts> counts = impulseCounts(header);
    ImpulseWalk walk;
    if (!counts) return walk;
    FileReader& reader = file.reader();
    const Charset charset = impulseCharset(file);
    const Slice instrumentNameSlice = kInstrumentHeaderSlices[InstrumentHeader::kInstrumentName];
    const Slice sampleNameSlice = kSampleHeaderSlices[SampleHeader::kSampleName];
    const NameField instrumentName{"IMPI", static_cast<std::uint64_t>(instrumentNameSlice.offset),
                                   static_cast<std::uint64_t>(instrumentNameSlice.width), decodedName, charset};
    const NameField sampleName{"IMPS", static_cast<std::uint64_t>(sampleNameSlice.offset),
                               static_cast<std::uint64_t>(sampleNameSlice.width), decodedName, charset};
    const std::uint64_t tableAt = kImpulseOrders + counts->orders;
    const std::uint64_t named = counts->instruments + counts->samples;
    const std::optional<HeldBytes> instrumentTable = reader.bytes(tableAt, 4 * counts->instruments);
    const std::optional<HeldBytes> sampleTable = reader.bytes(tableAt + 4 * counts->instruments, 4 * counts->samples);
    const bool measured = header.holdsThrough(ModuleHeader::kMessageOffset);
    FurthestEnd end(reader);
    const std::uint64_t slots = named + static_cast<std::uint64_t>(header.patternCount());
    const std::optional<HeldBytes> tables = measured ? end.reach(tableAt, 4 * slots) : std::nullopt;
    if (tables && header.hasMessage() && header.messageLength() > 0) {
        end.extend(std::uint64_t{header.messageOffset()} + static_cast<std::uint64_t>(header.messageLength()));
    }
    ValueList instrumentNames, sampleNames;
    for (std::uint64_t slot = 0; slot < slots; ++slot) {
        const bool instrument = slot < counts->instruments;
        const bool sample = !instrument && slot < named;
        const std::optional<std::uint64_t> offset =
            slotOffset(tables, instrument ? instrumentTable : sampleTable, slot, instrument ? 0 : counts->instruments);
        if (!offset) continue;
        // An offset of 0 is an empty slot or pattern.
        const bool reaching = tables && end.settled() && *offset != 0;
        if (instrument) {
            const std::optional<HeldBytes> part = reaching ? end.reach(*offset, kImpulseInstrument) : std::nullopt;
            if (instrumentTable) instrumentNames.push_back(slotName(reader, *offset, part, instrumentName));
        } else if (sample) {
            const std::optional<HeldBytes> part = reaching ? end.reach(*offset, kImpulseSample) : std::nullopt;
            if (part) reachSampleData(end, *part);
            if (sampleTable) sampleNames.push_back(slotName(reader, *offset, part, sampleName));
        } else if (reaching) {
            if (const std::optional<HeldBytes> part = end.reach(*offset, kImpulsePatternHeader)) {
                end.extend(*offset + kImpulsePatternHeader + *part->le16(0));
            }
        }
    }
    if (instrumentTable) walk.instrumentNames = std::move(instrumentNames);
    if (sampleTable) walk.sampleNames = std::move(sampleNames);
    if (measured) walk.least = end.least();
    return walk;
}

std::optional<LeastLength> impulseLeastLength(const Examined& file) {
    if (const std::optional<LeastLength> cut = cutInsideHeader(file, kImpulseOrders)) return cut;
    return file.parsed(impulseWalk).least;
}

Value impulseInstrumentNames(const Examined& file) { return file.parsed(impulseWalk).instrumentNames; }
Value impulseSampleNames(const Examined& file) { return file.parsed(impulseWalk).sampleNames; }

// Bit 0 of the special flags says a message is stored: its length and offset are in the
// header, and a carriage return ends each of its lines.
Value impulseMessage(const Examined& file) {
    const ModuleHeader header(file.header());
    if (!header.holdsThrough(ModuleHeader::kMessageOffset) || !header.hasMessage()) return {};
    const auto length = static_cast<std::uint64_t>(header.messageLength());
    const std::optional<HeldBytes> stored = file.reader().bytes(header.messageOffset(), length);
    if (!stored) return {};
    return textLines(*stored->raw(0, length), impulseCharset(file));
}

// The Impulse Tracker headers are read as their report screens read them, from the same
// 128-byte record: a value only where the file holds its field to the last byte.
Value impulseValue(int number) { return std::int64_t{number}; }

Value impulseValue(const std::string& cp437) { return decodedText(cp437); }

template <typename Header, int HeaderField, auto Read>
Value impulseName(const Examined& file) {
    const Header header(file.header());
    if (!header.holdsThrough(HeaderField)) return {};
    return decodedName((header.*Read)());
}

template <typename Header, int HeaderField, auto Read>
Value impulseField(const Examined& file) {
    const Header header(file.header());
    if (!header.holdsThrough(HeaderField)) return {};
    return impulseValue((header.*Read)());
}

using M = ModuleHeader;

using S = SampleHeader;

using I = InstrumentHeader;

Value impulseChannelPan(const Examined& file) {
    const ModuleHeader header(file.header());
    ValueList pan(kPannedChannels);
    for (int channel = 1; channel <= kPannedChannels; ++channel) {
        if (header.holdsThrough(M::kFirstChannelPan + channel - 1)) {
            pan[static_cast<std::size_t>(channel - 1)] = impulseValue(header.channelPan(channel));
        }
    }
    return pan;
}

// A channel's pan in words: 0 (left) to 64 (right), 100 surround, and from 128 a channel that
// is off, whatever its pan.
std::string impulsePanWords(std::int64_t pan) {
    if (pan >= 128) return "off";
    if (pan == 100) return "surround";
    return std::to_string(pan);
}

// The channels' pans, those alike in a row as one: "1-4:32, 5:0, 6-16:off".
std::string impulsePanWords(const Value& value) {
    const auto* pans = std::get_if<ValueList>(&value);
    if (pans == nullptr) return {};
    std::string text;
    for (std::size_t first = 0; first < pans->size();) {
        std::size_t last = first;
        while (last + 1 < pans->size() && (*pans)[last + 1] == (*pans)[first]) ++last;
        const auto* pan = std::get_if<std::int64_t>(&(*pans)[first]);
        if (!text.empty()) text += ", ";
        text += std::to_string(first + 1);
        if (last > first) text += '-' + std::to_string(last + 1);
        text += ':';
        text += pan != nullptr ? impulsePanWords(*pan) : std::string("?");
        first = last + 1;
    }
    return text;
}

// The tracker's version takes its two bytes from the minor and the major version's fields.
constexpr Field kImpulseTrackerModule[] = {
    combinedField("title", impulseTitle),
    combinedField("orders", impulseField<M, M::kOrderCount, &M::orderCount>),
    combinedField("instruments", impulseField<M, M::kInstrumentCount, &M::instrumentCount>),
    combinedField("samples", impulseField<M, M::kSampleCount, &M::sampleCount>),
    combinedField("patterns", impulseField<M, M::kPatternCount, &M::patternCount>),
    writtenAs(hexVersionWords, combinedField("tracker_version", impulseField<M, M::kMajorVersion, &M::trackerVersion>)),
    writtenAs(hexVersionWords,
              combinedField("compatible_version", impulseField<M, M::kCompatibleVersion, &M::compatibleVersion>)),
    combinedField("global_volume", impulseField<M, M::kGlobalVolume, &M::globalVolume>),
    combinedField("mix_volume", impulseField<M, M::kMixVolume, &M::mixVolume>),
    combinedField("initial_speed", impulseField<M, M::kInitialSpeed, &M::initialSpeed>),
    combinedField("initial_tempo", impulseField<M, M::kInitialTempo, &M::initialTempo>),
    combinedField("panning_separation", impulseField<M, M::kPanningSeparation, &M::panningSeparation>),
    writtenAs(impulsePanWords, combinedField("channel_pan", impulseChannelPan)),
    combinedField("instrument_names", impulseInstrumentNames),
    combinedField("sample_names", impulseSampleNames),
    combinedField("message", impulseMessage),
    combinedField("tracker", impulseTrackerName),
};

constexpr Field kImpulseTrackerSample[] = {
    combinedField("name", impulseName<S, S::kSampleName, &S::sampleName>),
    labelled("DOS name", combinedField("dos_name", impulseField<S, S::kDosName, &S::dosName>)),
    combinedField("global_volume", impulseField<S, S::kGlobalVolume, &S::globalVolume>),
    combinedField("default_volume", impulseField<S, S::kDefaultVolume, &S::defaultVolume>),
    combinedField("vibrato_speed", impulseField<S, S::kVibratoSpeed, &S::vibratoSpeed>),
    combinedField("vibrato_depth", impulseField<S, S::kVibratoDepth, &S::vibratoDepth>),
    combinedField("vibrato_rate", impulseField<S, S::kVibratoRate, &S::vibratoRate>),
    combinedField("vibrato_waveform", impulseField<S, S::kVibratoWaveform, &S::vibratoWaveform>),
};

constexpr Field kImpulseTrackerInstrument[] = {
    combinedField("name", impulseName<I, I::kInstrumentName, &I::instrumentName>),
    combinedField("new_note_action", impulseField<I, I::kNewNoteAction, &I::newNoteAction>),
    combinedField("duplicate_check_type", impulseField<I, I::kDuplicateCheckType, &I::duplicateCheckType>),
    combinedField("pitch_pan_separation", impulseField<I, I::kPitchPanSeparation, &I::pitchPanSeparation>),
    combinedField("pitch_pan_center", impulseField<I, I::kPitchPanCentre, &I::pitchPanCentre>),
    combinedField("global_volume", impulseField<I, I::kGlobalVolume, &I::globalVolume>),
};

// A sample's data as it lies: a compressed one's blocks, each after its packed length.
bool addSampleData(MusicBytes& module, std::uint64_t header) {
    const std::optional<HeldBytes> held = module.part(header, kImpulseSample);
    if (!held) return false;
    const std::optional<ImpulseSampleData> data = impulseSampleData(*held);
    if (!data) return true;
    if (data->blocks == 0) return module.add(data->pointer, data->bytes);
    std::uint64_t at = data->pointer;
    for (std::uint64_t block = 0; block < data->blocks; ++block) {
        const auto packed = module.le16(at);
        if (!packed || !module.add(at + 2, *packed)) return false;
        at += 2 + std::uint64_t{*packed};
    }
    return true;
}

// The music of an Impulse Tracker module: the header's playing values (the compatible
// version, the flags, the volumes, speed, tempo, separation and pitch wheel, each channel's pan
// and volume), the order list, and in their stored order each instrument's settings, note table
// and envelopes, each sample's settings and data (a packed sample's as its blocks), and each
// pattern's rows and packed cells.
// Adds the header's fields from `first` up to `end`, from the header at `at`.
bool addFields(MusicBytes& module, std::uint64_t at, std::uint64_t first, std::uint64_t end) {
    return module.add(at + first, end - first);
}

bool impulseTrackerMusic(MusicBytes& module) {
    using M = ModuleHeader;
    using I = InstrumentHeader;
    using S = SampleHeader;
    const auto orders = module.le16(moduleAt(M::kOrderCount));
    const auto instruments = module.le16(moduleAt(M::kInstrumentCount));
    const auto samples = module.le16(moduleAt(M::kSampleCount));
    const auto patterns = module.le16(moduleAt(M::kPatternCount));
    // The pans of the 64 channels, then their volumes.
    if (!orders || !instruments || !samples || !patterns ||
        !addFields(module, 0, moduleAt(M::kCompatibleVersion), moduleAt(M::kSpecialFlags)) ||
        !addFields(module, 0, moduleAt(M::kGlobalVolume), moduleAt(M::kMessageLength)) ||
        !module.add(moduleAt(M::kFirstChannelPan), 2 * 64) || !module.add(kImpulseOrders, *orders)) {
        return false;
    }
    std::uint64_t table = kImpulseOrders + std::uint64_t{*orders};
    for (std::uint32_t i = 0; i < *instruments; ++i) {
        const auto at = module.le32(table + 4 * i);
        if (!at || !addFields(module, *at, instrumentAt(I::kNewNoteAction), instrumentAt(I::kTrackerVersionLow)) ||
            !addFields(module, *at, instrumentAt(I::kInitialFilter), kImpulseInstrument)) {
            return false;
        }
    }
    table += 4 * std::uint64_t{*instruments};
    for (std::uint32_t i = 0; i < *samples; ++i) {
        const auto at = module.le32(table + 4 * i);
        if (!at || !addFields(module, *at, sampleAt(S::kGlobalVolume), sampleAt(S::kSampleName)) ||
            !addFields(module, *at, sampleAt(S::kConvertFlags), sampleAt(S::kSampleOffset)) ||
            !addFields(module, *at, sampleAt(S::kVibratoSpeed), kImpulseSample) || !addSampleData(module, *at)) {
            return false;
        }
    }
    table += 4 * std::uint64_t{*samples};
    for (std::uint32_t i = 0; i < *patterns; ++i) {
        const auto at = module.le32(table + 4 * i);
        if (!at) return false;
        // Offset 0 is a pattern of 64 empty rows.
        if (*at == 0) {
            module.addNumber(64);
            continue;
        }
        const auto length = module.le16(*at);
        if (!length || !module.add(*at + 2, 2) || !module.add(*at + 8, *length)) return false;
    }
    return true;
}

// The record's format text names the tracker's major version, as the screen's number text
// does, without its blanks.
std::string impulseTrackerVersion(const HeaderRecord& header) {
    return std::to_string(ModuleHeader(header).majorVersion());
}

}  // namespace

namespace kinds {

extern const KindDescriptor impulseTrackerModule = {
    .kind = "impulse-tracker-module",
    .format = "Impulse Tracker",
    .formatDetail = impulseTrackerVersion,
    .probe = Probe::at(0, "IMPM"),
    .layout = kImpulseTrackerModule,
    .leastLength = impulseLeastLength,
    .music = impulseTrackerMusic,
    .playerTypes = "it",
    .report = ViewerReport::ImpulseTrackerModule,
};
extern const KindDescriptor impulseTrackerSample = {
    .kind = "impulse-tracker-sample",
    .format = "Impulse Tracker Sample",
    .probe = Probe::at(0, "IMPS"),
    .layout = kImpulseTrackerSample,
    .report = ViewerReport::ImpulseTrackerSample,
};
extern const KindDescriptor impulseTrackerInstrument = {
    .kind = "impulse-tracker-instrument",
    .format = "Impulse Tracker Instrument",
    .probe = Probe::at(0, "IMPI"),
    .layout = kImpulseTrackerInstrument,
    .report = ViewerReport::ImpulseTrackerInstrument,
};

}  // namespace kinds
}  // namespace modpeek
