/*
 * Turns bytes into base64 text, three at a time, through a 24-bit group cut into four 6-bit digits
 * from the top.
 */
#include "text/base64.h"

#include <cstdint>

namespace modpeek {

// Written here: neither the standard library nor nlohmann::json has base64.
std::string base64(std::string_view bytes) {
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        std::uint32_t group = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
        if (i + 1 < bytes.size()) group |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
        if (i + 2 < bytes.size()) group |= static_cast<unsigned char>(bytes[i + 2]);
        for (std::size_t digit = 0; digit < 4; ++digit) {
            // A group of n bytes gives n + 1 digits, then padding: for a single byte, digits 0 and
            // 1 pass the test, 2 and 3 become '='.
            text += i + digit <= bytes.size() ? kDigits[(group >> (18 - 6 * digit)) & 0x3F] : '=';
        }
    }
    return text;
}

}  // namespace modpeek
