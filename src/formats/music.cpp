#include "formats/music.h"

#include <array>

namespace modpeek {

std::optional<std::uint32_t> MusicBytes::u8(std::uint64_t at) const {
    if (readsLeft_ == 0) return std::nullopt;
    --readsLeft_;
    if (at >= file_.size()) return std::nullopt;
    return file_[static_cast<std::size_t>(at)];
}

std::optional<std::uint32_t> MusicBytes::le16(std::uint64_t at) const {
    if (readsLeft_ == 0) return std::nullopt;
    --readsLeft_;
    if (at >= file_.size() || file_.size() - at < 2) return std::nullopt;
    const auto i = static_cast<std::size_t>(at);
    return file_[i] | std::uint32_t{file_[i + 1]} << 8;
}

std::optional<std::uint32_t> MusicBytes::be16(std::uint64_t at) const {
    if (readsLeft_ == 0) return std::nullopt;
    --readsLeft_;
    if (at >= file_.size() || file_.size() - at < 2) return std::nullopt;
    const auto i = static_cast<std::size_t>(at);
    return std::uint32_t{file_[i]} << 8 | file_[i + 1];
}

std::optional<std::uint32_t> MusicBytes::le32(std::uint64_t at) const {
    if (readsLeft_ == 0) return std::nullopt;
    --readsLeft_;
    if (at >= file_.size() || file_.size() - at < 4) return std::nullopt;
    const auto i = static_cast<std::size_t>(at);
    return file_[i] | std::uint32_t{file_[i + 1]} << 8 | std::uint32_t{file_[i + 2]} << 16 |
           std::uint32_t{file_[i + 3]} << 24;
}

std::optional<HeldBytes> MusicBytes::part(std::uint64_t at, std::uint64_t length) const {
    if (readsLeft_ == 0 || at > file_.size() || file_.size() - at < length) return std::nullopt;
    --readsLeft_;
    return HeldBytes(file_.subspan(static_cast<std::size_t>(at), static_cast<std::size_t>(length)), length);
}

bool MusicBytes::add(std::uint64_t at, std::uint64_t length) {
    if (at > file_.size() || file_.size() - at < length || readsLeft_ == 0 || length > bytesLeft_) return false;
    --readsLeft_;
    bytesLeft_ -= length;
    sink_.add(file_.subspan(static_cast<std::size_t>(at), static_cast<std::size_t>(length)));
    return true;
}

void MusicBytes::addNumber(std::uint64_t value) {
    std::array<std::uint8_t, 8> bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
    sink_.add(bytes);
}

}  // namespace modpeek
