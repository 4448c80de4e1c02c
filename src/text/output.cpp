/*
 * Writes text to a descriptor in full, and makes outside text fit for one line of a terminal;
 * failureNotice passes both name and reason through shownOnTerminal and returns the line
 * unwritten.
 */
#include "text/output.h"

#include <unistd.h>

#include <cerrno>

#include "text/utf8.h"

namespace modpeek {

int writeAll(int fd, std::string_view text) {
    // A write may take only part of the text, so what went out is dropped and the rest tried
    // again.
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        // A write of no bytes sets no errno, and repeating it could loop forever.
        if (n == 0) return EIO;
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}

std::string shownOnTerminal(std::string_view name) {
    std::string shown;
    shown.reserve(name.size());
    for (std::size_t i = 0; i < name.size();) {
        const auto code = static_cast<unsigned char>(name[i]);
        const Utf8Sequence sequence = utf8SequenceAt(name.substr(i));
        // A valid sequence is judged by its code point, a stray byte by its value: C2 9B is U+009B
        // and becomes one "?".
        const bool c1 = sequence.length > 0 ? sequence.codePoint >= 0x80 && sequence.codePoint < 0xA0
                                            : code >= 0x80 && code < 0xA0;
        if (code < 0x20 || code == 0x7F || c1 || (sequence.length > 0 && isBidiControl(sequence.codePoint))) {
            shown += '?';
            i += sequence.length > 0 ? sequence.length : 1;
        } else if (sequence.length > 0) {
            shown.append(name, i, sequence.length);
            i += sequence.length;
        } else {
            shown += name[i++];
        }
    }
    return shown;
}

std::string failureNotice(std::string_view program, std::string_view name, std::string_view reason) {
    std::string line(program);
    line += ": ";
    line += shownOnTerminal(name);
    line += ": ";
    // The reason may name an archive's member, or quote the archive reader, whose messages may
    // hold a member's name.
    line += shownOnTerminal(reason);
    line += '\n';
    return line;
}

}  // namespace modpeek
