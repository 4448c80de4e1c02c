// The scan's --hash: each record's xxh128 is what xxhsum -H2 gives for the same bytes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

#include "fixtures.h"
#include "played_modules.h"
#include "scan/examine/record.h"

namespace modpeek {
namespace {

// xxhsum's hash of each file named, by name.
std::map<std::string, std::string> xxhsumOf(const testing::TempDir& dir, const std::string& names) {
    // The names go to the shell unquoted, so blanks between them separate the arguments. Changing
    // into the folder first makes xxhsum print bare names, which then match the paths the scan
    // gives when run there.
    const std::string output =
        testing::commandOutput("cd " + testing::shellQuoted(dir.path()) + " && xxhsum -H2 " + names);
    std::map<std::string, std::string> hashes;
    for (const std::string& line : testing::linesOf(output)) {
        // A line is the hash in hex, two blanks, then the name. The hash holds no blank, so the
        // first pair ends it. A line without a pair is skipped, and callers notice through the
        // map's size or at().
        const std::size_t blank = line.find("  ");
        if (blank != std::string::npos) hashes[line.substr(blank + 2)] = line.substr(0, blank);
    }
    return hashes;
}

std::vector<Record> scanned(const std::vector<std::string>& arguments, const testing::TempDir& dir) {
    const testing::Process run = testing::runExecutable(
        arguments, {.program = testing::scanExecutablePath(), .directory = dir.path(), .timeoutSeconds = 120});
    // A failed run marks the test as failed but does not stop it; what was printed is still
    // parsed, one record a line.
    EXPECT_EQ(run.status, 0) << run.errors;
    std::vector<Record> records;
    for (const std::string& line : testing::linesOf(run.output)) records.push_back(Record::parse(line));
    return records;
}

TEST(ScanHashTest, EachFileHashesAsXxhsumHashesIt) {
    ASSERT_EQ(std::system("command -v xxhsum >/dev/null"), 0) << "xxhsum is needed";
    const testing::TempDir dir;
    dir.write("empty", "");
    dir.write("song.it", testing::impulseTrackerSong("Song", {0}, 1, {}));
    dir.write("short.it", "IMPM");
    // Past the scan's blocks, and not a module the player takes whole.
    std::string large(3 * 1024 * 1024 + 17, '\0');
    // The shift brings higher bits of the product into the byte kept: 0 gives 0, 1 gives 187. A
    // block lost, repeated or out of place would thus change the hash.
    for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>((i * 2654435761u) >> 13);
    dir.write("large.bin", large);
    const std::map<std::string, std::string> expected = xxhsumOf(dir, "empty song.it short.it large.bin");
    // Checked first, since at() below throws for a name that is not in the map.
    ASSERT_EQ(expected.size(), 4u);
    // The hash must cover the whole file even when only headers are asked for.
    for (const std::vector<std::string>& options : {std::vector<std::string>{"--hash"}, {"--hash", "--headers-only"}}) {
        std::vector<std::string> arguments = options;
        arguments.insert(arguments.end(), {"empty", "song.it", "short.it", "large.bin"});
        const std::vector<Record> records = scanned(arguments, dir);
        ASSERT_EQ(records.size(), 4u);
        for (const Record& record : records) {
            const std::string path = record["path"].get<std::string>();
            EXPECT_EQ(record["xxh128"], expected.at(path)) << path;
            // Record keys keep their order, so this fails if the hash lands between these two.
            EXPECT_EQ(std::next(record.find("modified")).key(), "inode") << path;
        }
    }
    // Without the option, no hash is taken.
    for (const Record& record : scanned({"song.it"}, dir)) EXPECT_FALSE(record.contains("xxh128"));
}

TEST(ScanHashTest, AMembersHashIsOfItsOwnBytes) {
    ASSERT_EQ(std::system("command -v xxhsum >/dev/null && command -v zip >/dev/null"), 0) << "xxhsum, zip needed";
    const testing::TempDir dir;
    dir.write("song.it", testing::impulseTrackerSong("Song", {0}, 1, {}));
    ASSERT_EQ(std::system(("cd " + testing::shellQuoted(dir.path()) + " && zip -q -X songs.zip song.it").c_str()), 0);
    const std::map<std::string, std::string> expected = xxhsumOf(dir, "song.it songs.zip");
    // The archive's own record comes first, then its member's.
    const std::vector<Record> records = scanned({"--hash", "-z", "songs.zip"}, dir);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0]["xxh128"], expected.at("songs.zip"));
    EXPECT_EQ(records[1]["member"], "song.it");
    // The loose file is the reference, so the member's hash is of its unpacked bytes, not of those
    // stored in the archive.
    EXPECT_EQ(records[1]["xxh128"], expected.at("song.it"));
}

}  // namespace
}  // namespace modpeek
