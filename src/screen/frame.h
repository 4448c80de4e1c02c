// The outline of a rectangle in single-line box characters: colourA for the left and top sides,
// colourB for the right and bottom ones. The inside is left as it is.
#pragma once

#include "screen/text_screen.h"

namespace modpeek {

// The parameters are single-precision values: each is rounded half to even where it is used as
// a row, a column or a colour, and the edge loops count over the unrounded values. On return the
// current attribute is colourA on background and the cursor stands just after the last glyph.
void drawFrame(TextScreen& screen, float top, float left, float bottom, float right,
               float colourA, float colourB, float background);

}  // namespace modpeek
