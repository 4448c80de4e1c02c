// The collection's walk: byte order, depth first, links and special files passed over inside a
// folder, named paths followed, and trees that would crash or loop a careless walk.
#include "scan/walk/walk.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>

#include "fixtures.h"
#include "scan/run/scan.h"

namespace modpeek {
namespace {

using testing::TempDir;

// Each entry as "path" or "path: failure".
std::vector<std::string> walkedWith(const std::vector<std::string>& paths, WalkOptions options) {
    CollectionWalk walk(paths, options);
    std::vector<std::string> seen;
    for (WalkEntry entry; walk.next(entry);) {
        seen.push_back(entry.failure.empty() ? entry.path : entry.path + ": " + entry.failure);
    }
    return seen;
}

// The walk alone, and with folders listed ahead on threads: the same entries in the same order.
std::vector<std::string> walked(const std::vector<std::string>& paths, WalkOptions options = {}) {
    std::vector<std::string> seen = walkedWith(paths, options);
    options.listers = 4;
    EXPECT_EQ(walkedWith(paths, options), seen);
    return seen;
}

void makeFolder(const std::string& path) { ASSERT_EQ(::mkdir(path.c_str(), 0755), 0) << path; }

TEST(ScanWalkTest, ByteOrderDepthFirstPathsInTheOrderGiven) {
    TempDir dir;
    const std::string& root = dir.path();
    for (const char* folder : {"/tree", "/tree/a", "/tree/a/deeper", "/tree/B", "/other"}) makeFolder(root + folder);
    for (const char* file : {"/tree/b", "/tree/a/z", "/tree/a/deeper/x", "/tree/a0", "/tree/\xC3\xA9", "/tree/B/y",
                             "/tree/_", "/other/o", "/single"}) {
        dir.write(file + 1, "x");
    }
    EXPECT_EQ(walked({root + "/tree/", root + "/single", root + "/other"}),
              (std::vector<std::string>{
                  root + "/tree/B/y", root + "/tree/_", root + "/tree/a/deeper/x", root + "/tree/a/z",
                  root + "/tree/a0", root + "/tree/b", root + "/tree/\xC3\xA9", root + "/single", root + "/other/o"}));
}

TEST(ScanWalkTest, LinksPipesAndSocketsInsideAFolderAreNeverOpened) {
    TempDir dir;
    const std::string tree = dir.path() + "/tree";
    makeFolder(tree);
    dir.write("tree/song.it", "IMPM");
    ASSERT_EQ(::mkfifo((tree + "/fifo").c_str(), 0644), 0);
    ASSERT_EQ(::symlink("song.it", (tree + "/link").c_str()), 0);
    ASSERT_EQ(::symlink(".", (tree + "/loop").c_str()), 0);
    ASSERT_EQ(::symlink("..", (tree + "/up").c_str()), 0);
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = tree + "/socket";
    if (socketPath.size() < sizeof address.sun_path) {
        socketPath.copy(address.sun_path, socketPath.size());
        ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    }
    // A FIFO opened for reading would hold the walk: it must end, and at once.
    EXPECT_EQ(walked({tree}), std::vector<std::string>{tree + "/song.it"});
    ::close(sock);
}

TEST(ScanWalkTest, NamedPathsAreFollowedAndMustBeFilesOrFolders) {
    TempDir dir;
    makeFolder(dir.path() + "/tree");
    dir.write("tree/song.it", "IMPM");
    ASSERT_EQ(::symlink("tree", (dir.path() + "/to-tree").c_str()), 0);
    ASSERT_EQ(::symlink("tree/song.it", (dir.path() + "/to-song").c_str()), 0);
    ASSERT_EQ(::symlink("self", (dir.path() + "/self").c_str()), 0);
    ASSERT_EQ(::mkfifo((dir.path() + "/fifo").c_str(), 0644), 0);
    const std::string& d = dir.path();
    EXPECT_EQ(walked({d + "/to-tree", d + "/to-song", d + "/missing", d + "/fifo", d + "/self", "/dev/null"}),
              (std::vector<std::string>{d + "/to-tree/song.it", d + "/to-song",
                                        d + "/missing: No such file or directory", d + "/fifo: not a regular file",
                                        d + "/self: Too many levels of symbolic links",
                                        "/dev/null: not a regular file"}));
}

// Followed, a link to a file is a file, a link to a folder a folder, a link to nothing is
// passed over, and a link back up is a loop told once.
TEST(ScanWalkTest, LinksInsideAFolderAreFollowedWhenAsked) {
    TempDir dir;
    const std::string tree = dir.path() + "/tree";
    makeFolder(tree);
    makeFolder(dir.path() + "/elsewhere");
    dir.write("elsewhere/far.it", "IMPM");
    dir.write("tree/song.it", "IMPM");
    ASSERT_EQ(::symlink("song.it", (tree + "/link.it").c_str()), 0);
    ASSERT_EQ(::symlink("../elsewhere", (tree + "/linked").c_str()), 0);
    ASSERT_EQ(::symlink("nowhere", (tree + "/dangling").c_str()), 0);
    ASSERT_EQ(::symlink(".", (tree + "/loop").c_str()), 0);
    EXPECT_EQ(walked({tree}), std::vector<std::string>{tree + "/song.it"});
    EXPECT_EQ(walked({tree}, {.followLinks = true}),
              (std::vector<std::string>{tree + "/link.it", tree + "/linked/far.it", tree + "/loop: folder loop",
                                        tree + "/song.it"}));
}

TEST(ScanWalkTest, TheDepthLimitCountsLevelsBelowEachNamedPath) {
    TempDir dir;
    for (const char* folder : {"/t", "/t/a", "/t/a/b"}) makeFolder(dir.path() + folder);
    for (const char* file : {"t/1", "t/a/2", "t/a/b/3", "single"}) dir.write(file, "x");
    const std::string t = dir.path() + "/t";
    const std::string single = dir.path() + "/single";
    const std::vector<std::vector<std::string>> byDepth = {
        {single},
        {t + "/1", single},
        {t + "/1", t + "/a/2", single},
        {t + "/1", t + "/a/2", t + "/a/b/3", single},
    };
    for (int depth = 0; depth < 4; ++depth) {
        EXPECT_EQ(walked({t, single}, {.maxDepth = depth}), byDepth[static_cast<std::size_t>(depth)]) << depth;
    }
    EXPECT_EQ(walked({t, single}), byDepth[3]);
}

// Two thousand levels: a path far past PATH_MAX, which only opens relative to its folder, and
// more levels than an ordinary user may hold descriptors. A file on the way back up shows the
// walk finding its way out again.
TEST(ScanWalkTest, ADeepTreeIsWalkedToTheBottomAndBack) {
    TempDir dir;
    dir.write("top.it", "IMPM");
    int fd = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
    const std::string level = "level-of-a-deep-tree";
    for (int depth = 0; depth < 2000; ++depth) {
        ASSERT_EQ(::mkdirat(fd, level.c_str(), 0755), 0);
        const int next = ::openat(fd, level.c_str(), O_RDONLY | O_DIRECTORY);
        ::close(fd);
        fd = next;
    }
    const int file = ::openat(fd, "bottom.it", O_WRONLY | O_CREAT, 0644);
    ASSERT_EQ(::write(file, "IMPM", 4), 4);
    ::close(file);
    ::close(fd);

    // Fewer descriptors than levels, as an ordinary user has by default, until the test ends
    // however it ends.
    struct DescriptorLimit {
        rlimit usual{};
        DescriptorLimit() {
            ::getrlimit(RLIMIT_NOFILE, &usual);
            const rlimit fewer{std::min<rlim_t>(usual.rlim_cur, 1024), usual.rlim_max};
            ::setrlimit(RLIMIT_NOFILE, &fewer);
        }
        ~DescriptorLimit() { ::setrlimit(RLIMIT_NOFILE, &usual); }
    } limit;
    for (int listers : {0, 4}) {
        SCOPED_TRACE(listers);
        CollectionWalk walk({dir.path()}, {.listers = listers});
        WalkEntry entry;
        ASSERT_TRUE(walk.next(entry));
        EXPECT_EQ(entry.failure, "");
        EXPECT_EQ(entry.path.size(), dir.path().size() + 2000 * (level.size() + 1) + std::string("/bottom.it").size());
        EXPECT_EQ(examineEntry(entry).format, "Impulse Tracker 0");
        ASSERT_TRUE(walk.next(entry));
        EXPECT_EQ(entry.path, dir.path() + "/top.it");
        EXPECT_FALSE(walk.next(entry));
    }
}

// Many folders, wide and deep, listed ahead and left early: the same entries as the walk
// alone, and not a descriptor left open once the walk is gone.
TEST(ScanWalkTest, FoldersListedAheadWalkAlikeAndCloseWhenTheWalkEnds) {
    TempDir dir;
    std::vector<std::string> expected;
    for (int top = 0; top < 6; ++top) {
        const std::string a = "/d" + std::to_string(top);
        makeFolder(dir.path() + a);
        for (int inner = 0; inner < 5; ++inner) {
            const std::string b = a + "/e" + std::to_string(inner);
            makeFolder(dir.path() + b);
            dir.write(b.substr(1) + "/a.it", "IMPM");
            expected.push_back(dir.path() + b + "/a.it");
            for (int deep = 0; deep < 3; ++deep) {
                const std::string c = b + "/f" + std::to_string(deep);
                makeFolder(dir.path() + c);
                for (int file = 0; file < 2; ++file) {
                    dir.write(c.substr(1) + "/" + std::to_string(file), "x");
                    expected.push_back(dir.path() + c + "/" + std::to_string(file));
                }
            }
        }
        dir.write(a.substr(1) + "/z", "x");
        expected.push_back(dir.path() + a + "/z");
    }
    EXPECT_EQ(walked({dir.path()}), expected);

    const auto openDescriptors = [] {
        return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator());
    };
    const auto before = openDescriptors();
    {
        CollectionWalk walk({dir.path()}, {.listers = 4});
        WalkEntry entry;
        for (int i = 0; i < 5; ++i) ASSERT_TRUE(walk.next(entry));
    }
    EXPECT_EQ(openDescriptors(), before);
}

// Deeper than the walk keeps folders open, so that its way back up to `outer` goes through
// "..": moved away meanwhile, `mid`'s ".." is no longer `outer`, and the walk says so instead
// of walking a folder it never read.
TEST(ScanWalkTest, AFolderMovedDuringTheWalkIsToldAndNotGuessed) {
    for (int listers : {0, 4}) {
        SCOPED_TRACE(listers);
        TempDir dir;
        const std::string outer = dir.path() + "/outer";
        std::string deepest = outer + "/mid";
        makeFolder(outer);
        makeFolder(deepest);
        dir.write("outer/mid/zz.it", "IMPM");
        dir.write("outer/zz.it", "IMPM");
        for (int depth = 0; depth < 70; ++depth) makeFolder(deepest += "/d");
        dir.write(deepest.substr(dir.path().size() + 1) + "/bottom.it", "IMPM");

        CollectionWalk walk({outer}, {.listers = listers});
        WalkEntry entry;
        ASSERT_TRUE(walk.next(entry));
        ASSERT_EQ(entry.path, deepest + "/bottom.it");
        ASSERT_EQ(::rename((outer + "/mid").c_str(), (dir.path() + "/moved").c_str()), 0);
        std::vector<std::string> seen;
        while (walk.next(entry)) seen.push_back(entry.failure.empty() ? entry.path : entry.path + ": " + entry.failure);
        // The moved folder's own entries are still its own; the folder it left is not read on.
        EXPECT_EQ(seen, (std::vector<std::string>{outer + "/mid/zz.it", outer + ": folder moved during the walk"}));
    }
}

// A folder "tree" holding song.it and an empty folder where a mount may go; its path.
std::string treeWithASong(const TempDir& dir, const std::string& mountPoint) {
    const std::string tree = dir.path() + "/tree";
    makeFolder(tree);
    makeFolder(tree + "/" + mountPoint);
    dir.write("tree/song.it", "IMPM");
    return tree;
}

// A folder mounted inside itself comes round however links are treated. The mount is made in a
// namespace of the test's own, where the system lets an ordinary user or root make one.
TEST(ScanWalkTest, AFolderMountedInsideItselfIsALoopAndTheWalkEnds) {
    TempDir dir;
    const std::string tree = treeWithASong(dir, "inside");
    const std::string script = "mount --bind " + testing::shellQuoted(tree) + " " +
                               testing::shellQuoted(tree + "/inside") + " || exit 99; exec " +
                               testing::shellCommand(testing::scanExecutablePath()) + " " + testing::shellQuoted(tree);
    const testing::Process scan = testing::inMountNamespace(script);
    if (testing::noMountNamespace(scan)) GTEST_SKIP() << "no mount namespace here: " << scan.errors;
    EXPECT_EQ(scan.status, 1) << scan.errors;
    const std::vector<std::string> lines = testing::linesOf(scan.output);
    ASSERT_EQ(lines.size(), 2u) << scan.output;
    nlohmann::ordered_json loop = nlohmann::ordered_json::parse(lines[0]);
    EXPECT_EQ(loop.value("made_by", "").rfind("modpeek-scan ", 0), 0u) << lines[0];
    loop.erase("made_by");
    EXPECT_EQ(loop.dump(), "{\"path\":\"" + tree + "/inside\",\"error\":\"folder loop\",\"modified\":null}");
    const nlohmann::json song = nlohmann::json::parse(lines[1]);
    EXPECT_EQ(song["path"], tree + "/song.it");
    EXPECT_EQ(song["kind"], "impulse-tracker-module");
}

// Another file system mounted inside the tree, in a namespace of the test's own: walked into,
// unless the scan is to stay on the named path's.
TEST(ScanWalkTest, OneFileSystemPassesOverWhatIsMountedInside) {
    TempDir dir;
    const std::string tree = treeWithASong(dir, "other");
    const std::string scanner = testing::shellCommand(testing::scanExecutablePath());
    const std::string script = "mount -t tmpfs none " + testing::shellQuoted(tree + "/other") +
                               " || exit 99; echo IMPM > " + testing::shellQuoted(tree + "/other/in.it") + " && " +
                               scanner + " -x " + testing::shellQuoted(tree) + " && echo --- && " + scanner + " " +
                               testing::shellQuoted(tree);
    const testing::Process scan = testing::inMountNamespace(script);
    if (testing::noMountNamespace(scan)) GTEST_SKIP() << "no mount namespace here: " << scan.errors;
    ASSERT_EQ(scan.status, 0) << scan.errors;
    std::vector<std::string> paths;
    for (const std::string& line : testing::linesOf(scan.output)) {
        paths.push_back(line == "---" ? line : line.substr(9, line.find("\",") - 9));
    }
    EXPECT_EQ(paths, (std::vector<std::string>{tree + "/song.it", "---", tree + "/other/in.it", tree + "/song.it"}));
}

}  // namespace
}  // namespace modpeek
