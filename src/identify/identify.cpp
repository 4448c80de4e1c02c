#include "identify/identify.h"

#include <algorithm>
#include <array>
#include <span>

#include "identify/short_reports.h"
#include "impulse/instrument_report.h"
#include "impulse/module_report.h"
#include "impulse/sample_report.h"

namespace modpeek {
namespace {

// One capture of the file and the slice of it that is compared: the last slice of its list.
struct CaptureGroup {
    char name;
    std::span<const int> sliceList;
};

constexpr int kWidthsA[] = {4};
constexpr int kWidthsB[] = {3};
constexpr int kWidthsC[] = {2};
constexpr int kWidthsD[] = {8};
constexpr int kWidthsE[] = {17};
constexpr int kWidthsF[] = {44, 4};  // the 44-byte slice only places the probe at offset 44

constexpr CaptureGroup kCaptureGroups[] = {
    {'A', kWidthsA}, {'B', kWidthsB}, {'C', kWidthsC},
    {'D', kWidthsD}, {'E', kWidthsE}, {'F', kWidthsF},
};

struct ProbeRule {
    char group;
    std::string_view signature;  // exactly as wide as the group's probe; letter case counts
    Outcome outcome;
    std::string_view formatName;
    std::string_view kind;
};

using enum Outcome;

// Tested in this order; the first equal signature decides. The rows stand grouped in the order
// the groups are captured, A to D, then F: every probe at offset 0 comes before Scream Tracker's.
constexpr ProbeRule kIdentificationTable[] = {
    {'A', "IMPM", ModuleReport, "Impulse Tracker", "impulse-tracker-module"},
    {'A', "IMPS", SampleReport, "Impulse Tracker Sample", "impulse-tracker-sample"},
    {'A', "IMPI", InstrumentReport, "Impulse Tracker Instrument", "impulse-tracker-instrument"},
    {'A', "FAR\xFE", GenericReport, "Farandole Composer Module", "farandole-module"},
    {'A', "CTMF", GenericReport, "CMF File", "creative-music-file"},
    {'A', "DDMF", GenericReport, "Delusion Digital Music File", "delusion-digital-music-file"},
    {'A', "DMDL", GenericReport, "Digitrakker II Module", "digitrakker-module"},
    {'A', "RIFF", GenericReport, "Microsoft Wav File", "wave-file"},
    {'A', ".snd", GenericReport, "AU File", "au-file"},
    {'A', "MThd", GenericReport, "Midi File", "midi-file"},
    {'A', "Funk", GenericReport, "Funk Tracker Module", "funk-tracker-module"},
    {'B', "PLM", GenericReport, "Disorder Tracker II Module", "disorder-tracker-module"},
    {'B', "FSM", GenericReport, "FSM Module", "fsm-module"},
    {'C', "if", GenericReport, "669 Module", "composer-669-module"},
    {'C', "JN", GenericReport, "669 Extended Module", "composer-669-extended-module"},
    {'D', "Extended", FastTrackerTest, {}, {}},
    {'D', "OKTASONG", GenericReport, "Oktalyzer Module", "oktalyzer-module"},
    {'D', "Creative", GenericReport, "Creative Voice File", "creative-voice-file"},
    {'D', "Liquid M", GenericReport, "Liquid Module", "liquid-module"},
    {'D', "MAS_UTra", GenericReport, "Ultra Tracker Module", "ultra-tracker-module"},
    {'F', "SCRM", GenericReport, "Scream Tracker III Module", "scream-tracker-3-module"},
};

// The Fast Tracker test of group E: one signature, and the module for anything else.
constexpr ProbeRule kFastTrackerInstrument = {'E', "Extended Instrume", FastTrackerInstrument,
                                              "Fast Tracker Instrument", "fast-tracker-instrument"};
constexpr Verdict kFastTrackerModule = {FastTrackerModule, "Fast Tracker module", "fast-tracker-module"};
constexpr Verdict kUnknown = {UnknownReport, "Unknown", "unknown"};

std::string captureProbe(char groupName, const ExaminedFile& file, const HeaderCapture& capture) {
    const CaptureGroup& group = *std::find_if(
        std::begin(kCaptureGroups), std::end(kCaptureGroups),
        [&](const CaptureGroup& g) { return g.name == groupName; });
    const HeaderRecord record = capture(file.path);
    return textOf(record, laySlices(group.sliceList).back());
}

Verdict fastTrackerTest(const ExaminedFile& file, const HeaderCapture& capture) {
    const ProbeRule& rule = kFastTrackerInstrument;
    if (captureProbe(rule.group, file, capture) != rule.signature) return kFastTrackerModule;
    return Verdict{rule.outcome, rule.formatName, rule.kind};
}

}  // namespace

Verdict identify(const ExaminedFile& file, const HeaderCapture& capture) {
    char capturedGroup = 0;
    std::string probe;
    for (const ProbeRule& rule : kIdentificationTable) {
        // Each group makes a fresh capture; no group reuses the record of another.
        if (rule.group != capturedGroup) {
            probe = captureProbe(rule.group, file, capture);
            capturedGroup = rule.group;
        }
        if (probe != rule.signature) continue;
        if (rule.outcome == FastTrackerTest) return fastTrackerTest(file, capture);
        return Verdict{rule.outcome, rule.formatName, rule.kind};
    }
    return kUnknown;
}

void identifyFormat(TextScreen& screen, const ExaminedFile& file, const HeaderCapture& capture) {
    const Verdict verdict = identify(file, capture);
    switch (verdict.outcome) {
        case ModuleReport: showModuleReport(screen, file, capture); break;
        case SampleReport: showSampleReport(screen, file, capture); break;
        case InstrumentReport: showInstrumentReport(screen, file, capture); break;
        case FastTrackerModule: showFastTrackerModuleReport(screen, file); break;
        case FastTrackerInstrument: showFastTrackerInstrumentReport(screen, file); break;
        case GenericReport: showGenericReport(screen, file, verdict.formatName); break;
        case FastTrackerTest:  // identify() settles the test itself and never returns it
        case UnknownReport: showUnknownReport(screen, file); break;
    }
}

}  // namespace modpeek
