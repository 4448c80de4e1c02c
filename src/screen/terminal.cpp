/*
 * Two independent checks, of descriptor 1 and of the environment, made afresh at each call.
 */
#include "screen/terminal.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace modpeek {

bool writesToTerminal() {
    const char* term = std::getenv("TERM");
    return ::isatty(STDOUT_FILENO) == 1 && term != nullptr && *term != '\0' && std::strcmp(term, "dumb") != 0;
}

bool noColourAsked() {
    const char* noColour = std::getenv("NO_COLOR");
    // NO_COLOR set to an empty string counts as unset.
    return noColour != nullptr && *noColour != '\0';
}

}  // namespace modpeek
