// The order in which the kinds are tried; each family's file defines its kinds.
#include "formats/kinds.h"

namespace modpeek {
namespace kinds {

// These declarations let the table below take each descriptor's address without seeing its
// definition. A const object at namespace scope has internal linkage by default, so the defining
// file must write `extern` too, as composer_669.cpp does, or the link fails. A new kind needs both
// a declaration here and an entry in `kKinds`: with the declaration alone, neither `kindTable` nor
// `kindNamed` would ever give it.
extern const KindDescriptor impulseTrackerModule;
extern const KindDescriptor impulseTrackerSample;
extern const KindDescriptor impulseTrackerInstrument;
extern const KindDescriptor farandoleModule;
extern const KindDescriptor creativeMusicFile;
extern const KindDescriptor delusionDigitalMusicFile;
extern const KindDescriptor digitrakkerModule;
extern const KindDescriptor waveFile;
extern const KindDescriptor auFile;
extern const KindDescriptor midiFile;
extern const KindDescriptor funkTrackerModule;
extern const KindDescriptor disorderTrackerModule;
extern const KindDescriptor fsmModule;
extern const KindDescriptor composer669Module;
extern const KindDescriptor composer669ExtendedModule;
extern const KindDescriptor fastTrackerInstrument;
extern const KindDescriptor fastTrackerModule;
extern const KindDescriptor oktalyzerModule;
extern const KindDescriptor creativeVoiceFile;
extern const KindDescriptor liquidModule;
extern const KindDescriptor ultraTrackerModule;
extern const KindDescriptor screamTracker3Module;
extern const KindDescriptor protrackerModule;
extern const KindDescriptor multitrackerModule;
extern const KindDescriptor screamTracker2Module;
extern const KindDescriptor medModule;
extern const KindDescriptor aiffFile;
extern const KindDescriptor iff8svxFile;
extern const KindDescriptor rifxWaveFile;
extern const KindDescriptor rf64WaveFile;
extern const KindDescriptor wave64File;
extern const KindDescriptor flacFile;
extern const KindDescriptor oggAudioFile;
extern const KindDescriptor oggFile;
extern const KindDescriptor mpegAudioFile;
extern const KindDescriptor aacFile;
extern const KindDescriptor m4aFile;
extern const KindDescriptor mp4File;
extern const KindDescriptor zipArchive;
extern const KindDescriptor gzipFile;
extern const KindDescriptor bzip2File;
extern const KindDescriptor xzFile;
extern const KindDescriptor zstdFile;
extern const KindDescriptor lhaArchive;
extern const KindDescriptor sevenZipArchive;
extern const KindDescriptor rarArchive;
extern const KindDescriptor tarArchive;
// The order of these declarations has no effect; only the order of `kKinds` counts. The Matroska
// kinds, for instance, are declared after the archives but stand before them in the table.
extern const KindDescriptor matroskaAudioFile;
extern const KindDescriptor matroskaFile;
extern const KindDescriptor cafFile;
extern const KindDescriptor wavpackFile;
extern const KindDescriptor gusPatch;
extern const KindDescriptor sidTune;
extern const KindDescriptor goatTrackerSong;
extern const KindDescriptor klystrackSong;
extern const KindDescriptor nsfTune;
extern const KindDescriptor nsfeTune;
extern const KindDescriptor spcTune;
extern const KindDescriptor gbsTune;
extern const KindDescriptor vgmFile;
extern const KindDescriptor ayTune;
extern const KindDescriptor hesTune;
extern const KindDescriptor kssTune;
extern const KindDescriptor sapTune;
extern const KindDescriptor gymFile;
extern const KindDescriptor radSong;
extern const KindDescriptor edlibSong;
extern const KindDescriptor adlibTracker2Module;
extern const KindDescriptor droCapture;
extern const KindDescriptor ahxSong;
extern const KindDescriptor hivelyTrackerSong;

}  // namespace kinds

namespace {

// The viewer tests its signatures in this order and the first that matches decides; every
// probe at offset 0 comes before Scream Tracker's at 44. The Fast Tracker instrument's row
// stands before the module's, which takes every other file that begins with "Extended".
constexpr const KindDescriptor* kKinds[] = {
    &kinds::impulseTrackerModule,
    &kinds::impulseTrackerSample,
    &kinds::impulseTrackerInstrument,
    &kinds::farandoleModule,
    &kinds::creativeMusicFile,
    &kinds::delusionDigitalMusicFile,
    &kinds::digitrakkerModule,
    &kinds::waveFile,
    &kinds::auFile,
    &kinds::midiFile,
    &kinds::funkTrackerModule,
    &kinds::disorderTrackerModule,
    &kinds::fsmModule,
    &kinds::composer669Module,
    &kinds::composer669ExtendedModule,
    &kinds::fastTrackerInstrument,
    &kinds::fastTrackerModule,
    &kinds::oktalyzerModule,
    &kinds::creativeVoiceFile,
    &kinds::liquidModule,
    &kinds::ultraTrackerModule,
    &kinds::screamTracker3Module,
    &kinds::protrackerModule,
    &kinds::multitrackerModule,
    &kinds::screamTracker2Module,
    &kinds::medModule,
    &kinds::aiffFile,
    &kinds::iff8svxFile,
    &kinds::rifxWaveFile,
    &kinds::rf64WaveFile,
    &kinds::wave64File,
    &kinds::flacFile,
    &kinds::oggAudioFile,
    &kinds::oggFile,
    &kinds::mpegAudioFile,
    &kinds::aacFile,
    &kinds::m4aFile,
    &kinds::mp4File,
    &kinds::matroskaAudioFile,
    &kinds::matroskaFile,
    &kinds::cafFile,
    &kinds::wavpackFile,
    &kinds::gusPatch,
    &kinds::sidTune,
    &kinds::goatTrackerSong,
    &kinds::klystrackSong,
    &kinds::ahxSong,
    &kinds::hivelyTrackerSong,
    &kinds::nsfTune,
    &kinds::nsfeTune,
    &kinds::spcTune,
    &kinds::gbsTune,
    &kinds::vgmFile,
    &kinds::ayTune,
    &kinds::hesTune,
    &kinds::kssTune,
    &kinds::sapTune,
    &kinds::gymFile,
    &kinds::radSong,
    &kinds::edlibSong,
    &kinds::adlibTracker2Module,
    &kinds::droCapture,
    // tar's signature lies at 257, past any member name at its start.
    &kinds::zipArchive,
    &kinds::gzipFile,
    &kinds::bzip2File,
    &kinds::xzFile,
    &kinds::zstdFile,
    &kinds::lhaArchive,
    &kinds::sevenZipArchive,
    &kinds::rarArchive,
    &kinds::tarArchive,
};

// Every member not set here keeps its default: no probe, an empty layout and no least length, so
// `readValues` and `forEachKey` visit nothing for it. The report has to be set because its default
// is `Generic`. As the descriptor is not in `kKinds`, `kindNamed("unknown")` gives a null pointer.
constexpr KindDescriptor kUnknown = {.kind = "unknown", .format = "Unknown", .report = ViewerReport::Unknown};

}  // namespace

// The span views a constant array of static storage, so it stays valid for the whole run and the
// caller owns nothing.
std::span<const KindDescriptor* const> kindTable() { return kKinds; }

// Compares the identifier exactly, letter case included, and never the format text:
// "composer-669-module" finds its descriptor, "669 Module" gives a null pointer, which callers
// must check for. Should two entries share an identifier, the earlier one would hide the later.
const KindDescriptor* kindNamed(std::string_view kind) {
    for (const KindDescriptor* descriptor : kKinds) {
        if (descriptor->kind == kind) return descriptor;
    }
    return nullptr;
}

const KindDescriptor& unknownKind() { return kUnknown; }

// Asks `forEachKey` rather than the layout alone, so that the keys added for a least length count
// too: the 669 module's five fields do not include "truncated", yet the answer for it is true
// because the kind has a `leastLength`. True means that the record has the key, not that a given
// file has a value for it.
bool hasKey(const KindDescriptor& kind, std::string_view key) {
    bool has = false;
    // `forEachKey` cannot be stopped early, so the visit runs on after a match; testing `has`
    // first keeps a later, different key from setting it back to false.
    forEachKey(kind, [&](std::string_view laid) { has = has || laid == key; });
    return has;
}

// The header is read only through `formatDetail`; for a kind without one the result is the plain
// format text, whatever the header holds.
std::string formatText(const KindDescriptor& kind, const HeaderRecord& header) {
    std::string text(kind.format);
    // The separating blank is added here, so a `formatDetail` function returns its text without a
    // leading one.
    if (kind.formatDetail != nullptr) text += ' ' + kind.formatDetail(header);
    return text;
}

}  // namespace modpeek
