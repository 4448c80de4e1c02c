// The report screens of the files that are only named: each shows the file name as typed and a
// format line, the kind's format text, under the title.
#pragma once

#include <string_view>

#include "identify/examined_file.h"
#include "screen/text_screen.h"

namespace modpeek {

void showGenericReport(TextScreen& screen, const ExaminedFile& file, std::string_view formatName);
void showFastTrackerModuleReport(TextScreen& screen, const ExaminedFile& file, std::string_view formatName);
void showFastTrackerInstrumentReport(TextScreen& screen, const ExaminedFile& file, std::string_view formatName);
void showUnknownReport(TextScreen& screen, const ExaminedFile& file, std::string_view formatName);

}  // namespace modpeek
