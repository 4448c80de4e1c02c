// The report of an Impulse Tracker instrument file ("IMPI").
#pragma once

#include <string_view>

#include "identify/examined_file.h"
#include "capture/header_record.h"
#include "screen/text_screen.h"

namespace modpeek {

void showInstrumentReport(TextScreen& screen, const ExaminedFile& file, const HeaderCapture& capture,
                          std::string_view format);

}  // namespace modpeek
