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
    std::string_view formatName = {};
};

using enum Outcome;

// Tested in this order; the first equal signature decides. The rows stand grouped in the order
// the groups are captured, A to D, then F: every probe at offset 0 comes before Scream Tracker's.
constexpr ProbeRule kIdentificationTable[] = {
    {'A', "IMPM", ModuleReport},
    {'A', "IMPS", SampleReport},
    {'A', "IMPI", InstrumentReport},
    {'A', "FAR\xFE", GenericReport, "Farandole Composer Module"},
    {'A', "CTMF", GenericReport, "CMF File"},
    {'A', "DDMF", GenericReport, "Delusion Digital Music File"},
    {'A', "DMDL", GenericReport, "Digitrakker II Module"},
    {'A', "RIFF", GenericReport, "Microsoft Wav File"},
    {'A', ".snd", GenericReport, "AU File"},
    {'A', "MThd", GenericReport, "Midi File"},
    {'A', "Funk", GenericReport, "Funk Tracker Module"},
    {'B', "PLM", GenericReport, "Disorder Tracker II Module"},
    {'B', "FSM", GenericReport, "FSM Module"},
    {'C', "if", GenericReport, "669 Module"},
    {'C', "JN", GenericReport, "669 Extended Module"},
    {'D', "Extended", FastTrackerTest},
    {'D', "OKTASONG", GenericReport, "Oktalyzer Module"},
    {'D', "Creative", GenericReport, "Creative Voice File"},
    {'D', "Liquid M", GenericReport, "Liquid Module"},
    {'D', "MAS_UTra", GenericReport, "Ultra Tracker Module"},
    {'F', "SCRM", GenericReport, "Scream Tracker III Module"},
};

// The Fast Tracker test of group E: one signature, and the module report for anything else.
constexpr ProbeRule kFastTrackerInstrument = {'E', "Extended Instrume", FastTrackerInstrument};

std::string captureProbe(char groupName, const ExaminedFile& file, const HeaderCapture& capture) {
    const CaptureGroup& group = *std::find_if(
        std::begin(kCaptureGroups), std::end(kCaptureGroups),
        [&](const CaptureGroup& g) { return g.name == groupName; });
    const HeaderRecord record = capture(file.path);
    return textOf(record, laySlices(group.sliceList).back());
}

Verdict fastTrackerTest(const ExaminedFile& file, const HeaderCapture& capture) {
    const ProbeRule& rule = kFastTrackerInstrument;
    const bool instrument = captureProbe(rule.group, file, capture) == rule.signature;
    return Verdict{instrument ? FastTrackerInstrument : FastTrackerModule};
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
        return Verdict{rule.outcome, rule.formatName};
    }
    return Verdict{UnknownReport};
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
