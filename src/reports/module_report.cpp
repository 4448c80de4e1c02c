/*
 * Paints the module report: a box of header values on rows 3 to 14, then the framed panning grid,
 * then the web-page line. One ModuleHeader, built from a single capture, serves both the box and
 * the grid. The accessors have already adjusted the values, so the rows print them as they come.
 */
#include "reports/module_report.h"

#include "formats/modules/impulse_tracker.h"
#include "reports/channel_panning.h"
#include "screen/frame.h"
#include "screen/statement.h"
#include "screen/title.h"

namespace modpeek {
namespace {

// The corners and dividers are built to this width, and the side pieces at column 56 have to line
// up with them.
constexpr int kBoxWidth = 56;

void paintBox(TextScreen& screen, const ModuleHeader& header, std::string_view format) {
    using box::kSide;
    const std::string separator = boxEdge(box::kLeftTee, box::kRightTee, kBoxWidth);
    printAt(screen, 3, 1, boxEdge(box::kTopLeft, box::kTopRight, kBoxWidth));
    // The caller's format name comes first and the header's major version follows it as a number.
    printAt(screen, 4, 1, joined("\xB3 Format: ", format), header.majorVersion());
    printAt(screen, 4, 56, kSide);
    printAt(screen, 5, 3, joined("Title: ", header.songName()));
    printAt(screen, 5, 56, kSide);
    printAt(screen, 5, 1, kSide);
    printAt(screen, 6, 1, separator);
    // Already one less than the stored number and never below 0, so a module with a stored 0 shows
    // 0.
    printAt(screen, 7, 1, "\xB3 Number of orders:", header.orderCount());
    printAt(screen, 7, 56, kSide);
    printAt(screen, 7, 30, "Number of instruments:", header.instrumentCount());
    printAt(screen, 8, 1, "\xB3 Number of samples:", header.sampleCount());
    printAt(screen, 8, 56, kSide);
    printAt(screen, 8, 30, "Number of patterns:", header.patternCount());
    printAt(screen, 9, 1, separator);
    printAt(screen, 10, 1, "\xB3 Global volume:", header.globalVolume());
    printAt(screen, 10, 56, kSide);
    printAt(screen, 10, 30, "Mix Volume:", header.mixVolume());
    printAt(screen, 11, 1, "\xB3 Initial Speed:", header.initialSpeed());
    printAt(screen, 11, 56, kSide);
    printAt(screen, 11, 30, "Initial Tempo:", header.initialTempo());
    printAt(screen, 12, 1, separator);
    printAt(screen, 13, 1, "\xB3 Panning Separation between channels:",
            header.panningSeparation());
    printAt(screen, 13, 56, kSide);
    printAt(screen, 14, 1, boxEdge(box::kBottomLeft, box::kBottomRight, kBoxWidth));
}

}  // namespace

void showModuleReport(TextScreen& screen, const ExaminedFile& file, const HeaderCapture& capture,
                      std::string_view format) {
    const ModuleHeader header(capture(file.path));
    showTitle(screen);
    paintBox(screen, header, format);
    // Sixteen raw bytes, channel 1 first; a disabled channel still carries its added 128, which
    // the grid needs to tell it apart.
    showChannelPanning(screen, header.channelPans());
    printAt(screen, 16, 1, "  Panning value for channels");
    drawFrame(screen, 15, 1, 22, 80, 7, 7, 0);
    printAt(screen, 23, 1, kWebPageLine);
}

}  // namespace modpeek
