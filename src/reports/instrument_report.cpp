/*
 * Paints the instrument report from an InstrumentHeader, which knows where the fields lie, so that
 * only wording and screen positions are settled here. The caller supplies the format name. Codes
 * become words through codeText, and the rows are then written over a frame drawn beforehand.
 */
#include "reports/instrument_report.h"

#include "formats/modules/impulse_tracker.h"
#include "reports/code_text.h"
#include "screen/frame.h"
#include "screen/statement.h"
#include "screen/title.h"

namespace modpeek {
namespace {

// The position is the stored code: 0 is "Cut" and 3 is "Note fade". The longest entry ends at
// column 28 of row 7, clear of the text that starts at column 30.
constexpr std::string_view kNewNoteActions[] = {"Cut", "Continue", "Note Off", "Note fade"};
constexpr std::string_view kDuplicateCheckTypes[] = {"Off", "Note", "Sample", "Instrument"};

constexpr int kBoxWidth = 67;

}  // namespace

void showInstrumentReport(TextScreen& screen, const ExaminedFile& file,
                          const HeaderCapture& capture, std::string_view format) {
    const InstrumentHeader header(capture(file.path));
    showTitle(screen);
    drawFrame(screen, 3, 1, 10, 67, 7, 7, 0);
    const std::string newNoteAction = codeText(header.newNoteAction(), kNewNoteActions);
    const std::string duplicateCheck =
        codeText(header.duplicateCheckType(), kDuplicateCheckTypes);
    printAt(screen, 3, 1, boxEdge(box::kTopLeft, box::kTopRight, kBoxWidth));
    printAt(screen, 4, 1, joined("\xB3 Format: ", format));
    printAt(screen, 5, 20, header.instrumentName());
    printAt(screen, 5, 1, "\xB3 Instrument Name: ");
    printAt(screen, 6, 1, boxEdge(box::kLeftTee, box::kRightTee, kBoxWidth));
    printAt(screen, 7, 1, joined("\xB3 New Note Action: ", newNoteAction));
    printAt(screen, 7, 30, joined(" Duplicate Check Type: ", duplicateCheck));
    // Signed here: a stored byte of 224 prints as -32.
    printAt(screen, 8, 1, "\xB3 Pitch-Pan Separation:", header.pitchPanSeparation());
    printAt(screen, 8, 30, " Pith-Pan Center:", header.pitchPanCentre());
    printAt(screen, 9, 1, "\xB3 Global Volumen:", header.globalVolume());
    printAt(screen, 12, 1, kWebPageLine);
}

}  // namespace modpeek
