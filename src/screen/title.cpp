/*
 * Paints the fixed opening lines; clearing keeps the current attribute, so a colour set before the
 * call also colours these screens.
 */
#include "screen/title.h"

#include "screen/statement.h"

namespace modpeek {

void showTitle(TextScreen& screen) {
    screen.clearScreen();
    printLine(screen, kTitleLine);
    printLine(screen, " ");
}

void showUsage(TextScreen& screen) {
    screen.clearScreen();
    printLine(screen, kUsageTitleLine);
    printLine(screen, " ");
    printLine(screen, kWebPageLine);
    printLine(screen, " ");
    printLine(screen, kUsageLine);
}

}  // namespace modpeek
