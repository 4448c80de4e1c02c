// The first bytes of a file exactly as one read took them, with no filler: every reading of a
// value asks whether the file holds the value to its last byte, and has none where it does not.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "formats/work_budget.h"

namespace modpeek {

class HeldBytes {
public:
    HeldBytes() = default;
    // `fileSize` is the whole file's length, which may be more than the bytes held; `budget`,
    // where given, is the work budget of the file they come from, which every part shares.
    HeldBytes(std::span<const std::uint8_t> bytes, std::uint64_t fileSize, WorkBudget* budget = nullptr)
        : bytes_(bytes), fileSize_(fileSize), budget_(budget) {}

    std::uint64_t size() const { return bytes_.size(); }
    std::uint64_t fileSize() const { return fileSize_; }

    // Whether all `width` bytes from `offset` are held; no sum of the two can overflow.
    bool holds(std::uint64_t offset, std::uint64_t width) const {
        return offset <= size() && width <= size() - offset;
    }

    // The bytes from `offset`, at most `width` of them: a chunk's data, say, cut where the read
    // ended, whose whole length is `width`. Past the end it is empty.
    HeldBytes part(std::uint64_t offset, std::uint64_t width) const;

    std::optional<std::uint32_t> byte(std::uint64_t offset) const;
    std::optional<std::uint32_t> le16(std::uint64_t offset) const { return unsignedAt(offset, 2, false); }
    std::optional<std::uint32_t> be16(std::uint64_t offset) const { return unsignedAt(offset, 2, true); }
    std::optional<std::uint32_t> le24(std::uint64_t offset) const { return unsignedAt(offset, 3, false); }
    std::optional<std::uint32_t> be24(std::uint64_t offset) const { return unsignedAt(offset, 3, true); }
    std::optional<std::uint32_t> le32(std::uint64_t offset) const { return unsignedAt(offset, 4, false); }
    std::optional<std::uint32_t> be32(std::uint64_t offset) const { return unsignedAt(offset, 4, true); }
    std::optional<std::uint64_t> le64(std::uint64_t offset) const { return wideAt(offset, 8, false); }
    std::optional<std::uint64_t> be64(std::uint64_t offset) const { return wideAt(offset, 8, true); }
    // FLAC's sample count: the low 36 bits of five big-endian bytes.
    std::optional<std::uint64_t> be40(std::uint64_t offset) const { return wideAt(offset, 5, true); }

    // A number of seven bits a byte, the top bit of each saying another follows (MIDI's delta
    // times, MPEG-4's descriptor sizes), of at most `most` bytes from `at`, which moves past them:
    // its value, and whether its last byte said it ended. None where the bytes end first.
    struct SevenBitNumber {
        std::uint64_t value;
        bool ended;
    };
    std::optional<SevenBitNumber> sevenBitNumber(std::uint64_t& at, int most) const;
    // ID3's synchsafe 28-bit number: four bytes of seven bits each, their top bits not counted.
    std::optional<std::uint32_t> synchsafe(std::uint64_t offset) const;

    // Whether the bytes at `offset` are exactly `text`, letter case included.
    bool startsWith(std::uint64_t offset, std::string_view text) const;
    // The raw bytes of a field, when all of them are held.
    std::optional<std::string_view> raw(std::uint64_t offset, std::uint64_t width) const;
    // A name or title of `width` bytes, as text (see decodedText).
    std::optional<std::string> text(std::uint64_t offset, std::uint64_t width) const;

    // A step of a walk through these bytes, taken from the file's work budget; false once it is
    // spent. Bytes of no file's budget (a test's, the viewer's 128) are bounded by their size.
    bool step(std::uint64_t count = 1) const { return budget_ == nullptr || budget_->step(count); }
    // The same bytes, their walks counted against `budget`.
    HeldBytes withBudget(WorkBudget* budget) const {
        HeldBytes counted = *this;
        counted.budget_ = budget;
        return counted;
    }

private:
    std::optional<std::uint32_t> unsignedAt(std::uint64_t offset, int width, bool bigEndian) const;
    std::optional<std::uint64_t> wideAt(std::uint64_t offset, int width, bool bigEndian) const;

    std::span<const std::uint8_t> bytes_;
    std::uint64_t fileSize_ = 0;
    WorkBudget* budget_ = nullptr;
};

// The code page a file's texts are in: code page 437 of DOS, whose glyphs the screen draws, or
// Windows-1252 for what the trackers of Windows saved.
enum class Charset { Cp437, Windows1252 };

// Text as the file stores it, as UTF-8: up to its first zero byte, without the blanks that
// trackers pad their fields with.
std::string decodedText(std::string_view stored, Charset charset = Charset::Cp437);

// A fixed-width name as a tracker draws it: a zero inside it is a blank, so that a text line
// typed into the names after an empty one is kept; trailing blanks and zeros are dropped.
std::string decodedName(std::string_view stored, Charset charset = Charset::Cp437);

}  // namespace modpeek
