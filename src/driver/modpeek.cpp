#include "driver/modpeek.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "capture/app_error.h"
#include "driver/identify_format.h"
#include "identify/examined_file.h"
#include "screen/keyboard_break.h"
#include "screen/output.h"
#include "screen/render.h"
#include "screen/title.h"

namespace modpeek {
namespace {

void onInterrupt(int) { requestKeyboardBreak(); }

void installSignalHandlers() {
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    // A reader that goes away early is no failure of ours: the write just stops.
    std::signal(SIGPIPE, SIG_IGN);
}

bool writesToTerminal() {
    const char* term = std::getenv("TERM");
    return ::isatty(STDOUT_FILENO) == 1 && term != nullptr && *term != '\0' &&
           std::strcmp(term, "dumb") != 0;
}

TerminalSize terminalSize() {
    struct winsize size {};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) {
        return TerminalSize{};
    }
    return TerminalSize{size.ws_row, size.ws_col};
}

int tellVersion() {
    const int error = writeAll(STDOUT_FILENO, "modpeek 0.2\n");
    if (error == 0 || error == EPIPE) return kReported;
    writeAll(STDERR_FILENO, std::string("modpeek: cannot write the version: ") + std::strerror(error) + '\n');
    return kFailed;
}

}  // namespace

std::string commandArgument(int argc, const char* const* argv) {
    std::string argument;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) argument += ' ';
        argument += argv[i];
    }
    argument.erase(0, argument.find_first_not_of(' '));
    return argument;
}

RunResult runModpeek(TextScreen& screen, std::string_view argument, const HeaderCapture& capture) {
    try {
        // The error trap: whatever fails, wherever, ends on the usage screen.
        try {
            screen.clearScreen();
            if (argument.empty()) {
                showUsage(screen);
                return {kNoArgument, {}};
            }
            identifyFormat(screen, ExaminedFile(std::string(argument)), capture);
            return {kReported, {}};
        } catch (const AppError& error) {
            showUsage(screen);
            return {kFailed, error.reason()};
        }
    } catch (const KeyboardBreak&) {
        return {kInterrupted, {}};
    }
}

std::string failureLine(std::string_view argument, std::string_view failure) {
    std::string line = "modpeek: ";
    for (char c : argument) line += isControlCharacter(c) ? '?' : c;
    line += ": ";
    line += failure;
    line += '\n';
    return line;
}

int modpeekMain(int argc, const char* const* argv) {
    installSignalHandlers();
    const auto only = [&](const char* word) { return argc == 2 && std::strcmp(argv[1], word) == 0; };
    if (only("--version")) return tellVersion();
    // "--" lets a name begin with "--"; every other word is the name's, as it always was.
    const int skipped = argc > 1 && std::strcmp(argv[1], "--") == 0 ? 1 : 0;
    const bool help = only("--help");
    const std::string argument = help ? "" : commandArgument(argc - skipped, argv + skipped);
    TextScreen screen;
    RunResult run = runModpeek(screen, argument, captureHeader);
    if (help && run.status == kNoArgument) run.status = kReported;
    const bool terminal = writesToTerminal();
    const int error = writeAll(STDOUT_FILENO, terminal ? renderTerminal(screen, terminalSize())
                                                       : renderPlain(screen));
    // The usage screen does not say why the file was not shown: the line after it does, on a
    // terminal below the screen, and in a pipe's log.
    if (!run.failure.empty()) writeAll(STDERR_FILENO, failureLine(argument, run.failure));
    // A reader that went away is no failure of ours; anything else that lost the screen is.
    if (error != 0 && error != EPIPE) {
        writeAll(STDERR_FILENO, std::string("modpeek: cannot write the screen: ") + std::strerror(error) + '\n');
        return kFailed;
    }
    return run.status;
}

}  // namespace modpeek
