#include "driver/modpeek.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "driver/title.h"
#include "identify/examined_file.h"
#include "identify/identify.h"
#include "screen/app_error.h"
#include "screen/keyboard_break.h"
#include "screen/render.h"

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

void writeAll(const std::string& text) {
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(STDOUT_FILENO, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // a closed pipe or a full disk: there is no one left to tell
        written += static_cast<std::size_t>(n);
    }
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

ExitStatus runModpeek(TextScreen& screen, std::string_view argument, const HeaderCapture& capture) {
    try {
        // The error trap: whatever fails, wherever, ends on the usage screen.
        try {
            screen.clearScreen();
            if (argument.empty()) {
                showUsage(screen);
                return kNoArgument;
            }
            identifyFormat(screen, ExaminedFile(std::string(argument)), capture);
            return kReported;
        } catch (const AppError&) {
            showUsage(screen);
            return kFailed;
        }
    } catch (const KeyboardBreak&) {
        return kInterrupted;
    }
}

int modpeekMain(int argc, const char* const* argv) {
    installSignalHandlers();
    TextScreen screen;
    const ExitStatus status = runModpeek(screen, commandArgument(argc, argv), captureHeader);
    writeAll(writesToTerminal() ? renderTerminal(screen, terminalSize()) : renderPlain(screen));
    return status;
}

}  // namespace modpeek
