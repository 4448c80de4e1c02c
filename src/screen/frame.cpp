#include "screen/frame.h"

#include <cmath>
#include <limits>

#include "capture/app_error.h"
#include "screen/statement.h"

namespace modpeek {
namespace {

constexpr int kOverflow = 6;

// Nearest whole number, halves to the even neighbour (2.5 gives 2, 3.5 gives 4): nearbyint in
// the rounding mode that every program starts in and this one never changes.
std::int16_t toInteger(float value) {
    const float rounded = std::nearbyint(value);
    if (!(rounded >= std::numeric_limits<std::int16_t>::min() &&
          rounded <= std::numeric_limits<std::int16_t>::max())) {
        throw AppError(kOverflow);
    }
    return static_cast<std::int16_t>(rounded);
}

// A one-byte item that stays on the line.
void glyphAt(TextScreen& screen, float row, float column, const char& glyph) {
    screen.moveCursor(toInteger(row), toInteger(column));
    screen.printText(std::string_view(&glyph, 1));
}

void colour(TextScreen& screen, float foreground, float background) {
    screen.setColour(toInteger(foreground), toInteger(background));
}

}  // namespace

void drawFrame(TextScreen& screen, float top, float left, float bottom, float right,
               float colourA, float colourB, float background) {
    colour(screen, colourA, background);
    glyphAt(screen, top, left, box::kTopLeft);
    colour(screen, colourB, background);
    glyphAt(screen, top, right, box::kTopRight);
    colour(screen, colourA, background);
    glyphAt(screen, bottom, left, box::kBottomLeft);
    colour(screen, colourB, background);
    glyphAt(screen, bottom, right, box::kBottomRight);

    // Each loop takes its limit once, when it starts.
    const float lastColumn = right - 1;
    colour(screen, colourA, background);
    for (float c = left + 1; c <= lastColumn; c += 1) glyphAt(screen, top, c, box::kHorizontal);
    colour(screen, colourB, background);
    for (float c = left + 1; c <= lastColumn; c += 1) glyphAt(screen, bottom, c, box::kHorizontal);

    const float lastRow = bottom - 1;
    colour(screen, colourA, background);
    for (float r = top + 1; r <= lastRow; r += 1) glyphAt(screen, r, left, box::kVertical);
    colour(screen, colourB, background);
    for (float r = top + 1; r <= lastRow; r += 1) glyphAt(screen, r, right, box::kVertical);
    colour(screen, colourA, background);
}

}  // namespace modpeek
