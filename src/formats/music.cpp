/*
 * Gives bounded reads of a module held in memory and passes chosen ranges on to a sink in call
 * order. Reads, parts and adds draw on one shared count, and added ranges on a byte allowance too.
 */
#include "formats/music.h"

#include <array>

namespace modpeek {

bool MusicBytes::read() const {
    if (readsLeft_ == 0) return false;
    --readsLeft_;
    return true;
}

std::optional<std::uint32_t> MusicBytes::u8(std::uint64_t at) const {
    return read() ? held().byte(at) : std::nullopt;
}

std::optional<std::uint32_t> MusicBytes::le16(std::uint64_t at) const {
    return read() ? held().le16(at) : std::nullopt;
}

std::optional<std::uint32_t> MusicBytes::le32(std::uint64_t at) const {
    return read() ? held().le32(at) : std::nullopt;
}

std::optional<std::uint32_t> MusicBytes::be16(std::uint64_t at) const {
    return read() ? held().be16(at) : std::nullopt;
}


std::optional<HeldBytes> MusicBytes::part(std::uint64_t at, std::uint64_t length) const {
    if (!held().holds(at, length) || !read()) return std::nullopt;
    return held().part(at, length);
}

bool MusicBytes::add(std::uint64_t at, std::uint64_t length) {
    // The count is charged last, so a range refused for its bounds or size spends nothing.
    if (!held().holds(at, length) || length > bytesLeft_ || !read()) return false;
    bytesLeft_ -= length;
    sink_.add(file_.subspan(static_cast<std::size_t>(at), static_cast<std::size_t>(length)));
    return true;
}

void MusicBytes::addNumber(std::uint64_t value) {
    std::array<std::uint8_t, 8> bytes{};
    // Lowest byte first and eight bytes wide whatever the value, so 1 is added as 01 and seven
    // zeros.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
    sink_.add(bytes);
}

}  // namespace modpeek
