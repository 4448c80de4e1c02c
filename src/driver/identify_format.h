// The viewer's course once it has a file name: identify the file, then paint its kind's report.
#pragma once

#include "capture/header_record.h"
#include "formats/kinds.h"
#include "identify/examined_file.h"
#include "screen/text_screen.h"

namespace modpeek {

// Identifies the file from its captures and paints the report its kind gets.
void identifyFormat(TextScreen& screen, const ExaminedFile& file, const HeaderCapture& capture);

}  // namespace modpeek
