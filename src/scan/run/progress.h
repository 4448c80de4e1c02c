// The one status line that a scan shows on a terminal while it works.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace modpeek {

// The line for `done` files in `seconds`, in the folder of `path`, fit to a terminal of
// `columns`, less three for the echo of Ctrl+C: it starts by going back to the line's start and
// clearing it, and a folder's
// control bytes show as "?". The members of archives examined, where there are some, are told
// after the files.
std::string progressLine(long done, double seconds, std::string_view path, int columns, long members = 0);

// Whether the status line may go to `errors`: a terminal that can move back over a line (its
// `term` is not "dumb"), and not the one the records go to through `output`, where the line
// would land in the middle of them.
bool progressFits(int errors, int output, const char* term);

// It waits half a second before it first shows, so that a quick scan leaves the terminal
// untouched, and then redraws at most ten times a second.
class Progress {
public:
    using Clock = std::chrono::steady_clock;

    // Shows nothing unless the line fits there (progressFits), with the records on `output`.
    Progress(int fd, int output);

    void update(long done, long members, std::string_view path);
    // Clears the line, where it was shown.
    void erase();

private:
    int columns() const;

    int fd_;
    bool active_;
    bool shown_ = false;
    Clock::time_point started_;
    Clock::time_point drawn_{};
};

}  // namespace modpeek
