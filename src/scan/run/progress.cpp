#include "scan/run/progress.h"

#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "text/output.h"

namespace modpeek {
namespace {

// A path's folder, for the status line.
std::string_view folderOf(std::string_view path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string_view::npos) return ".";
    return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

// A folder's name may hold any byte: controls show as "?", and the line fits one row.
std::string visible(std::string_view name, int room) {
    std::string shown;
    int characters = 0;
    for (char c : shownOnTerminal(name)) {
        const bool continuation = (static_cast<unsigned char>(c) & 0xC0) == 0x80;
        if (!continuation && ++characters > room) break;
        shown += c;
    }
    return shown;
}

constexpr std::string_view kClearLine = "\r\x1b[K";

}  // namespace

std::string progressLine(long done, double seconds, std::string_view path, int columns, long members) {
    std::string line(kClearLine);
    line += std::to_string(done) + " files, ";
    if (members > 0) line += std::to_string(members) + (members == 1 ? " member, " : " members, ");
    line += std::to_string(static_cast<long>(static_cast<double>(done) / seconds)) + " a second, in ";
    const int used = static_cast<int>(line.size() - kClearLine.size());
    // The row's last three columns stay free: the terminal echoes Ctrl+C as "^C" where the
    // cursor stands, and an echo that reached the last column would wrap onto the next row,
    // leaving this one where the erase cannot reach it.
    line += visible(folderOf(path), columns - used - 3);
    return line;
}

bool progressFits(int errors, int output, const char* term) {
    if (::isatty(errors) != 1 || (term != nullptr && std::string_view(term) == "dumb")) return false;
    struct stat line {};
    struct stat records {};
    if (::isatty(output) != 1 || ::fstat(errors, &line) != 0 || ::fstat(output, &records) != 0) return true;
    return line.st_rdev != records.st_rdev;
}

Progress::Progress(int fd, int output)
    : fd_(fd), active_(progressFits(fd, output, std::getenv("TERM"))), started_(Clock::now()) {}

void Progress::update(long done, long members, std::string_view path) {
    if (!active_) return;
    const Clock::time_point now = Clock::now();
    if (now - started_ < std::chrono::milliseconds(500) || now - drawn_ < std::chrono::milliseconds(100)) return;
    drawn_ = now;
    writeAll(fd_, progressLine(done, std::chrono::duration<double>(now - started_).count(), path, columns(), members));
    shown_ = true;
}

void Progress::erase() {
    if (shown_) writeAll(fd_, kClearLine);
    shown_ = false;
}

int Progress::columns() const {
    struct winsize size {};
    if (::ioctl(fd_, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return 80;
    return size.ws_col;
}

}  // namespace modpeek
