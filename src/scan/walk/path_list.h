// The paths to scan, read from a list as `du --files0-from` and `tar --files-from` take them.
#pragma once

#include <string>
#include <vector>

namespace modpeek {

enum class PathListRead {
    Read,
    Unreadable,  // the system's words in `error`
    NotAList,    // more bytes without a path than a path may have: why in `error`
};

// No path is longer than this, its ending NUL included.
constexpr std::size_t kMostPathBytes = 4096;

// Appends the names in `source` ("-" for standard input) to `paths`, each ended by `separator`
// ('\0' or '\n'; the last may go unended). Empty names are passed over, but not without end: a
// name longer than a path can be, or as many bytes of empty names, ends the reading, so that
// an endless source such as /dev/zero is refused rather than read until memory runs out.
PathListRead readPathList(const std::string& source, char separator, std::vector<std::string>& paths,
                          std::string& error);

}  // namespace modpeek
