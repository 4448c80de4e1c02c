/*
 * Reads the list in one pass through a fixed buffer, carrying a name over from one read to the
 * next; names completed before a failure stay in `paths`.
 */
#include "scan/walk/path_list.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace modpeek {

PathListRead readPathList(const std::string& source, char separator, std::vector<std::string>& paths,
                          std::string& error) {
    const bool standardInput = source == "-";
    const int fd = standardInput ? STDIN_FILENO : ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return PathListRead::Unreadable;
    }
    std::string name;
    // The bytes since the last name ended: the name's own and the separators of empty ones.
    std::size_t sinceName = 0;
    char buffer[64 * 1024];
    ssize_t count = 0;
    // The limit is tested first, so nothing more is read once it is reached.
    while (sinceName < kMostPathBytes && (count = ::read(fd, buffer, sizeof buffer)) != 0) {
        if (count < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (ssize_t i = 0; i < count && sinceName < kMostPathBytes; ++i) {
            // With no empty names before it, a name of 4095 bytes passes: its separator is byte
            // 4096 and resets the count, while another name byte there ends the reading.
            ++sinceName;
            if (buffer[i] != separator) {
                name += buffer[i];
            } else if (!name.empty()) {
                paths.push_back(std::move(name));
                name.clear();
                sinceName = 0;
            }
        }
    }
    // Saved before the close, which may change errno.
    const int readError = count < 0 ? errno : 0;
    if (!standardInput) ::close(fd);
    if (sinceName >= kMostPathBytes) {
        error = "more than " + std::to_string(kMostPathBytes - 1) + " bytes without a path: not a list of paths";
        return PathListRead::NotAList;
    }
    if (readError != 0) {
        error = std::strerror(readError);
        return PathListRead::Unreadable;
    }
    // A last name cut short by a read error never gets here.
    if (!name.empty()) paths.push_back(std::move(name));
    return PathListRead::Read;
}

}  // namespace modpeek
