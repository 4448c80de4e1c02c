#include "reports/sample_report.h"

#include "formats/modules/impulse_tracker.h"
#include "reports/code_text.h"
#include "screen/statement.h"
#include "screen/title.h"

namespace modpeek {
namespace {

constexpr std::string_view kWaveforms[] = {"Sine wave", "Ramp down", "Square wave", "Random"};

constexpr int kBoxWidth = 67;

}  // namespace

// The box is made of the statements alone; its right side is painted row by row, so a name
// long enough to be moved by the fit rule is covered where the later rows lie over it.
void showSampleReport(TextScreen& screen, const ExaminedFile& file, const HeaderCapture& capture,
                      std::string_view format) {
    using box::kSide;
    const SampleHeader header(capture(file.path));
    const std::string waveform = codeText(header.vibratoWaveform(), kWaveforms);
    showTitle(screen);
    printAt(screen, 3, 1, boxEdge(box::kTopLeft, box::kTopRight, kBoxWidth));
    printAt(screen, 4, 1, joined("\xB3 Format: ", format));
    printAt(screen, 4, 67, kSide);
    // The name as typed on the command line, not the DOS name stored in the header.
    printAt(screen, 5, 1, joined("\xB3 DosName: ", file.shown));
    printAt(screen, 5, 67, kSide);
    printAt(screen, 6, 16, header.sampleName());
    printAt(screen, 6, 1, "\xB3 Description: ");
    printAt(screen, 6, 67, kSide);
    printAt(screen, 7, 1, boxEdge(box::kLeftTee, box::kRightTee, kBoxWidth));
    printAt(screen, 8, 1, "\xB3 Global volume:", header.globalVolume());
    printAt(screen, 8, 30, " Default volume:", header.defaultVolume());
    printAt(screen, 9, 1, "\xB3 Vibrato speed:", header.vibratoSpeed());
    printAt(screen, 8, 67, kSide);
    printAt(screen, 9, 30, " Vibrato depth:", header.vibratoDepth());
    printAt(screen, 9, 67, kSide);
    printAt(screen, 10, 1, "\xB3 Vibrato rate:", header.vibratoRate());
    printAt(screen, 10, 30, joined(" Vibrato wave form type: ", waveform));
    printAt(screen, 10, 67, kSide);
    printAt(screen, 11, 1, boxEdge(box::kBottomLeft, box::kBottomRight, kBoxWidth));
    printLine(screen, " ");
    printLine(screen, kWebPageLine);
}

}  // namespace modpeek
