/*
 * Paints one report for a file: the probe records decide its kind, and the kind's report value
 * picks the function that paints it.
 */
#include "driver/identify_format.h"

#include "identify/identify.h"
#include "reports/instrument_report.h"
#include "reports/module_report.h"
#include "reports/sample_report.h"
#include "reports/short_reports.h"

namespace modpeek {

void identifyFormat(TextScreen& screen, const ExaminedFile& file, const HeaderCapture& capture) {
    ProbeRecords records(file, capture);
    const KindDescriptor& kind = identifyKind(records);
    // There is no default: a report value added without a case here would paint nothing, and
    // runModpeek would still return kReported.
    switch (kind.report) {
        case ViewerReport::ImpulseTrackerModule: showModuleReport(screen, file, capture, kind.format); break;
        case ViewerReport::ImpulseTrackerSample: showSampleReport(screen, file, capture, kind.format); break;
        case ViewerReport::ImpulseTrackerInstrument: showInstrumentReport(screen, file, capture, kind.format); break;
        case ViewerReport::FastTrackerModule: showFastTrackerModuleReport(screen, file, kind.format); break;
        case ViewerReport::FastTrackerInstrument: showFastTrackerInstrumentReport(screen, file, kind.format); break;
        case ViewerReport::Generic: showGenericReport(screen, file, kind.format); break;
        case ViewerReport::Unknown: showUnknownReport(screen, file, kind.format); break;
    }
}

}  // namespace modpeek
