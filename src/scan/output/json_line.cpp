/*
 * Builds JSON text by appending to one string, so members stand in the order of the calls. A line
 * starts as an open brace, each add call appends a key and its value, and finish closes the
 * object. Texts pass through an escaping routine that decodes UTF-8 as it walks. A separate pass
 * gives JSON dumped elsewhere the same escapes for DEL and the C1 controls.
 */
#include "scan/output/json_line.h"

#include <charconv>

#include <nlohmann/json.hpp>

#include "text/utf8.h"

namespace modpeek {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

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
    // The start of the bytes passed over but not yet copied, so that a plain run goes out in one
    // append. For ab"c the quote at 2 copies ab and moves this to 3; the append after the loop
    // brings c.
    std::size_t plainFrom = 0;
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != '"' && c != '\\' && c < 0x7F) {
            ++i;
            continue;
        }
        out.append(text, plainFrom, i - plainFrom);
        if (c < 0x80) {
            appendEscaped(out, c);
            ++i;
        } else {
            const Utf8Sequence sequence = utf8SequenceAt(text.substr(i));
            if (sequence.length > 0 && sequence.codePoint < 0xA0) {
                // A C1 control, which a terminal showing the line would obey, is escaped.
                appendEscaped(out, static_cast<unsigned char>(sequence.codePoint));
                i += sequence.length;
            } else if (sequence.length > 0) {
                out.append(text, i, sequence.length);
                i += sequence.length;
            } else {
                // One replacement stands for the whole rejected stretch, whose length must be
                // above zero or the loop would not advance.
                out += kReplacement;
                i += sequence.rejected;
            }
        }
        plainFrom = i;
    }
    out.append(text, plainFrom);
    out += '"';
}

std::string withControlsEscaped(std::string_view json) {
    std::string out;
    out.reserve(json.size());
    for (std::size_t i = 0; i < json.size(); ++i) {
        const unsigned char next = i + 1 < json.size() ? static_cast<unsigned char>(json[i + 1]) : 0u;
        if (json[i] == '\xC2' && next >= 0x80 && next < 0xA0) {
            appendEscaped(out, next);
            ++i;
        } else if (json[i] == '\x7F') {
            appendEscaped(out, 0x7F);
        } else {
            out += json[i];
        }
    }
    return out;
}

void JsonLine::startValue(std::string_view key) {
    // The opening brace alone has size 1, so a longer line already holds a member. The key goes in
    // unescaped and must need no escape.
    if (line_.size() > 1) line_ += ',';
    line_ += '"';
    line_ += key;
    line_ += "\":";
}

void JsonLine::appendValue(const Value& value) {
    if (const auto* number = std::get_if<std::int64_t>(&value)) {
        // The longest number, -9223372036854775808, takes 20 characters, so the conversion cannot
        // run out of room.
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
    } else if (const auto* list = std::get_if<ValueList>(&value)) {
        line_ += '[';
        for (std::size_t i = 0; i < list->size(); ++i) {
            if (i > 0) line_ += ',';
            appendValue((*list)[i]);
        }
        line_ += ']';
    } else {
        line_ += "null";
    }
}

JsonLine& JsonLine::add(std::string_view key, const Value& value) {
    startValue(key);
    appendValue(value);
    return *this;
}

JsonLine& JsonLine::addObjects(std::string_view key, std::span<const ValueFields> objects) {
    startValue(key);
    line_ += '[';
    for (std::size_t i = 0; i < objects.size(); ++i) {
        if (i > 0) line_ += ',';
        line_ += '{';
        for (std::size_t field = 0; field < objects[i].size(); ++field) {
            if (field > 0) line_ += ',';
            appendJsonString(line_, objects[i][field].first);
            line_ += ':';
            appendValue(objects[i][field].second);
        }
        line_ += '}';
    }
    line_ += ']';
    return *this;
}

JsonLine& JsonLine::addText(std::string_view key, std::string_view text) {
    startValue(key);
    appendJsonString(line_, text);
    return *this;
}

// Moves the string out, so the object is spent afterwards.
std::string JsonLine::finish() && {
    line_ += "}\n";
    return std::move(line_);
}

}  // namespace modpeek
