// Neither program writes: under strace, every open of the examined file is read-only, no file
// is made, changed, moved or removed, and the file's bytes and times stay as they were.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "fixtures.h"

namespace modpeek {
namespace {

using testing::headerBytes;
using testing::runExecutable;
using testing::TempDir;

std::string contentsOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

struct Times {
    timespec accessed, modified, changed;
};

Times timesOf(const std::string& path) {
    struct stat status {};
    ::stat(path.c_str(), &status);
    return Times{status.st_atim, status.st_mtim, status.st_ctim};
}

bool operator==(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

struct Examined {
    const char* kind;
    std::string bytes;
};

void PrintTo(const Examined& e, std::ostream* out) { *out << e.kind; }

class NoWriteTest : public ::testing::TestWithParam<Examined> {};

void expectNoWrite(const std::string& program, const std::string& bytes) {
    TempDir dir;
    const std::string path = dir.write("examined", bytes);
    // Old times, as an archive's files have: reading them must not bring the access time up.
    const timespec old[2] = {{978307200, 0}, {978307200, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), old, 0), 0);
    const Times before = timesOf(path);
    const std::string log = dir.path() + "/strace.log";

    const auto run = runExecutable(
        {"examined"},
        {.program = program,
         .directory = dir.path(),
         // A sanitizer build's leak check cannot work under ptrace.
         .environment = {"ASAN_OPTIONS=detect_leaks=0"},
         // -y names each descriptor's file, so that a write is told by where it goes.
         .prefix = {"strace", "-f", "-qq", "-y", "-o", log, "-e",
                    "trace=%file,write,pwrite64,writev,pwritev,truncate,ftruncate,fchmod,fchown,fsync"}});
    EXPECT_EQ(run.status, 0) << program << ": " << run.errors;

    std::ifstream trace(log);
    const std::regex openOfFile(R"(open(at|at2)?\(.*"examined")");
    const std::regex changing(R"(\b(creat|truncate|ftruncate|rename\w*|unlink\w*|mkdir\w*|rmdir|link\w*|symlink\w*|chmod|fchmod\w*|chown|fchown\w*|lchown|utime\w*|mknod\w*)\()");
    // A write into a file or a device names a path; standard output here is a pipe, and so is
    // the sanitizers' own, through which they probe memory.
    const std::regex writeToAPath(R"(\bp?writev?\w*\(\d+</)");
    int opens = 0;
    const std::regex anOpen(R"(\bopen(at|at2)?\()");
    for (std::string line; std::getline(trace, line);) {
        if (std::regex_search(line, openOfFile)) {
            ++opens;
            EXPECT_NE(line.find("O_RDONLY"), std::string::npos) << program << ": " << line;
        }
        // No file opened for writing, the examined one or any other.
        if (std::regex_search(line, anOpen)) {
            for (const char* flag : {"O_WRONLY", "O_RDWR", "O_CREAT", "O_TRUNC", "O_APPEND"}) {
                EXPECT_EQ(line.find(flag), std::string::npos) << program << ": " << line;
            }
        }
        // A memory file (the page the scan shares with its workers) is memory, no file of the machine.
        if (line.find("</memfd:") != std::string::npos) continue;
        EXPECT_FALSE(std::regex_search(line, changing)) << program << ": " << line;
        EXPECT_FALSE(std::regex_search(line, writeToAPath)) << program << " writes a file: " << line;
    }
    EXPECT_GE(opens, 1) << program;
    // Times first: reading the bytes here would bring the access time up itself.
    const Times after = timesOf(path);
    EXPECT_TRUE(after.accessed == before.accessed);
    EXPECT_TRUE(after.modified == before.modified);
    EXPECT_TRUE(after.changed == before.changed);
    EXPECT_EQ(contentsOf(path), bytes);
}

// Both programs: the viewer, and the scan with its workers, on the same file.
TEST_P(NoWriteTest, OpensReadOnlyAndChangesNothing) {
    ASSERT_EQ(std::system("command -v strace >/dev/null"), 0) << "strace is needed for this test";
    expectNoWrite("", GetParam().bytes);
    expectNoWrite(testing::scanExecutablePath(), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(Kinds, NoWriteTest,
                         ::testing::Values(Examined{"Module", headerBytes(192, {{0, "IMPM"}, {4, "Song"}})},
                                           Examined{"Sample", headerBytes(80, {{0, "IMPS"}})},
                                           Examined{"Instrument", headerBytes(554, {{0, "IMPI"}})},
                                           Examined{"FastTracker", "Extended Module: x"},
                                           Examined{"Unknown", "hello"}),
                         [](const auto& info) { return std::string(info.param.kind); });

}  // namespace
}  // namespace modpeek
