// Files that a 32-bit build without 64-bit offsets and times cannot even look at: one of more
// than 4 GiB, and one last changed after January 2038. Both programs see them as they see the
// same header in a small file of today.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "fixtures.h"
#include "scan/examine/record.h"

namespace modpeek {
namespace {

using testing::headerBytes;
using testing::runExecutable;
using testing::TempDir;

struct LargeCase {
    const char* name;
    std::int64_t size;      // the file's length, past its header a hole
    std::int64_t modified;  // seconds since 1970
};

void PrintTo(const LargeCase& c, std::ostream* out) { *out << c.name; }

class LargeFileTest : public ::testing::TestWithParam<LargeCase> {};

constexpr std::int64_t kGiB = std::int64_t{1} << 30;
constexpr std::int64_t k2040 = 2208988800;  // 2040-01-01 00:00:00 UTC
constexpr std::int64_t k2020 = 1577836800;

std::string header() {
    return headerBytes(192, {{0, "IMPM"}, {4, "Far and late"}, {32, std::string("\x0B\x00\x02\x00\x03\x00\x04\x00\x14\x02\x00\x02", 12)}});
}

struct MadeFile {
    std::string path;        // empty where it could not be made
    std::string skipReason;  // why not, where the file system cannot hold it
};

// The header, then a hole up to `size`.
MadeFile makeFile(const std::string& folder, const LargeCase& c) {
    const std::string path = folder + "/song.it";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const std::string bytes = header();
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
        ADD_FAILURE() << path << ": " << std::strerror(errno);
        return {};
    }
    if (::ftruncate(fd, static_cast<off_t>(c.size)) != 0) {
        const int error = errno;
        ::close(fd);
        return {{}, std::string("this file system holds no sparse file of that size: ") + std::strerror(error)};
    }
    ::close(fd);
    const timespec times[2] = {{static_cast<time_t>(c.modified), 0}, {static_cast<time_t>(c.modified), 0}};
    if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) {
        ADD_FAILURE() << path << ": " << std::strerror(errno);
        return {};
    }
    return {path, {}};
}

TEST_P(LargeFileTest, BothProgramsSeeItAsASmallFileOfToday) {
    const TempDir far;
    const TempDir near;
    const MadeFile made = makeFile(far.path(), GetParam());
    if (!made.skipReason.empty()) GTEST_SKIP() << made.skipReason;
    const std::string& path = made.path;
    ASSERT_FALSE(path.empty());
    ASSERT_FALSE(makeFile(near.path(), {"today", 192, k2020}).path.empty());
    struct stat status;
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    ASSERT_EQ(status.st_size, GetParam().size);
    ASSERT_EQ(status.st_mtime, GetParam().modified);

    const auto shown = runExecutable({"song.it"}, {.directory = far.path()});
    const auto expected = runExecutable({"song.it"}, {.directory = near.path()});
    EXPECT_EQ(shown.status, expected.status);
    EXPECT_EQ(shown.errors, "");
    EXPECT_EQ(shown.output, expected.output);
    EXPECT_NE(shown.output.find("Far and late"), std::string::npos);

    const auto scan = [](const std::string& folder) {
        return runExecutable({"song.it"}, {.program = testing::scanExecutablePath(), .directory = folder});
    };
    const auto record = scan(far.path());
    EXPECT_EQ(record.status, 0) << record.errors;
    EXPECT_EQ(record.output.rfind(R"({"path":"song.it","format":"Impulse Tracker 2",)", 0), 0u) << record.output;
    // Its length is its own, and where the small file ends, its offset tables go on in zeros.
    Record farRecord = Record::parse(record.output);
    Record small = Record::parse(scan(near.path()).output);
    EXPECT_EQ(farRecord["size"], GetParam().size);
    EXPECT_EQ(farRecord["modified"], GetParam().modified == k2040 ? "2040-01-01T00:00:00Z" : "2020-01-01T00:00:00Z");
    EXPECT_EQ(small["modified"], "2020-01-01T00:00:00Z");
    for (const char* key : {"size", "modified", "inode", "instrument_names", "sample_names", "expected_size", "truncated"}) {
        farRecord.erase(key);
        small.erase(key);
    }
    EXPECT_EQ(farRecord, small);
}

INSTANTIATE_TEST_SUITE_P(Files, LargeFileTest,
                         ::testing::Values(LargeCase{"FiveGiB", 5 * kGiB, k2020}, LargeCase{"Dated2040", 192, k2040},
                                           LargeCase{"FiveGiBDated2040", 5 * kGiB, k2040}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace modpeek
