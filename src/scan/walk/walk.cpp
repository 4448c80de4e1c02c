#include "scan/walk/walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>

namespace modpeek {
namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK;
// The deepest levels whose folders stay open; those above are closed and opened again through
// ".." on the way back, so a tree of any depth fits in a process's descriptors.
constexpr std::size_t kOpenLevels = 64;
// The folders listed ahead of the walk at most, each open until the walk enters it.
constexpr std::size_t kListedAhead = 64;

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
    WalkEntry entry = failure(std::move(path), std::strerror(error));
    entry.systemError = error;
    return entry;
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

// A folder opened and read, by the walk or ahead of it.
struct FolderListing {
    std::shared_ptr<const Folder> folder;
    dev_t device = 0;
    ino_t inode = 0;
    std::vector<Child> children;
    int error = 0;  // why it could not be opened or read; else 0
};

namespace {

FolderListing listFolder(int parent, const char* name, int flags) {
    FolderListing listing;
    const int fd = ::openat(parent, name, flags);
    if (fd < 0) {
        listing.error = errno;
        return listing;
    }
    listing.folder = std::make_shared<const Folder>(fd);
    struct stat status;
    if (::fstat(fd, &status) != 0) {
        listing.error = errno;
        return listing;
    }
    listing.device = status.st_dev;
    listing.inode = status.st_ino;
    readChildren(fd, listing.children, listing.error);
    return listing;
}

}  // namespace

// Threads that list folders asked for ahead of the walk, started as the asks outrun them.
class FolderLister {
public:
    explicit FolderLister(std::size_t threads) : most_(threads) {}
    ~FolderLister() {
        {
            const std::lock_guard lock(mutex_);
            closed_ = true;
            asks_.clear();
        }
        asked_.notify_all();
        for (std::thread& thread : threads_) thread.join();
    }
    FolderLister(const FolderLister&) = delete;
    FolderLister& operator=(const FolderLister&) = delete;

    std::future<FolderListing> ask(std::shared_ptr<const Folder> parent, std::string name) {
        std::packaged_task<FolderListing()> task([parent = std::move(parent), name = std::move(name)] {
            return listFolder(parent->fd(), name.c_str(), kFolderFlags | O_NOFOLLOW);
        });
        std::future<FolderListing> listing = task.get_future();
        bool wake = false;
        bool alone = false;
        {
            const std::lock_guard lock(mutex_);
            wake = idle_ > 0;
            if (!wake && threads_.size() < most_) {
                try {
                    threads_.emplace_back([this] { work(); });
                } catch (const std::system_error&) {
                    // Past a limit on threads: those there take the asks, or the walk itself.
                }
            }
            alone = threads_.empty();
            if (!alone) asks_.push_back(std::move(task));
        }
        if (alone) task();
        if (wake) asked_.notify_one();
        return listing;
    }

private:
    void work() {
        std::unique_lock lock(mutex_);
        for (;;) {
            ++idle_;
            asked_.wait(lock, [this] { return closed_ || !asks_.empty(); });
            --idle_;
            if (asks_.empty()) return;
            std::packaged_task<FolderListing()> task = std::move(asks_.front());
            asks_.pop_front();
            lock.unlock();
            task();
            lock.lock();
        }
    }

    std::size_t most_;
    std::mutex mutex_;
    std::condition_variable asked_;
    std::deque<std::packaged_task<FolderListing()>> asks_;
    std::size_t idle_ = 0;
    bool closed_ = false;
    std::vector<std::thread> threads_;
};

struct CollectionWalk::Level {
    std::shared_ptr<const Folder> folder;
    std::string path;
    dev_t device;
    ino_t inode;
    std::vector<Child> children;
    std::size_t next = 0;
    std::size_t nextAhead = 0;                                // the next child to list ahead
    std::map<std::size_t, std::future<FolderListing>> ahead;  // the listings asked for, by child
};

CollectionWalk::CollectionWalk(std::vector<std::string> paths, WalkOptions options)
    : paths_(std::move(paths)), options_(options) {
    if (options.listers > 0) lister_ = std::make_unique<FolderLister>(static_cast<std::size_t>(options.listers));
}

// Whether a folder's entries at `depth` are walked: the named paths' own are at 1.
bool CollectionWalk::mayEnter(std::size_t depth) const {
    return options_.maxDepth < 0 || depth <= static_cast<std::size_t>(options_.maxDepth);
}

// The levels go first: a listing still in a lister's hands holds a promise that the lister
// keeps, and the lister's end drops the asks no one has begun.
CollectionWalk::~CollectionWalk() {
    levels_.clear();
    lister_.reset();
}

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
        if (type == DT_UNKNOWN || (type == DT_LNK && options_.followLinks)) {
            struct stat status;
            const int flags = options_.followLinks ? 0 : AT_SYMLINK_NOFOLLOW;
            if (::fstatat(level.folder->fd(), child.name.c_str(), &status, flags) != 0) {
                // A link that leads nowhere is passed over, as it is when links are not followed.
                if (options_.followLinks && (errno == ENOENT || errno == ELOOP)) continue;
                entry = systemFailure(std::move(path), errno);
                return true;
            }
            type = typeOfMode(status.st_mode);
        }
        if (type == DT_REG) {
            entry = WalkEntry{std::move(path), level.folder, child.name, {}, options_.followLinks, 0, true};
            return true;
        }
        // Symbolic links, pipes, sockets and devices are passed over unopened.
        if (type != DT_DIR || !mayEnter(levels_.size() + 1)) continue;
        if (enterChild(level, level.next - 1, std::move(path), entry)) return true;
    }
}

