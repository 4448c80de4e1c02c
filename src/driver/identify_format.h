// The viewer's course once it has a file name: identify the file, then paint its kind's report.
#pragma once

#include "capture/header_record.h"
#include "formats/kinds.h"
#include "identify/examined_file.h"
#include "screen/text_screen.h"

namespace modpeek {

// The report screen that the viewer paints for a kind.
enum class Outcome {
    ModuleReport,  // Impulse Tracker module
    SampleReport,  // Impulse Tracker sample
    InstrumentReport,  // Impulse Tracker instrument
    FastTrackerModule,
    FastTrackerInstrument,
    GenericReport,  // a format that is only named
    UnknownReport,  // no signature matched
};

Outcome reportFor(const KindDescriptor& kind);

// Identifies the file from its captures and paints the report its kind gets.
void identifyFormat(TextScreen& screen, const ExaminedFile& file, const HeaderCapture& capture);

}  // namespace modpeek
