// The walk of a collection: the named paths in the order given, each folder's entries in the
// byte order of their names, depth first, so that the same tree always walks alike.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace modpeek {

// An open folder, closed when the last entry that needs it is done.
class Folder {
public:
    explicit Folder(int fd) : fd_(fd) {}
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    ~Folder();
    int fd() const { return fd_; }

private:
    int fd_;
};

// One thing the walk reached: a regular file to examine, or a failure to record.
struct WalkEntry {
    std::string path;                      // the named path joined to entry names by "/"
    std::shared_ptr<const Folder> folder;  // the file's folder; null for a named path
    std::string name;                      // the file within `folder`, or the named path
    std::string failure;                   // why the path could not be examined; else empty
    bool follow = false;                   // `name` may be a symbolic link to follow
    int systemError = 0;                   // the system's number for the failure, where it gave one
    bool listed = false;                   // a folder's listing named it: it is not a named path
};

struct WalkOptions {
    bool followLinks = false;     // symbolic links inside folders are followed, as named ones are
    bool oneFileSystem = false;   // folders on another file system than their named path's are passed over
    int maxDepth = -1;            // the deepest level walked: 0 the named paths, 1 their entries; -1 no limit
    int listers = 0;              // threads that list folders ahead of the walk
    // The named paths from this one on are taken as they are: a folder among them is not
    // walked, and gives nothing but a failure where it cannot be listed.
    std::size_t firstUnwalked = static_cast<std::size_t>(-1);
};

class FolderLister;
struct FolderListing;

class CollectionWalk {
public:
    // With `listers`, that many threads at most open and list the folders the walk will reach
    // next, ahead of it, so that on slow storage the walk does not wait on one listing at a
    // time; the order is the same.
    explicit CollectionWalk(std::vector<std::string> paths, WalkOptions options = {});
    ~CollectionWalk();
    CollectionWalk(const CollectionWalk&) = delete;
    CollectionWalk& operator=(const CollectionWalk&) = delete;

    // The next entry in walk order; false once the walk is over.
    bool next(WalkEntry& entry);

private:
    struct Level;
    bool startNamedPath(WalkEntry& entry);
    bool enterChild(Level& level, std::size_t index, std::string path, WalkEntry& entry);
    bool enterFolder(FolderListing listing, std::string path, WalkEntry& entry);
    bool leaveFolder(WalkEntry& entry);
    void listAhead();

    bool mayEnter(std::size_t depth) const;

    std::vector<std::string> paths_;
    WalkOptions options_;
    std::size_t nextPath_ = 0;
    std::vector<Level> levels_;  // the folders from a named one down to the current one
    std::unique_ptr<FolderLister> lister_;
    std::size_t listedAhead_ = 0;  // listings asked for and not yet entered
};

}  // namespace modpeek
