// The program's entry: the error trap, the argument, and the screen put before the user.
#pragma once

#include <string>
#include <string_view>

#include "capture/header_record.h"
#include "screen/render.h"
#include "screen/text_screen.h"

namespace modpeek {

enum ExitStatus {
    kReported = 0,       // a report was shown
    kFailed = 1,         // the error trap showed the usage screen
    kNoArgument = 2,     // the usage screen for an empty argument
    kInterrupted = 130,  // a keyboard break; the screen stands as it was
};

// The words after the program's name joined with one blank each, leading blanks removed;
// nothing else changes, so a name may hold inner and trailing blanks.
std::string commandArgument(int argc, const char* const* argv);

enum class Colour { Auto, Always, Never };

// What the command line asks for. "--help" or "--version" alone is that option; before the
// name may come "--ascii" and "--color=auto", "always" or "never", and then "--", after
// which a name may begin with dashes. Every other word is the name's, as it always was.
struct CommandLine {
    bool help = false;
    bool version = false;
    bool ascii = false;
    Colour colour = Colour::Auto;
    std::string name;
};

CommandLine readCommandLine(int argc, const char* const* argv);

struct RunResult {
    ExitStatus status;
    // Why the named file could not be examined ("Permission denied"), when that is how the run
    // ended; else empty.
    std::string failure;
};

// Paints the whole run on the screen: the usage screen or the report the file gets.
RunResult runModpeek(TextScreen& screen, std::string_view argument, const HeaderCapture& capture);

// The line that tells a script's log why the file could not be examined, such as
// "modpeek: song.it: Permission denied\n". A control byte of the name shows as "?", so the
// line cannot steer a terminal that standard error may be.
std::string failureLine(std::string_view argument, std::string_view failure);

// main: runs on the real file system and writes the screen to standard output, for a terminal
// or for a pipe. "--help" shows the usage screen with status 0, "--version" one line. A
// terminal whose locale is not UTF-8 gets ASCII stand-ins, as does anything with "--ascii";
// "--color=always" writes the colours into a pipe too, and NO_COLOR or "--color=never" leaves
// them off a terminal.
int modpeekMain(int argc, const char* const* argv);

}  // namespace modpeek
