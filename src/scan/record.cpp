#include "scan/record.h"

#include <array>

#include "formats/common_kinds.h"
#include "formats/layout.h"
#include "identify/examined_file.h"
#include "identify/identify.h"
#include "impulse/impulse_headers.h"
#include "scan/json_line.h"

namespace modpeek {
namespace {

// A value of a header and the field whose last byte the file must hold for it.
template <typename Header, typename Read>
struct HeaderValue {
    const char* key;
    int field;
    Read (Header::*value)() const;
};

template <typename Header>
using Number = HeaderValue<Header, int>;
template <typename Header>
using Name = HeaderValue<Header, std::string>;  // code page 437, as the header stores it

using M = ModuleHeader;
using S = SampleHeader;
using I = InstrumentHeader;

constexpr Name<M> kModuleNames[] = {
    {"title", M::kSongName, &M::songName},
};

// The tracker's version takes its two bytes from the minor and the major version's fields.
constexpr Number<M> kModuleNumbers[] = {
    {"orders", M::kOrderCount, &M::orderCount},
    {"instruments", M::kInstrumentCount, &M::instrumentCount},
    {"samples", M::kSampleCount, &M::sampleCount},
    {"patterns", M::kPatternCount, &M::patternCount},
    {"tracker_version", M::kMajorVersion, &M::trackerVersion},
    {"compatible_version", M::kCompatibleVersion, &M::compatibleVersion},
    {"global_volume", M::kGlobalVolume, &M::globalVolume},
    {"mix_volume", M::kMixVolume, &M::mixVolume},
    {"initial_speed", M::kInitialSpeed, &M::initialSpeed},
    {"initial_tempo", M::kInitialTempo, &M::initialTempo},
    {"panning_separation", M::kPanningSeparation, &M::panningSeparation},
};

constexpr Name<S> kSampleNames[] = {
    {"name", S::kSampleName, &S::sampleName},
    {"dos_name", S::kDosName, &S::dosName},
};

constexpr Number<S> kSampleNumbers[] = {
    {"global_volume", S::kGlobalVolume, &S::globalVolume},
    {"default_volume", S::kDefaultVolume, &S::defaultVolume},
    {"vibrato_speed", S::kVibratoSpeed, &S::vibratoSpeed},
    {"vibrato_depth", S::kVibratoDepth, &S::vibratoDepth},
    {"vibrato_rate", S::kVibratoRate, &S::vibratoRate},
    {"vibrato_waveform", S::kVibratoWaveform, &S::vibratoWaveform},
};

constexpr Name<I> kInstrumentNames[] = {
    {"name", I::kInstrumentName, &I::instrumentName},
};

constexpr Number<I> kInstrumentNumbers[] = {
    {"new_note_action", I::kNewNoteAction, &I::newNoteAction},
    {"duplicate_check_type", I::kDuplicateCheckType, &I::duplicateCheckType},
    {"pitch_pan_separation", I::kPitchPanSeparation, &I::pitchPanSeparation},
    {"pitch_pan_center", I::kPitchPanCentre, &I::pitchPanCentre},
    {"global_volume", I::kGlobalVolume, &I::globalVolume},
};

Value valueOf(int number) { return std::int64_t{number}; }
Value valueOf(const std::string& cp437) { return decodedText(cp437); }

template <typename Header, typename Read, std::size_t N>
void addValues(JsonLine& line, const Header& header, const HeaderValue<Header, Read> (&values)[N]) {
    for (const HeaderValue<Header, Read>& value : values) {
        line.add(value.key, header.holdsThrough(value.field) ? valueOf((header.*value.value)()) : Value());
    }
}

void addModule(JsonLine& line, const ModuleHeader& header) {
    addValues(line, header, kModuleNames);
    addValues(line, header, kModuleNumbers);
    std::array<Value, kPannedChannels> pan;
    for (int channel = 1; channel <= kPannedChannels; ++channel) {
        const int field = M::kFirstChannelPan + channel - 1;
        if (header.holdsThrough(field)) pan[static_cast<std::size_t>(channel - 1)] = valueOf(header.channelPan(channel));
    }
    line.addArray("channel_pan", pan);
}

// The report's "Format: " text: a module's names the tracker's major version too, as the
// screen's number text does, without its blanks.
std::string formatText(const Verdict& verdict, const HeaderRecord& header) {
    std::string text(verdict.formatName);
    if (verdict.outcome == Outcome::ModuleReport) {
        text += ' ' + std::to_string(ModuleHeader(header).majorVersion());
    }
    return text;
}

// The screen's verdict on the first 128 bytes; where it is Unknown, the first of the common
// kinds that the bytes held are.
Verdict verdictOf(const HeaderRecord& header, const HeldBytes& held) {
    const HeaderCapture theCapture = [&header](const std::string&) { return header; };
    // The capture reads no name: the file's is of no use to the identification here.
    const Verdict verdict = identify(ExaminedFile({}), theCapture);
    if (verdict.outcome != Outcome::UnknownReport) return verdict;
    const CommonKind* common = commonKindOf(held);
    return common != nullptr ? Verdict{Outcome::GenericReport, common->format, common->kind} : verdict;
}

// The Impulse Tracker headers are read as their report screens read them; every other kind by
// its layout.
void addHeaderValues(JsonLine& line, const Verdict& verdict, const HeaderRecord& header, const HeldBytes& held) {
    switch (verdict.outcome) {
        case Outcome::ModuleReport: addModule(line, ModuleHeader(header)); break;
        case Outcome::SampleReport: {
            const SampleHeader sample(header);
            addValues(line, sample, kSampleNames);
            addValues(line, sample, kSampleNumbers);
            break;
        }
        case Outcome::InstrumentReport: {
            const InstrumentHeader instrument(header);
            addValues(line, instrument, kInstrumentNames);
            addValues(line, instrument, kInstrumentNumbers);
            break;
        }
        default:
            for (const auto& [key, value] : headerValues(verdict.kind, held)) line.add(key, value);
            break;
    }
}

}  // namespace

std::string fileRecordLine(std::string_view path, std::span<const std::uint8_t> bytes, std::uint64_t fileSize,
                           std::string* format) {
    const HeaderRecord header(bytes.data(), bytes.size());
    const HeldBytes held(bytes, fileSize);
    const Verdict verdict = verdictOf(header, held);
    JsonLine line;
    line.addText("path", path);
    const std::string shownFormat = formatText(verdict, header);
    line.addText("format", shownFormat);
    line.addText("kind", verdict.kind);
    addHeaderValues(line, verdict, header, held);
    if (format != nullptr) *format = shownFormat;
    return std::move(line).finish();
}

std::string errorRecordLine(std::string_view path, std::string_view reason) {
    JsonLine line;
    line.addText("path", path).addText("error", reason);
    return std::move(line).finish();
}

Record fileRecord(std::string_view path, std::span<const std::uint8_t> bytes, std::uint64_t fileSize) {
    return Record::parse(fileRecordLine(path, bytes, fileSize));
}

Record errorRecord(std::string_view path, std::string_view reason) {
    return Record::parse(errorRecordLine(path, reason));
}

std::string recordLine(const Record& record) {
    std::string line = record.dump(-1, ' ', false, Record::error_handler_t::replace);
    line += '\n';
    return line;
}

}  // namespace modpeek
