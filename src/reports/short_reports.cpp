#include "reports/short_reports.h"

#include "screen/frame.h"
#include "screen/statement.h"
#include "screen/title.h"

namespace modpeek {
namespace {

// The framed reports' box: rows 3 to 6 across the whole screen, in the start-up colours.
void drawReportFrame(TextScreen& screen) { drawFrame(screen, 3, 1, 6, 80, 7, 7, 0); }

}  // namespace

void showGenericReport(TextScreen& screen, const ExaminedFile& file, std::string_view formatName) {
    showTitle(screen);
    printAt(screen, 4, 3, joined("File: ", file.shown));
    printAt(screen, 5, 3, joined("Format: ", formatName));
    drawReportFrame(screen);
}

void showFastTrackerModuleReport(TextScreen& screen, const ExaminedFile& file, std::string_view formatName) {
    showTitle(screen);
    screen.moveCursor(4, 1);
    screen.printText("  File: ");
    screen.printText(file.shown);
    screen.endLine();
    // No placement: the format line follows wherever the name left the cursor.
    printLine(screen, joined("  Format: ", formatName));
    drawReportFrame(screen);
}

void showFastTrackerInstrumentReport(TextScreen& screen, const ExaminedFile& file, std::string_view formatName) {
    showTitle(screen);
    screen.moveCursor(4, 3);
    screen.printText("File: ");
    screen.printText(file.shown);
    screen.endLine();
    printAt(screen, 5, 3, joined("Format: ", formatName));
    drawReportFrame(screen);
}

// No placement and no frame: each line follows the one before it from row 3.
void showUnknownReport(TextScreen& screen, const ExaminedFile& file, std::string_view formatName) {
    showTitle(screen);
    printLine(screen, kWebPageLine);
    printLine(screen, " ");
    printLine(screen, joined("File: ", file.shown));
    printLine(screen, joined("Format: ", formatName));
}

}  // namespace modpeek
