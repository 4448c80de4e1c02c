/*
 * Picks and paints the report for one file. The probe records feed the identification, the
 * descriptor it returns is mapped to an outcome, and the outcome selects one report function.
 * Nothing is caught here, so an AppError raised on the way ends at runModpeek's trap.
 */
#include "driver/identify_format.h"

#include "formats/modules/fast_tracker.h"
#include "formats/modules/impulse_tracker.h"
#include "identify/identify.h"
#include "reports/instrument_report.h"
#include "reports/module_report.h"
#include "reports/sample_report.h"
#include "reports/short_reports.h"

namespace modpeek {

// Kinds are compared by address, not by content: a copy of a descriptor would match none of these
// tests and come out as GenericReport.
Outcome reportFor(const KindDescriptor& kind) {
    if (&kind == &kinds::impulseTrackerModule) return Outcome::ModuleReport;
    if (&kind == &kinds::impulseTrackerSample) return Outcome::SampleReport;
    if (&kind == &kinds::impulseTrackerInstrument) return Outcome::InstrumentReport;
    if (&kind == &kinds::fastTrackerModule) return Outcome::FastTrackerModule;
    if (&kind == &kinds::fastTrackerInstrument) return Outcome::FastTrackerInstrument;
    // Tested before the fallback, or a file without a match would get GenericReport.
    if (&kind == &unknownKind()) return Outcome::UnknownReport;
    return Outcome::GenericReport;
}

void identifyFormat(TextScreen& screen, const ExaminedFile& file, const HeaderCapture& capture) {
    ProbeRecords records(file, capture);
    const KindDescriptor& kind = identifyKind(records);
    switch (reportFor(kind)) {
        // The three Impulse Tracker reports also take the capture; the others work without it.
        case Outcome::ModuleReport: showModuleReport(screen, file, capture, kind.format); break;
        case Outcome::SampleReport: showSampleReport(screen, file, capture, kind.format); break;
        case Outcome::InstrumentReport: showInstrumentReport(screen, file, capture, kind.format); break;
        case Outcome::FastTrackerModule: showFastTrackerModuleReport(screen, file, kind.format); break;
        case Outcome::FastTrackerInstrument: showFastTrackerInstrumentReport(screen, file, kind.format); break;
        case Outcome::GenericReport: showGenericReport(screen, file, kind.format); break;
        case Outcome::UnknownReport: showUnknownReport(screen, file, kind.format); break;
    }
}

}  // namespace modpeek
