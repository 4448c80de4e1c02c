// The first 128 bytes of the examined file as one capture saw them, and the slices that the
// reports lay on them.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace modpeek {

class HeaderRecord {
public:
    static constexpr int kSize = 128;
    // After a file shorter than the record comes Ctrl+Z, the DOS end-of-file character.
    static constexpr std::uint8_t kEndOfFile = 26;

    HeaderRecord() = default;
    // The bytes a file delivered (at most 128): Ctrl+Z follows a short file, zeros the rest, so
    // the same short file always reads alike and no filler can complete a signature.
    HeaderRecord(const std::uint8_t* bytes, std::size_t count);

    // All `width` bytes from `offset`, zero bytes and Ctrl+Z included: no stop, no trimming.
    std::string textAt(int offset, int width) const;
    // The same bytes, as long as the record lives.
    std::string_view viewAt(int offset, int width) const {
        return {reinterpret_cast<const char*>(bytes_.data()) + offset, static_cast<std::size_t>(width)};
    }
    std::uint8_t byteAt(int offset) const { return bytes_[offset]; }
    // A two-byte little-endian field as its whole value, 0 to 65535.
    int wordAt(int offset) const { return bytes_[offset] + 256 * bytes_[offset + 1]; }
    // How many of the bytes came from the file; the rest is the Ctrl+Z and the filler.
    int heldBytes() const { return held_; }

private:
    std::array<std::uint8_t, kSize> bytes_{};
    int held_ = 0;
};

struct Slice {
    int offset;
    int width;
};

// Lays slices of the given widths one after the other from offset 0. A slice that would reach
// past the record's last byte raises AppError 50, and none after it is laid.
std::vector<Slice> laySlices(std::span<const int> widths);

// A slice read as text is all its bytes; read as a number, it is its first byte (so a two-byte
// little-endian field counts by its low byte).
inline std::string textOf(const HeaderRecord& record, const Slice& slice) {
    return record.textAt(slice.offset, slice.width);
}
inline int numberOf(const HeaderRecord& record, const Slice& slice) {
    return record.byteAt(slice.offset);
}

// The same slices, laid when the program is compiled, for a list of widths that the program
// itself fixes: a list that would reach past the record's last byte does not compile.
template <std::size_t N>
constexpr std::array<Slice, N> laidSlices(const std::array<int, N>& widths) {
    std::array<Slice, N> slices{};
    int offset = 0;
    for (std::size_t i = 0; i < N; ++i) {
        if (offset + widths[i] > HeaderRecord::kSize) throw "a slice past the record's end";
        slices[i] = Slice{offset, widths[i]};
        offset += widths[i];
    }
    return slices;
}

// A slice list laid on a capture, its fields named by their places in the list.
class LaidHeader {
public:
    LaidHeader(const HeaderRecord& record, std::span<const Slice> slices) : record_(record), slices_(slices) {}
    std::string text(int field) const { return textOf(record_, slices_[field]); }
    int number(int field) const { return numberOf(record_, slices_[field]); }
    // The field's two bytes as one little-endian value.
    int word(int field) const { return record_.wordAt(slices_[field].offset); }
    // The field's four bytes as one little-endian value.
    std::uint32_t longWord(int field) const {
        const int at = slices_[field].offset;
        return static_cast<std::uint32_t>(record_.wordAt(at)) | static_cast<std::uint32_t>(record_.wordAt(at + 2)) << 16;
    }
    // Whether the file itself held every byte up to the last one of the field.
    bool holdsThrough(int field) const {
        return slices_[field].offset + slices_[field].width <= record_.heldBytes();
    }

private:
    HeaderRecord record_;
    std::span<const Slice> slices_;
};

// Opens the named file read-only, takes its first 128 bytes in one read and closes it again.
// Device names and anything that is not a regular file are refused with AppError 50 before a
// byte is read; the file system's refusals raise AppError with their own numbers.
HeaderRecord captureHeader(const std::string& path);

// The same capture of the entry `name` of the open folder `directory` (AT_FDCWD: the current
// folder). `openFlags` are added to the open's own, such as O_NOFOLLOW for a folder's walk.
HeaderRecord captureHeaderAt(int directory, const char* name, int openFlags = 0);

// A time as the file system keeps it: seconds since 1970 in UTC, and the fraction.
struct FileTime {
    std::int64_t seconds = 0;
    std::int64_t nanoseconds = 0;  // 0 to 999,999,999
};

// What the open of a capture learnt of the file: its length, when its contents last changed, and
// the inode and device that tell it from a file of the same name put there since.
struct FileStatus {
    std::uint64_t size = 0;
    FileTime modified;
    std::uint64_t inode = 0;
    std::uint64_t device = 0;
};

// Opens the entry `name` of the open folder `directory` for reading as captureHeaderAt does, and
// refuses what it refuses with the same errors: the descriptor, which the caller closes, and the
// file's status in `status`.
int openRegularFileAt(int directory, const char* name, int openFlags, FileStatus& status);

// The file's first bytes, in one read, a failure refused as a capture's is.
std::size_t readFileStart(int fd, std::uint8_t* buffer, std::size_t size);

// How the identification and the reports capture the header: captureHeader, or a test's
// stand-in that counts captures or changes the file between them.
using HeaderCapture = std::function<HeaderRecord(const std::string& path)>;

}  // namespace modpeek
