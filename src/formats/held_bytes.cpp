/*
 * Reads numbers and text out of a span of bytes and gives no value where the span ends before the
 * value does. The fixed-width integers are built in wideAt, byte by byte; the text readings go
 * through raw, whose view is then decoded to UTF-8 one character at a time. A part takes its
 * source's budget pointer along, so walks through nested parts draw on one count.
 */
#include "formats/held_bytes.h"

#include <algorithm>

#include "text/cp437.h"
#include "text/windows1252.h"

namespace modpeek {

HeldBytes HeldBytes::part(std::uint64_t offset, std::uint64_t width) const {
    if (offset >= size()) return HeldBytes({}, width, budget_);
    // The check above keeps the subtraction from wrapping. With 100 bytes held, a part at 90 of
    // width 50 holds 10 bytes, yet its fileSize() says 50.
    const std::uint64_t count = std::min(width, size() - offset);
    return HeldBytes(bytes_.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(count)), width,
                     budget_);
}

std::optional<std::uint32_t> HeldBytes::byte(std::uint64_t offset) const {
    if (!holds(offset, 1)) return std::nullopt;
    return bytes_[static_cast<std::size_t>(offset)];
}

std::optional<std::uint32_t> HeldBytes::unsignedAt(std::uint64_t offset, int width, bool bigEndian) const {
    const std::optional<std::uint64_t> value = wideAt(offset, width, bigEndian);
    if (!value) return std::nullopt;
    // The cast loses nothing, as the callers ask for four bytes at most.
    return static_cast<std::uint32_t>(*value);
}

std::optional<std::uint64_t> HeldBytes::wideAt(std::uint64_t offset, int width, bool bigEndian) const {
    if (!holds(offset, static_cast<std::uint64_t>(width))) return std::nullopt;
    const auto at = static_cast<std::size_t>(offset);
    std::uint64_t value = 0;
    for (int i = 0; i < width; ++i) {
        // The most significant byte comes first in either order: for the bytes 34 12 read as
        // little-endian, index 1 gives 0x12, then index 0 makes it 0x1234.
        const std::uint64_t b = bytes_[at + static_cast<std::size_t>(bigEndian ? i : width - 1 - i)];
        value = value << 8 | b;
    }
    return value;
}

std::optional<HeldBytes::SevenBitNumber> HeldBytes::sevenBitNumber(std::uint64_t& at, int most) const {
    std::uint64_t value = 0;
    for (int i = 0; i < most; ++i) {
        // The position moves on even when the byte is not held, so after a failure it stands past
        // the missing byte.
        const auto b = byte(at++);
        if (!b) return std::nullopt;
        // The bytes 81 48 give 1, then 1 * 128 + 72 = 200, and the clear top bit of 48 ends the
        // number.
        value = value << 7 | (*b & 0x7F);
        if ((*b & 0x80) == 0) return SevenBitNumber{value, true};
    }
    return SevenBitNumber{value, false};
}

std::optional<std::uint32_t> HeldBytes::synchsafe(std::uint64_t offset) const {
    if (!holds(offset, 4)) return std::nullopt;
    std::uint32_t value = 0;
    for (std::uint64_t i = 0; i < 4; ++i) value = value << 7 | (*byte(offset + i) & 0x7F);
    return value;
}

bool HeldBytes::startsWith(std::uint64_t offset, std::string_view text) const {
    const std::optional<std::string_view> bytes = raw(offset, text.size());
    return bytes && *bytes == text;
}

std::optional<std::string_view> HeldBytes::raw(std::uint64_t offset, std::uint64_t width) const {
    if (!holds(offset, width)) return std::nullopt;
    // The view borrows the held bytes and must not outlive them.
    return std::string_view(reinterpret_cast<const char*>(bytes_.data()) + offset, static_cast<std::size_t>(width));
}

std::optional<std::string> HeldBytes::text(std::uint64_t offset, std::uint64_t width) const {
    const std::optional<std::string_view> bytes = raw(offset, width);
    if (!bytes) return std::nullopt;
    return decodedText(*bytes);
}

namespace {

std::string decoded(std::string_view stored, Charset charset) {
    std::string utf8;
    for (char c : stored) {
        const auto code = static_cast<std::uint8_t>(c);
        if (charset == Charset::Windows1252) {
            appendWindows1252(utf8, code);
        } else {
            appendGlyph(utf8, code);
        }
    }
    return utf8;
}

}  // namespace

std::string decodedText(std::string_view stored, Charset charset) {
    stored = stored.substr(0, stored.find('\0'));
    // For a text of blanks alone the search gives npos, and adding 1 wraps it to 0, which leaves
    // an empty text.
    return decoded(stored.substr(0, stored.find_last_not_of(' ') + 1), charset);
}

std::string decodedName(std::string_view stored, Charset charset) {
    // Zeros become blanks in a copy, so "AB", a zero and "C" decode to "AB C", where decodedText
    // stops at "AB".
    std::string blanked(stored);
    std::replace(blanked.begin(), blanked.end(), '\0', ' ');
    const std::string_view name(blanked);
    return decoded(name.substr(0, name.find_last_not_of(' ') + 1), charset);
}

}  // namespace modpeek
