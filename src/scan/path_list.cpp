/*
 * Splits a file or standard input into names at a separator byte, carrying a name cut by the end
 * of one block into the next, and appends each as it is found, so a read that fails midway leaves
 * the earlier names in the caller's list.
 */
#include "scan/path_list.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace modpeek {

bool readPathList(const std::string& source, char separator, std::vector<std::string>& paths, std::string& error) {
    const bool standardInput = source == "-";
    const int fd = standardInput ? STDIN_FILENO : ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    std::string name;
    char buffer[64 * 1024];
    ssize_t count = 0;
    while ((count = ::read(fd, buffer, sizeof buffer)) != 0) {
        if (count < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (ssize_t i = 0; i < count; ++i) {
            if (buffer[i] != separator) {
                name += buffer[i];
            } else if (!name.empty()) {
                paths.push_back(std::move(name));
                // A moved-from string has no promised content.
                name.clear();
            }
        }
    }
    // Taken before the close, which may change errno.
    const int readError = count < 0 ? errno : 0;
    if (!standardInput) ::close(fd);
    if (readError != 0) {
        error = std::strerror(readError);
        return false;
    }
    if (!name.empty()) paths.push_back(std::move(name));
    return true;
}

}  // namespace modpeek
