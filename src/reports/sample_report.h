// The report of an Impulse Tracker sample file ("IMPS").
#pragma once

#include <string_view>

#include "identify/examined_file.h"
#include "capture/header_record.h"
#include "screen/text_screen.h"

namespace modpeek {

void showSampleReport(TextScreen& screen, const ExaminedFile& file, const HeaderCapture& capture,
                      std::string_view format);

}  // namespace modpeek
