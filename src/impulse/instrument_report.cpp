/*
 * Paints the one-screen report of an Impulse Tracker instrument. The header is captured and cut
 * into slices first, then the title and frame are drawn, and the text rows are written over them
 * at fixed positions. Two of the fields are codes, turned into words before they are printed; the
 * others shown are the name and plain numbers.
 */
#include "impulse/instrument_report.h"

#include "driver/title.h"
#include "impulse/code_text.h"
#include "screen/frame.h"
#include "screen/statement.h"

namespace modpeek {
namespace {

// The layout with new note actions, duplicate checks and pitch-pan settings, applied to every
// instrument file whatever tracker version wrote it.
enum InstrumentField {
    // The values count from 0 in step with kInstrumentHeaderWidths, so a field added or moved here
    // needs the same change there: kInstrumentName is 17, and entry 17 is the 26-byte slice.
    kSignature,
    kDosName,
    kReserved,
    kNewNoteAction,
    kDuplicateCheckType,
    kDuplicateCheckAction,
    kFadeOut,
    kPitchPanSeparation,
    kPitchPanCentre,
    kGlobalVolume,
    kDefaultPan,
    kRandomVolume,
    kRandomPanning,
    kTrackerVersionLow,
    kTrackerVersionHigh,
    kSampleCount,
    kReservedToo,
    kInstrumentName,
    kInitialFilter,
    kMidiChannel,
    kMidiProgram,
    kMidiBank,
    kFirstKeyboardByte,  // the first ten bytes of the note-to-sample table
};

// The 17 slices before the name add up to 32 bytes, so the name lies at offsets 32 to 57.
constexpr int kInstrumentHeaderWidths[] = {4, 12, 1, 1, 1, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1,
                                           1, 26, 2, 1, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};

// Indexed by the stored code, so the order matters: 2 gives "Note Off". A code of 4 or more has no
// entry and prints as the single character of that code.
constexpr std::string_view kNewNoteActions[] = {"Cut", "Continue", "Note Off", "Note fade"};
constexpr std::string_view kDuplicateCheckTypes[] = {"Off", "Note", "Sample", "Instrument"};

constexpr int kBoxWidth = 67;

}  // namespace

void showInstrumentReport(TextScreen& screen, const ExaminedFile& file,
                          const HeaderCapture& capture) {
    const LaidHeader header(capture(file.path), kInstrumentHeaderWidths);
    showTitle(screen);
    // Drawn before the rows so that they write over it: row 3 and the divider on row 6 replace
    // parts of it, while nothing below prints on row 10.
    drawFrame(screen, 3, 1, 10, 67, 7, 7, 0);
    const std::string newNoteAction = codeText(header.number(kNewNoteAction), kNewNoteActions);
    const std::string duplicateCheck =
        codeText(header.number(kDuplicateCheckType), kDuplicateCheckTypes);
    printAt(screen, 3, 1, boxEdge(box::kTopLeft, box::kTopRight, kBoxWidth));
    printAt(screen, 4, 1, "\xB3 Format: Impulse Tracker Instrument");
    // The label printed next fills columns 1 to 19, so the name starts right after it.
    printAt(screen, 5, 20, header.text(kInstrumentName));
    printAt(screen, 5, 1, "\xB3 Instrument Name: ");
    printAt(screen, 6, 1, boxEdge(box::kLeftTee, box::kRightTee, kBoxWidth));
    printAt(screen, 7, 1, joined("\xB3 New Note Action: ", newNoteAction));
    printAt(screen, 7, 30, joined(" Duplicate Check Type: ", duplicateCheck));
    // The separation is a signed byte, shown as stored: -32 as 224.
    printAt(screen, 8, 1, "\xB3 Pitch-Pan Separation:", header.number(kPitchPanSeparation));
    printAt(screen, 8, 30, " Pith-Pan Center:", header.number(kPitchPanCentre));
    printAt(screen, 9, 1, "\xB3 Global Volumen:", header.number(kGlobalVolume));
    printAt(screen, 12, 1, kWebPageLine);
}

}  // namespace modpeek
