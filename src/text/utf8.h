// The one reading of UTF-8 that every text of the programs goes through.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace modpeek {

struct Utf8Sequence {
    // The bytes of the valid sequence at the start, or 0 where none starts there.
    std::size_t length;
    char32_t codePoint;
    // Where a sequence is invalid: how many of its bytes a reader skips before it starts afresh,
    // the lead and the continuations that could still have completed it.
    std::size_t rejected;
};

// The sequence at the start of a text that is not empty. Overlong forms, surrogates and code
// points past U+10FFFF are invalid; a sequence is cut at its first byte that cannot continue it.
Utf8Sequence utf8SequenceAt(std::string_view text);

// Appends the code point, one of U+0000 to U+10FFFF, as UTF-8.
void appendUtf8(std::string& out, char32_t codePoint);

// Whether the code point is one of Unicode's bidirectional controls (the marks and the
// embeddings, overrides and isolates): a terminal obeys them, so that a name holding one can show
// as another name ("song", U+202E, "txt.it" shows as "songti.txt").
constexpr bool isBidiControl(char32_t c) {
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// Whether the whole text is valid UTF-8.
bool validUtf8(std::string_view text);

}  // namespace modpeek
