// The first bytes of a file exactly as one read took them, with no filler: every reading of a
// value asks whether the file holds the value to its last byte, and has none where it does not.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace modpeek {

class HeldBytes {
public:
    HeldBytes() = default;
    // `fileSize` is the whole file's length, which may be more than the bytes held.
    HeldBytes(std::span<const std::uint8_t> bytes, std::uint64_t fileSize)
        : bytes_(bytes), fileSize_(fileSize) {}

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

    // Whether the bytes at `offset` are exactly `text`, letter case included.
    bool startsWith(std::uint64_t offset, std::string_view text) const;
    // The raw bytes of a field, when all of them are held.
    std::optional<std::string_view> raw(std::uint64_t offset, std::uint64_t width) const;
    // A name or title of `width` bytes, as text (see decodedText).
    std::optional<std::string> text(std::uint64_t offset, std::uint64_t width) const;

private:
    std::optional<std::uint32_t> unsignedAt(std::uint64_t offset, int width, bool bigEndian) const;

    std::span<const std::uint8_t> bytes_;
    std::uint64_t fileSize_ = 0;
};

// Text as the file stores it, in code page 437, as UTF-8 by the screen's glyphs: up to its first
// zero byte, without the blanks that trackers pad their fields with.
std::string decodedText(std::string_view cp437);

}  // namespace modpeek
