// The paths to scan, read from a list as `du --files0-from` and `tar --files-from` take them.
#pragma once

#include <string>
#include <vector>

namespace modpeek {

// Appends the names in `source` ("-" for standard input) to `paths`, each ended by `separator`
// ('\0' or '\n'; the last may go unended). Empty names are passed over. False, with the
// system's words in `error`, where the list cannot be read.
bool readPathList(const std::string& source, char separator, std::vector<std::string>& paths, std::string& error);

}  // namespace modpeek
