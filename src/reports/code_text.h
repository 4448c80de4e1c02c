// Codes with a fixed list of meanings.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace modpeek {

// The text listed for the code, or else the one character whose code is the byte: shown as its
// glyph, or acting as a control, like any other printed byte.
inline std::string codeText(int code, std::span<const std::string_view> meanings) {
    if (code >= 0 && static_cast<std::size_t>(code) < meanings.size()) {
        return std::string(meanings[code]);
    }
    return std::string(1, static_cast<char>(code));
}

}  // namespace modpeek
