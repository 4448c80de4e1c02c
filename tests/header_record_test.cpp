/*
 * Captures the first 128 bytes of real files into a record and checks what it holds, how slices of
 * it read as text or numbers, and which error number a path raises when it can't be captured.
 * Files live in a TempDir made by each test that needs them. A file shorter than the record is
 * followed by one byte 26 and then zeros, so slices that run past its end take in that marker.
 * Refusals go through captureError, which turns the exception into a number to compare.
 */
#include "capture/header_record.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>

#include "fixtures.h"
#include "capture/app_error.h"

namespace modpeek {
namespace {

using testing::TempDir;

// Gives 0 when the capture succeeds, so a path that should have been refused shows up as a wrong
// number. Exceptions other than AppError pass through and fail the test.
int captureError(const std::string& path) {
    try {
        captureHeader(path);
    } catch (const AppError& error) {
        return error.number();
    }
    return 0;
}

// The content is capital letters only, so no byte of it can be mistaken for the 26 or the zeros
// that follow the file.
std::string fileOfSize(std::size_t size) {
    std::string bytes;
    for (std::size_t i = 0; i < size; ++i) bytes += static_cast<char>('A' + i % 26);
    return bytes;
}

class CaptureSizeTest : public ::testing::TestWithParam<std::size_t> {};

TEST_P(CaptureSizeTest, HoldsTheFileThenCtrlZThenZeros) {
    const std::size_t size = GetParam();
    TempDir dir;
    const std::string content = fileOfSize(size);
    const HeaderRecord record = captureHeader(dir.write("file", content));
    for (int offset = 0; offset < HeaderRecord::kSize; ++offset) {
        const std::size_t at = static_cast<std::size_t>(offset);
        // For a file of 3 bytes, offsets 0 to 2 are its letters, offset 3 is 26 and offsets from 4
        // on are 0.
        const int expected = at < size ? static_cast<unsigned char>(content[at]) : at == size ? 26 : 0;
        ASSERT_EQ(record.byteAt(offset), expected) << "offset " << offset;
    }
}

// An empty file puts the marker at offset 0, and 127 bytes leave room for the marker alone. At 128
// and 200 the file fills the record and there is no marker.
INSTANTIATE_TEST_SUITE_P(Sizes, CaptureSizeTest,
                         ::testing::Values(0, 1, 2, 3, 4, 44, 47, 48, 127, 128, 200));

TEST(HeaderRecordTest, TextIsEveryByteOfTheSlice) {
    TempDir dir;
    const HeaderRecord record = captureHeader(dir.write("plm", "PLM"));
    EXPECT_EQ(record.textAt(0, 3), "PLM");
    EXPECT_EQ(record.textAt(0, 4), "PLM\x1A");
    // The length is given because the zeros would otherwise end the expected string after two
    // bytes.
    EXPECT_EQ(record.textAt(2, 4), std::string("M\x1A\0\0", 4));
}

TEST(HeaderRecordTest, NumberOfASliceIsItsFirstByte) {
    const HeaderRecord record(reinterpret_cast<const std::uint8_t*>("\x2C\x01\xFF"), 3);
    EXPECT_EQ(numberOf(record, Slice{0, 2}), 44);  // 300 stored little-endian shows its low byte
    // The byte reads as unsigned: 0xFF is 255, not -1.
    EXPECT_EQ(numberOf(record, Slice{2, 1}), 255);
}

TEST(HeaderRecordTest, SliceListsMayFillTheRecordButNotPassIt) {
    // Slices are laid end to end from offset 0, so widths 100 and 28 end exactly at 128; one more
    // byte of width would start outside the record.
    const int exact[] = {100, 28};
    const std::vector<Slice> slices = laySlices(exact);
    ASSERT_EQ(slices.size(), 2u);
    EXPECT_EQ(slices[1].offset, 100);
    EXPECT_EQ(slices[1].width, 28);
    const int over[] = {100, 28, 1};
    try {
        laySlices(over);
        FAIL() << "a slice past offset 127 was laid";
    } catch (const AppError& error) {
        EXPECT_EQ(error.number(), 50);
    }
}

// The record holds its own copy of the bytes, so rewriting or removing the file leaves it as it
// was, while a second capture of the same path reads the new content.
TEST(HeaderRecordTest, ARecordKeepsItsBytesWhenTheFileChanges) {
    TempDir dir;
    const std::string path = dir.write("song", "IMPM");
    const HeaderRecord before = captureHeader(path);
    dir.write("song", "SCRM and more");
    EXPECT_EQ(before.textAt(0, 4), "IMPM");
    EXPECT_EQ(captureHeader(path).textAt(0, 4), "SCRM");
    ::unlink(path.c_str());
    EXPECT_EQ(before.textAt(0, 5), "IMPM\x1A");
}

TEST(HeaderRecordTest, ReadOnlyFilesAndSymbolicLinksAreCaptured) {
    TempDir dir;
    const std::string path = dir.write("song", "MThd");
    ::chmod(path.c_str(), 0444);
    EXPECT_EQ(captureHeader(path).textAt(0, 4), "MThd");
    const std::string link = dir.path() + "/link";
    ASSERT_EQ(::symlink(path.c_str(), link.c_str()), 0);
    EXPECT_EQ(captureHeader(link).textAt(0, 4), "MThd");
}

// The path is a function because the cases are built before any test has its folder; it is called
// inside the test and may also create what it names.
struct RefusalCase {
    const char* name;
    std::function<std::string(const TempDir&)> path;
    int error;
};

class CaptureRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(CaptureRefusalTest, RaisesItsNumberAtOnce) {
    TempDir dir;
    dir.write("file", "IMPM");
    ::mkdir((dir.path() + "/folder").c_str(), 0755);
    const std::string path = GetParam().path(dir);
    // Opening a FIFO for reading normally waits for a writer, and none comes here, so the refusal
    // must not depend on such an open.
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(captureError(path), GetParam().error) << path;
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
}

std::string makeFifo(const TempDir& dir) {
    const std::string path = dir.path() + "/fifo";
    ::mkfifo(path.c_str(), 0644);
    return path;
}

// A missing last name gives 53, a missing or non-directory folder on the way 76, and a directory
// itself 75. FIFOs, device files and device names give 50. A device name counts in any letter case
// and whatever follows its colon, but without the colon LPT1 is an ordinary file name.
INSTANTIATE_TEST_SUITE_P(
    Names, CaptureRefusalTest,
    ::testing::Values(
        RefusalCase{"MissingFile", [](const TempDir& d) { return d.path() + "/none"; }, 53},
        RefusalCase{"MissingFileHere", [](const TempDir&) { return std::string("no-such-file.it"); }, 53},
        RefusalCase{"MissingDirectory", [](const TempDir& d) { return d.path() + "/none/song.it"; }, 76},
        RefusalCase{"FileUsedAsDirectory", [](const TempDir& d) { return d.path() + "/file/song.it"; }, 76},
        RefusalCase{"Directory", [](const TempDir& d) { return d.path() + "/folder"; }, 75},
        RefusalCase{"Fifo", makeFifo, 50},
        RefusalCase{"DevNull", [](const TempDir&) { return std::string("/dev/null"); }, 50},
        RefusalCase{"DevZero", [](const TempDir&) { return std::string("/dev/zero"); }, 50},
        RefusalCase{"NullDevice", [](const TempDir&) { return std::string("null:song.it"); }, 50},
        RefusalCase{"NulIsAnOrdinaryName", [](const TempDir&) { return std::string("nul:song.it"); }, 53},
        RefusalCase{"NullDeviceAlone", [](const TempDir&) { return std::string("NULL:"); }, 50},
        RefusalCase{"Keyboard", [](const TempDir&) { return std::string("Kybd:"); }, 50},
        RefusalCase{"Screen", [](const TempDir&) { return std::string("scrn:x"); }, 50},
        RefusalCase{"Printer", [](const TempDir&) { return std::string("LPT3:abc"); }, 50},
        RefusalCase{"SerialPort", [](const TempDir&) { return std::string("com2:"); }, 50},
        RefusalCase{"NoColonNoDevice", [](const TempDir& d) { return d.path() + "/LPT1"; }, 53}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace modpeek
