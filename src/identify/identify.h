// Deciding from signature bytes which report the examined file gets.
#pragma once

#include <string_view>

#include "identify/examined_file.h"
#include "identify/header_record.h"
#include "screen/text_screen.h"

namespace modpeek {

enum class Outcome {
    ModuleReport,       // Impulse Tracker module
    SampleReport,       // Impulse Tracker sample
    InstrumentReport,   // Impulse Tracker instrument
    FastTrackerTest,    // "Extended": a second capture tells instrument from module
    FastTrackerModule,
    FastTrackerInstrument,
    GenericReport,      // a format that is only named
    UnknownReport,      // no signature matched
};

struct Verdict {
    Outcome outcome;
    // The text the report shows after "Format: " (for an Impulse Tracker module the tracker's
    // version follows it).
    std::string_view formatName = {};
    // A stable identifier of the kind, lowercase letters, digits and hyphens.
    std::string_view kind = {};
};

// Makes the captures of the identification table, in its order, and returns the outcome of the
// first signature that equals its probe: at most five captures.
Verdict identify(const ExaminedFile& file, const HeaderCapture& capture);

// Identifies the file and paints the report it gets.
void identifyFormat(TextScreen& screen, const ExaminedFile& file, const HeaderCapture& capture);

}  // namespace modpeek
