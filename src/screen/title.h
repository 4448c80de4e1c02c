// The program's fixed lines: the title of every report, the usage screen, the web-page line.
// Some letters are drawn with code page 437 glyphs that resemble them: 224 for a, 225 for b,
// 238 for e, 156 for l, 239 for n; 145 separates the parts of a title line.
#pragma once

#include <string_view>

#include "screen/text_screen.h"

namespace modpeek {

// "Modpeek v0.2ß ßy Thε Modpεεk Tεαm æ εmαil: modpeek@example.org æ 27/01/1997"
inline constexpr std::string_view kUsageTitleLine =
    "Modpeek v0.2\xE1 \xE1y Th\xEE Modp\xEE\xEEk T\xEE\xE0m \x91 \xEEm\xE0il: modpeek@example.org "
    "\x91 27/01/1997";
// "Modpeek v0.2ß ßy Thε Modpεεk Tεαm æ εmαi£: modpεεk@εxamplε.org æ 27/01/1997"
inline constexpr std::string_view kTitleLine =
    "Modpeek v0.2\xE1 \xE1y Th\xEE Modp\xEE\xEEk T\xEE\xE0m \x91 \xEEm\xE0i\x9C: modp\xEE\xEEk@\xEExampl"
    "\xEE.org \x91 27/01/1997";
inline constexpr std::string_view kWebPageLine = "Modpeek home page: https://example.org/modpeek";
// "Usαgε: Fi£ε∩αmε.εxt"
inline constexpr std::string_view kUsageLine = "Us\xE0g\xEE: Fi\x9C\xEE\xEF\xE0m\xEE.\xEExt";

// Clears the screen and writes the title line and a line holding one blank; the cursor is left
// on row 3, column 1.
void showTitle(TextScreen& screen);

// The screen for no argument and for every failure: title, web-page line and usage line.
void showUsage(TextScreen& screen);

}  // namespace modpeek
