/*
 * Builds one JSON object as a single line of text, appended key by key to one string. Each add
 * call writes the comma and key, then the value, so keys stand in call order and a repeated key is
 * written twice. Strings pass through an escaper that copies plain runs whole and checks the rest
 * byte by byte. Finishing closes the object and gives the string away, so it comes last.
 */
#include "scan/json_line.h"

#include <charconv>

#include <nlohmann/json.hpp>

namespace modpeek {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// The length of the valid UTF-8 sequence at the start of `text`, or 0. Overlong forms,
// surrogates and code points past U+10FFFF are invalid; a sequence is cut at its first byte
// that cannot continue it, and that byte starts afresh.
std::size_t sequenceLength(std::string_view text, std::size_t& rejectedAfter) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char first = byte(0);
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (first >= 0xC2 && first <= 0xDF) length = 2;
    else if (first >= 0xE0 && first <= 0xEF) length = 3;
    else if (first >= 0xF0 && first <= 0xF4) length = 4;
    // The second byte's narrower range rejects what the lead byte alone cannot: E0 and F0 overlong
    // forms, ED surrogates, F4 code points past U+10FFFF.
    if (first == 0xE0) low = 0xA0;
    if (first == 0xED) high = 0x9F;
    if (first == 0xF0) low = 0x90;
    if (first == 0xF4) high = 0x8F;
    rejectedAfter = 1;
    if (length == 0) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const bool inRange = i < text.size() && byte(i) >= (i == 1 ? low : 0x80) && byte(i) <= (i == 1 ? high : 0xBF);
        if (!inRange) {
            // The bytes before `i` fit, so one replacement covers them: E2 82 41 gives 2, and 41
            // is then read as "A".
            rejectedAfter = i;
            return 0;
        }
    }
    return length;
}

void appendEscaped(std::string& out, unsigned char c) {
    switch (c) {
        case '"': out += "\\\""; return;
        case '\\': out += "\\\\"; return;
        case '\b': out += "\\b"; return;
        case '\f': out += "\\f"; return;
        case '\n': out += "\\n"; return;
        case '\r': out += "\\r"; return;
        case '\t': out += "\\t"; return;
        default: {
            constexpr char kHex[] = "0123456789abcdef";
            out += "\\u00";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
}

}  // namespace

void appendJsonString(std::string& out, std::string_view text) {
    out += '"';
    std::size_t plainFrom = 0;
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != '"' && c != '\\' && c < 0x80) {
            ++i;
            continue;
        }
        // Flushes the plain run before this byte; `plainFrom` must then move past whatever is
        // written in its place, or bytes would appear twice.
        out.append(text, plainFrom, i - plainFrom);
        if (c < 0x80) {
            appendEscaped(out, c);
            ++i;
        } else {
            std::size_t rejectedAfter = 0;
            const std::size_t length = sequenceLength(text.substr(i), rejectedAfter);
            if (length > 0) {
                out.append(text, i, length);
                i += length;
            } else {
                out += kReplacement;
                i += rejectedAfter;
            }
        }
        plainFrom = i;
    }
    out.append(text, plainFrom);
    out += '"';
}

void JsonLine::startValue(std::string_view key) {
    // A length of 1 is the opening brace alone, so the first key gets no comma. Keys are written
    // unescaped and must need no escaping.
    if (line_.size() > 1) line_ += ',';
    line_ += '"';
    line_ += key;
    line_ += "\":";
}

void JsonLine::appendValue(const Value& value) {
    if (const auto* number = std::get_if<std::int64_t>(&value)) {
        // The longest value, -9223372036854775808, takes 20 characters; to_chars writes no
        // terminator, hence the end pointer.
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, *number).ptr;
        line_.append(digits, end);
    } else if (const auto* text = std::get_if<std::string>(&value)) {
        appendJsonString(line_, *text);
    } else if (const auto* flag = std::get_if<bool>(&value)) {
        line_ += *flag ? "true" : "false";
    } else if (const auto* real = std::get_if<double>(&value)) {
        // Rare enough to leave to the library, whose shortest form ("2.0", "1e+20") it is.
        line_ += nlohmann::json(*real).dump();
    } else {
        line_ += "null";
    }
}

JsonLine& JsonLine::add(std::string_view key, const Value& value) {
    startValue(key);
    appendValue(value);
    return *this;
}

JsonLine& JsonLine::addText(std::string_view key, std::string_view text) {
    startValue(key);
    appendJsonString(line_, text);
    return *this;
}

JsonLine& JsonLine::addArray(std::string_view key, std::span<const Value> values) {
    startValue(key);
    line_ += '[';
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) line_ += ',';
        appendValue(values[i]);
    }
    line_ += ']';
    return *this;
}

std::string JsonLine::finish() && {
    // Line feeds inside strings are escaped, so this one alone ends the record.
    line_ += "}\n";
    return std::move(line_);
}

}  // namespace modpeek
