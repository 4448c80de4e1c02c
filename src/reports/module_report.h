// The report of an Impulse Tracker module ("IMPM").
#pragma once

#include <string_view>

#include "identify/examined_file.h"
#include "capture/header_record.h"
#include "screen/text_screen.h"

namespace modpeek {

// Captures the header again and paints the box of counts, volumes and speeds, the panning of
// the first sixteen channels in a frame below it, and the web-page line.
void showModuleReport(TextScreen& screen, const ExaminedFile& file, const HeaderCapture& capture,
                      std::string_view format);

}  // namespace modpeek
