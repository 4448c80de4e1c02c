/*
 * Writes text in as many pieces as the descriptor takes, and builds one-line failure notices.
 */
#include "screen/output.h"

#include <unistd.h>

#include <cerrno>

namespace modpeek {

int writeAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        // No progress and no errno: trying again could loop forever.
        if (n == 0) return EIO;
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}

std::string failureNotice(std::string_view program, std::string_view name, std::string_view reason) {
    std::string line(program);
    line += ": ";
    // Only the name is masked; its bytes from 0x80 up pass unchanged.
    for (const char c : name) line += isControlCharacter(c) ? '?' : c;
    line += ": ";
    line += reason;
    line += '\n';
    return line;
}

}  // namespace modpeek