// Enters the level's child folder, listed ahead or now; true when it gave a failure instead.
bool CollectionWalk::enterChild(Level& level, std::size_t index, std::string path, WalkEntry& entry) {
    level.nextAhead = std::max(level.nextAhead, index + 1);
    const auto asked = level.ahead.find(index);
    if (asked == level.ahead.end()) {
        const int flags = kFolderFlags | (options_.followLinks ? 0 : O_NOFOLLOW);
        const bool failed = enterFolder(listFolder(level.folder->fd(), level.children[index].name.c_str(), flags),
                                        std::move(path), entry);
        if (failed) entry.listed = true;
        return failed;
    }
    std::future<FolderListing> listing = std::move(asked->second);
    level.ahead.erase(asked);
    --listedAhead_;
    const bool failed = enterFolder(listing.get(), std::move(path), entry);
    if (failed) entry.listed = true;
    return failed;
}

namespace {

// A folder taken as itself: nothing to examine, unless it cannot be listed.
bool unlistable(const std::string& path, WalkEntry& entry) {
    const int fd = ::open(path.c_str(), kFolderFlags);
    if (fd < 0) {
        entry = systemFailure(path, errno);
        return true;
    }
    ::close(fd);
    return false;
}

}  // namespace

// A named path is followed where it is a symbolic link; it must be a file or a folder.
bool CollectionWalk::startNamedPath(WalkEntry& entry) {
    const bool walked = nextPath_ < options_.firstUnwalked;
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
    if (!walked) return unlistable(path, entry);
    if (!mayEnter(1)) return false;
    return enterFolder(listFolder(AT_FDCWD, path.c_str(), kFolderFlags), path, entry);
}

// Takes the listed folder as the walk's next level; true when it gave a failure instead.
bool CollectionWalk::enterFolder(FolderListing listing, std::string path, WalkEntry& entry) {
    if (listing.error != 0) {
        entry = systemFailure(std::move(path), listing.error);
        return true;
    }
    if (options_.oneFileSystem && !levels_.empty() && listing.device != levels_.front().device) return false;
    // A link followed, or a folder mounted inside itself, may come round.
    for (const Level& level : levels_) {
        if (level.device == listing.device && level.inode == listing.inode) {
            entry = failure(std::move(path), "folder loop");
            return true;
        }
    }
    levels_.push_back(Level{std::move(listing.folder), std::move(path), listing.device, listing.inode,
                            std::move(listing.children), 0, 0, {}});
    if (levels_.size() > kOpenLevels) levels_[levels_.size() - kOpenLevels - 1].folder.reset();
    listAhead();
    return false;
}

// Asks for the folders the walk will enter soonest that are known: the deepest level's next
// child folders first, then those of the levels above.
void CollectionWalk::listAhead() {
    if (lister_ == nullptr) return;
    for (auto level = levels_.rbegin(); level != levels_.rend() && listedAhead_ < kListedAhead; ++level) {
        if (level->folder == nullptr) return;  // and every level above it is closed too
        // The level's child folders hold entries two below it.
        if (!mayEnter(static_cast<std::size_t>(levels_.rend() - level) + 1)) continue;
        for (; level->nextAhead < level->children.size() && listedAhead_ < kListedAhead; ++level->nextAhead) {
            const Child& child = level->children[level->nextAhead];
            if (child.type != DT_DIR) continue;
            level->ahead.emplace(level->nextAhead, lister_->ask(level->folder, child.name));
            ++listedAhead_;
        }
    }
}

// Ends the current level; true when the way back failed and gave a failure instead.
bool CollectionWalk::leaveFolder(WalkEntry& entry) {
    const Level done = std::move(levels_.back());
    levels_.pop_back();
    listedAhead_ -= done.ahead.size();
    if (levels_.empty() || levels_.back().folder != nullptr) {
        listAhead();
        return false;
    }
    Level& parent = levels_.back();
    const int fd = ::openat(done.folder->fd(), "..", kFolderFlags | O_NOFOLLOW);
    struct stat status;
    if (fd >= 0 && ::fstat(fd, &status) == 0 && status.st_dev == parent.device && status.st_ino == parent.inode) {
        parent.folder = std::make_shared<const Folder>(fd);
        listAhead();
        return false;
    }
    // The folder was moved while the walk was below it: its other entries are not reached.
    if (fd >= 0) ::close(fd);
    entry = failure(parent.path, "folder moved during the walk");
    parent.next = parent.children.size();
    return true;
}

}  // namespace modpeek
