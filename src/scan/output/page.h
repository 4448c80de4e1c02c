// A page of the whole collection for a browser, one file that needs nothing else: the records
// as data inside it, and the script and style that show them as a table.
#pragma once

#include <string>
#include <string_view>

#include "scan/output/record_layout.h"

namespace modpeek {

// The page up to its first record, and from its last one on.
std::string pageStart(const OutputFormat& format);
std::string pageEnd(const OutputFormat& format);

// A record's JSON line as the page holds it: whatever its texts, it cannot end the element it is
// in, nor begin markup (<, > and & written as JSON's \u escapes, as are U+2028 and U+2029).
std::string pageRecord(std::string_view jsonLine);

}  // namespace modpeek
