// The file named on the command line.
#pragma once

#include <string>

#include "text/cp437.h"

namespace modpeek {

struct ExaminedFile {
    explicit ExaminedFile(std::string name) : path(std::move(name)), shown(cp437FromUtf8(path)) {}

    // The bytes as typed: given to the file system unchanged.
    std::string path;
    // The name as the reports print it: the typed text decoded as UTF-8 into code page 437,
    // one code per character, so that "Café" shows as typed and takes four cells.
    std::string shown;
};

}  // namespace modpeek
