// A record as a person reads it: the path as a heading, then a line for each value, its label
// on the left and the value in words on the right ("Duration  3:42", "Sample rate  44,100 Hz"),
// names and messages as indented lines below their label, and an empty line after the last.
#pragma once

#include <string>
#include <string_view>

#include "scan/output/record_layout.h"

namespace modpeek {

// The report fits `format.width` columns: long values wrap at blanks, and a word wider than its
// room is broken between characters. Null values and empty lists are left out, and so is
// `path_bytes`, which is for programs. Every text is shown through shownText(), so no byte of a
// file reaches a terminal as a control.
std::string textReport(const RecordFields& record, const OutputFormat& format);

// The columns a terminal gives the text: wide characters two, combining marks none.
std::size_t displayWidth(std::string_view utf8);

}  // namespace modpeek
