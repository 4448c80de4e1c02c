/*
 * Decodes, encodes and checks UTF-8. utf8SequenceAt reads one sequence from the front of a text
 * that must not be empty, and validUtf8 steps through a text by the lengths it returns; length 0
 * marks invalid input.
 */
#include "text/utf8.h"

namespace modpeek {

Utf8Sequence utf8SequenceAt(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char first = byte(0);
    if (first < 0x80) return {1, first, 0};
    std::size_t length = 0;
    char32_t codePoint = 0;
    if (first >= 0xC2 && first <= 0xDF) length = 2, codePoint = first & 0x1F;
    else if (first >= 0xE0 && first <= 0xEF) length = 3, codePoint = first & 0x0F;
    else if (first >= 0xF0 && first <= 0xF4) length = 4, codePoint = first & 0x07;
    // 80 to BF only continue a character, and C0, C1 and F5 to FF begin none, so one byte is given
    // up.
    if (length == 0) return {0, 0, 1};
    // The second byte's range is what rules out overlong forms, surrogates and the code points
    // past U+10FFFF.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    // E0 9F BF would spell U+07FF, which two bytes already hold.
    if (first == 0xE0) low = 0xA0;
    if (first == 0xED) high = 0x9F;
    if (first == 0xF0) low = 0x90;
    if (first == 0xF4) high = 0x8F;
    for (std::size_t i = 1; i < length; ++i) {
        const bool inRange = i < text.size() && byte(i) >= (i == 1 ? low : 0x80) && byte(i) <= (i == 1 ? high : 0xBF);
        // The bytes before the failing one are counted, not that one: E2 82 41 gives 2, and 41 can
        // start afresh.
        if (!inRange) return {0, 0, i};
        // For E2 82 AC the value grows from 2 to 82 to 20AC, in hexadecimal.
        codePoint = codePoint << 6 | (byte(i) & 0x3F);
    }
    return {length, codePoint, 0};
}

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        // U+00E9 becomes C3 A9.
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | c >> 18);
        out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool validUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            ++i;
            continue;
        }
        const Utf8Sequence sequence = utf8SequenceAt(text.substr(i));
        if (sequence.length == 0) return false;
        i += sequence.length;
    }
    return true;
}

}  // namespace modpeek
