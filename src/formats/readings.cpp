/*
 * Helpers shared by the format readers: they walk lists of fixed-size entries, turn stored text
 * into lines and read parts of a file while tracking the length it needs.
 */
#include "formats/readings.h"

#include <algorithm>

namespace modpeek::readings {

// The stride must be above zero, or the walk would not advance. A last entry cut short is left
// out.
ValueList namesInList(const HeldBytes& list, std::uint64_t stride, std::uint64_t nameAt, std::uint64_t width) {
    ValueList names;
    for (std::uint64_t at = 0; list.holds(at, stride); at += stride) names.push_back(valueOf(list.text(at + nameAt, width)));
    return names;
}

std::uint64_t sumOfLengths(const HeldBytes& list, std::uint64_t stride, std::uint64_t at) {
    std::uint64_t sum = 0;
    // The four bytes at `at` must lie within the stride, as only the entry itself is checked.
    for (std::uint64_t entry = 0; list.holds(entry, stride); entry += stride) sum += *list.le32(entry + at);
    return sum;
}

std::string fixedWidthLines(std::string_view stored, std::uint64_t width) {
    std::string text;
    for (std::uint64_t at = 0; at < stored.size(); at += width) {
        if (at > 0) text += '\n';
        text += decodedText(stored.substr(static_cast<std::size_t>(at), static_cast<std::size_t>(width)));
    }
    return text;
}

std::string textLines(std::string_view stored, Charset charset) {
    std::string_view rest = stored.substr(0, stored.find('\0'));
    std::string text;
    for (bool first = true;; first = false) {
        // Without a line break the search gives npos, which min turns into the rest's length,
        // ending the loop after this line.
        const std::size_t end = std::min(rest.find_first_of("\r\n"), rest.size());
        if (!first) text += '\n';
        text += decodedText(rest.substr(0, end), charset);
        if (end == rest.size()) break;
        const bool pair = rest[end] == '\r' && end + 1 < rest.size() && rest[end + 1] == '\n';
        rest.remove_prefix(end + (pair ? 2 : 1));
    }
    return text;
}

std::optional<HeldBytes> walkedPart(FileReader& reader, std::uint64_t offset, std::uint64_t width,
                                    std::optional<LeastLength>& least) {
    const std::uint64_t size = reader.fileSize();
    if (!reader.step()) {
        least.reset();
        return std::nullopt;
    }
    // Subtracting from the size avoids the overflow that offset + width could cause; the needed
    // length is capped at UINT64_MAX for the same reason.
    if (offset > size || width > size - offset) {
        least = LeastLength{offset > UINT64_MAX - width ? UINT64_MAX : offset + width, false};
        return std::nullopt;
    }
    std::optional<HeldBytes> part = reader.bytes(offset, width);
    if (!part) least.reset();
    return part;
}

}  // namespace modpeek::readings
