#include "driver/modpeek.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "capture/app_error.h"
#include "driver/identify_format.h"
#include "identify/examined_file.h"
#include "screen/keyboard_break.h"
#include "screen/render.h"
#include "screen/terminal.h"
#include "screen/title.h"
#include "text/output.h"

namespace modpeek {
namespace {

void onInterrupt(int) { requestKeyboardBreak(); }

// A SIGINT that the parent ignores, as a shell does for a job in the background, stays ignored.
void installSignalHandlers() {
    struct sigaction before {};
    if (sigaction(SIGINT, nullptr, &before) == 0 && before.sa_handler != SIG_IGN) {
        struct sigaction action {};
        action.sa_handler = onInterrupt;
        action.sa_flags = SA_RESTART;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, nullptr);
    }
    // A reader that goes away early is no failure of ours: the write just stops.
    std::signal(SIGPIPE, SIG_IGN);
}

TerminalSize terminalSize() {
    struct winsize size {};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) {
        return TerminalSize{};
    }
    return TerminalSize{size.ws_row, size.ws_col};
}

// Whether the locale, as LC_ALL, LC_CTYPE or LANG names it (the first that is set), writes its
// characters in UTF-8. The C and POSIX locales do not.
bool utf8Locale() {
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(name);
        if (value == nullptr || *value == '\0') continue;
        std::string text(value);
        for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text.find("utf-8") != std::string::npos || text.find("utf8") != std::string::npos;
    }
    return false;
}

// A terminal gets its colours unless told otherwise, and ASCII where its locale is not UTF-8.
RenderStyle terminalStyle(const CommandLine& command) {
    const bool colour = command.colour == Colour::Always || (command.colour == Colour::Auto && !noColourAsked());
    return {command.ascii || !utf8Locale(), colour};
}

// A pipe gets UTF-8 text, with colours only where asked for, for a file manager's preview.
RenderStyle pipeStyle(const CommandLine& command) { return {command.ascii, command.colour == Colour::Always}; }

int tellVersion() {
    const int error = writeAll(STDOUT_FILENO, "modpeek 0.3\n");
    if (error == 0 || error == EPIPE) return kReported;
    writeAll(STDERR_FILENO, std::string("modpeek: cannot write the version: ") + std::strerror(error) + '\n');
    return kFailed;
}

}  // namespace

CommandLine readCommandLine(int argc, const char* const* argv) {
    CommandLine command;
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        command.help = true;
        return command;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        command.version = true;
        return command;
    }
    int first = 1;
    for (; first < argc; ++first) {
        const std::string_view word = argv[first];
        if (word == "--ascii") {
            command.ascii = true;
        } else if (word == "--color=auto" || word == "--color=always" || word == "--color=never") {
            command.colour = word == "--color=auto"     ? Colour::Auto
                             : word == "--color=always" ? Colour::Always
                                                        : Colour::Never;
        } else {
            if (word == "--") ++first;
            break;
        }
    }
    command.name = commandArgument(argc - first + 1, argv + first - 1);
    return command;
}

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
    return failureNotice("modpeek", argument, failure);
}

int modpeekMain(int argc, const char* const* argv) {
    installSignalHandlers();
    const CommandLine command = readCommandLine(argc, argv);
    if (command.version) return tellVersion();
    TextScreen screen;
    RunResult run = runModpeek(screen, command.name, captureHeader);
    if (command.help && run.status == kNoArgument) run.status = kReported;
    const bool terminal = writesToTerminal();
    const int error = writeAll(STDOUT_FILENO, terminal ? renderTerminal(screen, terminalSize(), terminalStyle(command))
                                                       : renderPlain(screen, pipeStyle(command)));
    // The usage screen does not say why the file was not shown: the line after it does, on a
    // terminal below the screen, and in a pipe's log.
    if (!run.failure.empty()) writeAll(STDERR_FILENO, failureLine(command.name, run.failure));
    // A reader that went away is no failure of ours; anything else that lost the screen is.
    if (error != 0 && error != EPIPE) {
        writeAll(STDERR_FILENO, std::string("modpeek: cannot write the screen: ") + std::strerror(error) + '\n');
        return kFailed;
    }
    return run.status;
}

}  // namespace modpeek
