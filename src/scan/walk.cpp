#include "scan/walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace modpeek {
namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK;
// The deepest levels whose folders stay open; those above are closed and opened again through
// ".." on the way back, so a tree of any depth fits in a process's descriptors.
constexpr std::size_t kOpenLevels = 64;

struct Child {
    std::string name;
    unsigned char type;  // a DT_ value; DT_UNKNOWN where the file system does not say
};

std::string joinPath(const std::string& folder, const std::string& name) {
    if (!folder.empty() && folder.back() == '/') return folder + name;
    return folder + '/' + name;
}

WalkEntry failure(std::string path, std::string reason) {
    return WalkEntry{std::move(path), nullptr, {}, std::move(reason)};
}

WalkEntry systemFailure(std::string path, int error) {
    return failure(std::move(path), std::strerror(error));
}

unsigned char typeOfMode(mode_t mode) {
    if (S_ISREG(mode)) return DT_REG;
    if (S_ISDIR(mode)) return DT_DIR;
    return DT_UNKNOWN;  // anything else is passed over alike
}

// The entries of an open folder, in the byte order of their names (std::string compares as
// unsigned bytes). Reads through a second descriptor: the folder's own stays open for the
// entries' opens.
bool readChildren(int fd, std::vector<Child>& children, int& error) {
    const int reading = ::dup(fd);
    DIR* stream = reading < 0 ? nullptr : ::fdopendir(reading);
    if (stream == nullptr) {
        error = errno;
        if (reading >= 0) ::close(reading);
        return false;
    }
    errno = 0;
    while (const dirent* entry = ::readdir(stream)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
            children.push_back(Child{entry->d_name, entry->d_type});
        }
        errno = 0;
    }
    error = errno;
    ::closedir(stream);
    std::sort(children.begin(), children.end(),
              [](const Child& a, const Child& b) { return a.name < b.name; });
    return error == 0;
}

}  // namespace

Folder::~Folder() { ::close(fd_); }

struct CollectionWalk::Level {
    std::shared_ptr<const Folder> folder;
    std::string path;
    dev_t device;
    ino_t inode;
    std::vector<Child> children;
    std::size_t next = 0;
};

CollectionWalk::CollectionWalk(std::vector<std::string> paths) : paths_(std::move(paths)) {}

CollectionWalk::~CollectionWalk() = default;

bool CollectionWalk::next(WalkEntry& entry) {
    for (;;) {
        if (levels_.empty()) {
            if (nextPath_ == paths_.size()) return false;
            if (startNamedPath(entry)) return true;
            continue;
        }
        Level& level = levels_.back();
        if (level.next == level.children.size()) {
            if (!leaveFolder(entry)) continue;
            return true;
        }
        const Child& child = level.children[level.next++];
        std::string path = joinPath(level.path, child.name);
        unsigned char type = child.type;
        if (type == DT_UNKNOWN) {
            struct stat status;
            if (::fstatat(level.folder->fd(), child.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
                entry = systemFailure(std::move(path), errno);
                return true;
            }
            type = typeOfMode(status.st_mode);
        }
        if (type == DT_REG) {
            entry = WalkEntry{std::move(path), level.folder, child.name, {}};
            return true;
        }
        // Symbolic links, pipes, sockets and devices are passed over unopened.
        if (type != DT_DIR) continue;
        const int fd = ::openat(level.folder->fd(), child.name.c_str(), kFolderFlags | O_NOFOLLOW);
        if (fd < 0) {
            entry = systemFailure(std::move(path), errno);
            return true;
        }
        if (enterFolder(fd, std::move(path), entry)) return true;
    }
}

// A named path is followed where it is a symbolic link; it must be a file or a folder.
bool CollectionWalk::startNamedPath(WalkEntry& entry) {
    const std::string& path = paths_[nextPath_++];
    struct stat status;
    if (::stat(path.c_str(), &status) != 0) {
        entry = systemFailure(path, errno);
        return true;
    }
    if (S_ISREG(status.st_mode)) {
        entry = WalkEntry{path, nullptr, path, {}};
        return true;
    }
    if (!S_ISDIR(status.st_mode)) {
        entry = failure(path, "not a regular file");
        return true;
    }
    const int fd = ::open(path.c_str(), kFolderFlags);
    if (fd < 0) {
        entry = systemFailure(path, errno);
        return true;
    }
    return enterFolder(fd, path, entry);
}

// Takes the open folder as the walk's next level; true when it gave a failure instead.
bool CollectionWalk::enterFolder(int fd, std::string path, WalkEntry& entry) {
    auto folder = std::make_shared<const Folder>(fd);
    struct stat status;
    if (::fstat(fd, &status) != 0) {
        entry = systemFailure(std::move(path), errno);
        return true;
    }
    // Links are never followed, but a folder mounted inside itself would still come round.
    for (const Level& level : levels_) {
        if (level.device == status.st_dev && level.inode == status.st_ino) {
            entry = failure(std::move(path), "folder loop");
            return true;
        }
    }
    Level level{folder, std::move(path), status.st_dev, status.st_ino, {}, 0};
    int error = 0;
    if (!readChildren(fd, level.children, error)) {
        entry = systemFailure(level.path, error);
        return true;
    }
    levels_.push_back(std::move(level));
    if (levels_.size() > kOpenLevels) levels_[levels_.size() - kOpenLevels - 1].folder.reset();
    return false;
}

// Ends the current level; true when the way back failed and gave a failure instead.
bool CollectionWalk::leaveFolder(WalkEntry& entry) {
    const Level done = std::move(levels_.back());
    levels_.pop_back();
    if (levels_.empty() || levels_.back().folder != nullptr) return false;
    Level& parent = levels_.back();
    const int fd = ::openat(done.folder->fd(), "..", kFolderFlags | O_NOFOLLOW);
    struct stat status;
    if (fd >= 0 && ::fstat(fd, &status) == 0 && status.st_dev == parent.device && status.st_ino == parent.inode) {
        parent.folder = std::make_shared<const Folder>(fd);
        return false;
    }
    // The folder was moved while the walk was below it: its other entries are not reached.
    if (fd >= 0) ::close(fd);
    entry = failure(parent.path, "folder moved during the walk");
    parent.next = parent.children.size();
    return true;
}

}  // namespace modpeek
