#include "driver/identify_format.h"

#include "identify/identify.h"
#include "identify/short_reports.h"
#include "impulse/instrument_report.h"
#include "impulse/module_report.h"
#include "impulse/sample_report.h"

namespace modpeek {

void identifyFormat(TextScreen& screen, const ExaminedFile& file, const HeaderCapture& capture) {
    ProbeRecords records(file, capture);
    const KindDescriptor& kind = identifyKind(records);
    switch (kind.outcome) {
        case Outcome::ModuleReport: showModuleReport(screen, file, capture); break;
        case Outcome::SampleReport: showSampleReport(screen, file, capture); break;
        case Outcome::InstrumentReport: showInstrumentReport(screen, file, capture); break;
        case Outcome::FastTrackerModule: showFastTrackerModuleReport(screen, file); break;
        case Outcome::FastTrackerInstrument: showFastTrackerInstrumentReport(screen, file); break;
        case Outcome::GenericReport: showGenericReport(screen, file, kind.format); break;
        case Outcome::UnknownReport: showUnknownReport(screen, file); break;
    }
}

}  // namespace modpeek
