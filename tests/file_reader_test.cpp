// Reads past a file's first bytes: in blocks, each read once, never past the file or the budget,
// and nothing more from a file whose read failed.
#include "formats/file_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <vector>

namespace modpeek {
namespace {

// A file of `size` bytes whose byte at n is n mod 251, read as a file would be, counting reads;
// reads from `failAt` on fail, and reads past `shrunkTo` come back short.
class CountingFile final : public ByteSource {
public:
    explicit CountingFile(std::uint64_t size) : shrunkTo_(size) {}
    std::optional<std::size_t> readAt(std::uint64_t offset, std::uint8_t* into, std::size_t size) override {
        ++reads;
        if (reads > failAfter) return std::nullopt;
        std::size_t count = 0;
        for (; count < size && offset + count < shrunkTo_; ++count) into[count] = byteAt(offset + count);
        return count;
    }
    static std::uint8_t byteAt(std::uint64_t offset) { return static_cast<std::uint8_t>(offset % 251); }

    int reads = 0;
    int failAfter = std::numeric_limits<int>::max();
    void shrinkTo(std::uint64_t size) { shrunkTo_ = size; }

private:
    std::uint64_t shrunkTo_;
};

struct Opened {
    explicit Opened(std::uint64_t size) : file(size) {
        for (std::size_t i = 0; i < first.size(); ++i) first[i] = CountingFile::byteAt(i);
    }
    CountingFile file;
    std::vector<std::uint8_t> first = std::vector<std::uint8_t>(1084);
};

bool holdsTheFilesBytes(const std::optional<HeldBytes>& bytes, std::uint64_t offset, std::uint64_t width) {
    if (!bytes || bytes->size() != width) return false;
    for (std::uint64_t i = 0; i < width; ++i) {
        if (*bytes->byte(i) != CountingFile::byteAt(offset + i)) return false;
    }
    return true;
}

TEST(FileReaderTest, ReadsEachBlockOnceAndJoinsThoseAFieldSpans) {
    Opened opened(10'000'000);
    FileReader reader(HeldBytes(opened.first, 10'000'000), &opened.file);
    EXPECT_TRUE(holdsTheFilesBytes(reader.bytes(1000, 84), 1000, 84));
    EXPECT_EQ(opened.file.reads, 0);  // the first read holds it
    constexpr std::uint64_t kBlock = FileReader::kBlockSize;
    EXPECT_TRUE(holdsTheFilesBytes(reader.bytes(kBlock + 100, 26), kBlock + 100, 26));
    EXPECT_TRUE(holdsTheFilesBytes(reader.bytes(kBlock + 200, 26), kBlock + 200, 26));
    EXPECT_EQ(opened.file.reads, 1);  // both lie in one block
    EXPECT_TRUE(holdsTheFilesBytes(reader.bytes(3 * kBlock - 10, 30), 3 * kBlock - 10, 30));
    EXPECT_EQ(opened.file.reads, 3);  // the two blocks it spans
    EXPECT_TRUE(holdsTheFilesBytes(reader.bytes(3 * kBlock - 20, 40), 3 * kBlock - 20, 40));
    EXPECT_EQ(reader.reads(), 3);
    // The last block ends with the file.
    EXPECT_TRUE(holdsTheFilesBytes(reader.bytes(10'000'000 - 4, 4), 10'000'000 - 4, 4));
}

TEST(FileReaderTest, NothingPastTheFileAndNoReadForIt) {
    Opened opened(100'000);
    FileReader reader(HeldBytes(opened.first, 100'000), &opened.file);
    const std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
    for (const auto& [offset, width] : {std::pair<std::uint64_t, std::uint64_t>{100'000, 1}, {99'999, 2},
                                        {most, 2}, {2, most}, {most, most}, {0xFFFFFFFF, 26}}) {
        EXPECT_FALSE(reader.bytes(offset, width)) << offset << " " << width;
    }
    EXPECT_EQ(opened.file.reads, 0);
    EXPECT_TRUE(reader.bytes(99'999, 1));
}

TEST(FileReaderTest, TheBudgetEndsTheReadsNotTheRecord) {
    Opened opened(1ull << 40);
    FileReader reader(HeldBytes(opened.first, 1ull << 40), &opened.file);
    // Whichever runs out first, the count of reads or the bytes.
    const auto blocks = static_cast<int>(
        std::min<std::uint64_t>(FileReader::kMostReads, FileReader::kMostBytes / FileReader::kBlockSize));
    for (int block = 1; block <= blocks + 10; ++block) {
        const bool read = reader.bytes(static_cast<std::uint64_t>(block) * FileReader::kBlockSize, 4).has_value();
        EXPECT_EQ(read, block <= blocks) << block;
    }
    EXPECT_EQ(opened.file.reads, blocks);
    EXPECT_FALSE(reader.bytes(1'000'000'000, FileReader::kMostBytes + 1));
    // What was read stays readable.
    EXPECT_TRUE(holdsTheFilesBytes(reader.bytes(FileReader::kBlockSize, 4), FileReader::kBlockSize, 4));
}

TEST(FileReaderTest, AFailedOrShortReadEndsTheReadsOfThatFile) {
    Opened failing(1'000'000);
    failing.file.failAfter = 1;
    FileReader reader(HeldBytes(failing.first, 1'000'000), &failing.file);
    EXPECT_TRUE(reader.bytes(100'000, 4));
    EXPECT_FALSE(reader.bytes(200'000, 4));
    EXPECT_FALSE(reader.bytes(300'000, 4));
    EXPECT_EQ(failing.file.reads, 2);
    EXPECT_TRUE(reader.bytes(100'000, 4));  // its block was read before

    constexpr std::uint64_t kBlock = FileReader::kBlockSize;
    Opened shrunk(10 * kBlock);
    shrunk.file.shrinkTo(5 * kBlock + 100);
    FileReader cut(HeldBytes(shrunk.first, 10 * kBlock), &shrunk.file);
    EXPECT_FALSE(cut.bytes(5 * kBlock + 50, 4));  // its block comes back short of the length the file had
    EXPECT_FALSE(cut.bytes(kBlock, 4));

    // With nothing to read past the first read, only that is held.
    FileReader alone(HeldBytes(shrunk.first, 1'000'000), nullptr);
    EXPECT_TRUE(alone.bytes(1000, 84));
    EXPECT_FALSE(alone.bytes(1000, 85));
}

// A file held in memory is read without copies, but as the same blocks, counted and bounded
// alike: a value must not depend on whether the file was read whole for another reader first.
TEST(FileReaderTest, AFileInMemoryIsReadAsTheSameBlocksWithinTheSameBudget) {
    constexpr std::uint64_t kBlock = FileReader::kBlockSize;
    constexpr std::uint64_t kSize = 300 * kBlock + 7;
    std::vector<std::uint8_t> whole(kSize);
    for (std::size_t i = 0; i < whole.size(); ++i) whole[i] = CountingFile::byteAt(i);
    MemoryFile memory(whole);
    // Where each reader switches from the file to its copy in memory: never, at once, half way.
    for (const std::size_t switchAt : {std::size_t{1000}, std::size_t{0}, std::size_t{3}}) {
        Opened opened(kSize);
        FileReader fromFile(HeldBytes(opened.first, kSize), &opened.file);
        FileReader mixed(HeldBytes(opened.first, kSize), &opened.file);
        const std::pair<std::uint64_t, std::uint64_t> reads[] = {
            {kBlock + 5, 4}, {3 * kBlock - 10, 30}, {5 * kBlock - 1, 2 * kBlock + 2}, {kBlock, kBlock},
            {kSize - 3, 3},  {kSize - 3, 4},        {7 * kBlock, FileReader::kMostBytes + 1}};
        for (std::size_t i = 0; i < std::size(reads); ++i) {
            if (i == switchAt) mixed.readRestFrom(&memory);
            const auto [offset, width] = reads[i];
            const std::optional<HeldBytes> expected = fromFile.bytes(offset, width);
            EXPECT_EQ(holdsTheFilesBytes(mixed.bytes(offset, width), offset, width), expected.has_value())
                << switchAt << ": " << offset << " " << width;
            if (expected) {
                EXPECT_TRUE(holdsTheFilesBytes(expected, offset, width));
            }
            EXPECT_EQ(mixed.reads(), fromFile.reads()) << switchAt << ": " << offset;
        }
        // The count of reads ends both alike.
        for (std::uint64_t block = 10; block < 10 + FileReader::kMostReads; ++block) {
            EXPECT_EQ(mixed.bytes(block * kBlock, 1).has_value(), fromFile.bytes(block * kBlock, 1).has_value())
                << switchAt << ": block " << block;
        }
        EXPECT_EQ(mixed.reads(), FileReader::kMostReads);
    }
}

}  // namespace
}  // namespace modpeek
