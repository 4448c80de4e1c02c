/*
 * Holds a record's entries in the order they are added and lays them out as one row of a table.
 * For each column the row finds the entry by key, flattens its value to plain text, and then
 * escapes that text for tabs or commas. Both escapes, and the text shown to people, share one walk
 * over the UTF-8 that replaces controls and invalid bytes; each caller passes a function for the
 * characters it treats differently.
 */
#include "scan/output/record_layout.h"

#include <nlohmann/json.hpp>

#include "text/utf8.h"

namespace modpeek {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Bidirectional controls count as well, as they can reorder the text shown around them.
bool isControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0) || isBidiControl(c); }

// The text with each control that `escape` does not write its own way, and each byte that is not
// UTF-8, as U+FFFD.
template <typename Escape>
void appendSafe(std::string& out, std::string_view text, Escape escape) {
    for (std::size_t i = 0; i < text.size();) {
        const Utf8Sequence sequence = utf8SequenceAt(text.substr(i));
        if (sequence.length == 0) {
            out += kReplacement;
            i += sequence.rejected;
            continue;
        }
        // The caller's function goes first and returns true once it has written the character;
        // asked after the control test, it would find its tabs and line ends already replaced.
        if (!escape(out, sequence.codePoint)) {
            if (isControl(sequence.codePoint)) {
                out += kReplacement;
            } else {
                out.append(text, i, sequence.length);
            }
        }
        i += sequence.length;
    }
}

bool mayBeTakenForFormula(std::string_view text) {
    return !text.empty() && (text[0] == '=' || text[0] == '+' || text[0] == '-' || text[0] == '@');
}

// Declared ahead because lists and values call each other. A list inside a list is flattened with
// the same separator, so its bounds do not show.
std::string plainValue(const Value& value);

std::string joined(const ValueList& list) {
    std::string text;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (i > 0) text += "; ";
        text += plainValue(list[i]);
    }
    return text;
}

// A value as a table's cell holds it before the format's escapes: numbers as the records write
// them, texts as they are.
std::string plainValue(const Value& value) {
    if (const auto* number = std::get_if<std::int64_t>(&value)) return std::to_string(*number);
    if (const auto* real = std::get_if<double>(&value)) return nlohmann::json(*real).dump();
    if (const auto* flag = std::get_if<bool>(&value)) return *flag ? "true" : "false";
    if (const auto* text = std::get_if<std::string>(&value)) return *text;
    if (const auto* list = std::get_if<ValueList>(&value)) return joined(*list);
    return {};
}

std::string plainObjects(const std::vector<ValueFields>& objects) {
    std::string text;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        if (i > 0) text += "; ";
        std::string object;
        for (const auto& field : objects[i]) {
            const std::string shown = plainValue(field.second);
            // Null and empty values leave no extra blank, but an object with nothing to show still
            // gets its "; ", so the later ones keep their place.
            if (shown.empty()) continue;
            if (!object.empty()) object += ' ';
            object += shown;
        }
        text += object;
    }
    return text;
}

void appendTabCell(std::string& row, std::string_view text) {
    appendSafe(row, text, [](std::string& out, char32_t c) {
        switch (c) {
            // The backslash is doubled so that a text's own backslash and t cannot be read back as
            // a tab.
            case '\\': out += "\\\\"; return true;
            case '\t': out += "\\t"; return true;
            case '\n': out += "\\n"; return true;
            case '\r': out += "\\r"; return true;
            default: return false;
        }
    });
}

void appendCommaCell(std::string& row, std::string_view text) {
    std::string cell;
    // The guard goes into the cell before the quoting is decided, so it ends up inside the quotes:
    // =A1,B1 becomes "'=A1,B1".
    if (mayBeTakenForFormula(text)) cell += '\'';
    appendSafe(cell, text, [](std::string& out, char32_t c) {
        if (c != '\n' && c != '\r' && c != '\t') return false;
        out += static_cast<char>(c);
        return true;
    });
    // Looks at the finished cell, where line ends are kept raw and so call for quotes; a tab alone
    // does not.
    if (cell.find_first_of(",\"\r\n") == std::string::npos) {
        row += cell;
        return;
    }
    row += '"';
    for (const char c : cell) {
        // A quote inside a quoted cell is doubled: 7" disk becomes "7"" disk".
        if (c == '"') row += '"';
        row += c;
    }
    row += '"';
}

// The columns a table lays out: those asked for, else the default ones.
std::vector<std::string> tableFields(const OutputFormat& format) {
    return format.fields.empty() ? defaultTableFields() : format.fields;
}

}  // namespace

RecordFields& RecordFields::add(std::string_view key, const Value& value) {
    // The value is copied but the key is only a view, so its characters must outlive this object.
    // A repeated key is not merged.
    entries_.push_back({key, value, {}, false});
    return *this;
}

RecordFields& RecordFields::addText(std::string_view key, std::string_view text) {
    entries_.push_back({key, Value(std::string(text)), {}, false});
    return *this;
}

RecordFields& RecordFields::addObjects(std::string_view key, std::span<const ValueFields> objects) {
    // The objects are copied out of the span, though their keys remain views. The flag tells even
    // an empty list of objects from a null value.
    entries_.push_back({key, Value{}, std::vector<ValueFields>(objects.begin(), objects.end()), true});
    return *this;
}

// The first entry wins where a key was added twice. The pointer is good only until the next add,
// which may move the entries.
const RecordEntry* RecordFields::find(std::string_view key) const {
    for (const RecordEntry& entry : entries_) {
        if (entry.key == key) return &entry;
    }
    return nullptr;
}

std::vector<std::string> defaultTableFields() { return {"path", "kind", "duration_seconds", "channels", "title"}; }

std::optional<std::vector<std::string>> fieldList(std::string_view text) {
    std::vector<std::string> keys;
    for (std::size_t start = 0;;) {
        // The end of the text closes the last key as a comma would. For "path," the second pass
        // starts at 5, the text's size, finds an empty key and refuses the whole list.
        const std::size_t end = std::min(text.find(',', start), text.size());
        const std::string_view key = text.substr(start, end - start);
        if (key.empty() || key.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_") != std::string_view::npos) {
            return std::nullopt;
        }
        keys.emplace_back(key);
        if (end == text.size()) return keys;
        start = end + 1;
    }
}

std::string tableHeader(const OutputFormat& format) {
    if (format.format != RecordFormat::Tsv && format.format != RecordFormat::Csv) return {};
    const std::vector<std::string> keys = tableFields(format);
    const bool tabs = format.format == RecordFormat::Tsv;
    std::string line;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (i > 0) line += tabs ? '\t' : ',';
        // Keys are written without escapes, so they must hold no separator, quote or line end.
        line += keys[i];
    }
    // Both end their lines as the tools of this system read them; RFC 4180's quoting stays.
    line += '\n';
    return line;
}

std::string tableRow(const RecordFields& record, const OutputFormat& format) {
    const std::vector<std::string> keys = tableFields(format);
    const bool tabs = format.format == RecordFormat::Tsv;
    std::string row;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (i > 0) row += tabs ? '\t' : ',';
        const RecordEntry* entry = record.find(keys[i]);
        // The separator is already written, so a missing key leaves an empty cell and later
        // columns stay in line: path,,title.
        if (entry == nullptr) continue;
        const std::string cell = entry->holdsObjects ? plainObjects(entry->objects) : plainValue(entry->value);
        // A number is never a formula: only texts of the file are guarded.
        const bool text = entry->holdsObjects || std::holds_alternative<std::string>(entry->value) ||
                          std::holds_alternative<ValueList>(entry->value);
        if (tabs) {
            appendTabCell(row, cell);
        } else if (text) {
            // Lists count as text even when they hold numbers: -1 and 2 join as "-1; 2", which
            // gets the guard, while a lone -1 does not.
            appendCommaCell(row, cell);
        } else {
            row += cell;
        }
    }
    row += '\n';
    return row;
}

// Only the tab is spared, so a line feed turns into U+FFFD; a text of several lines has to be
// split before it comes here.
std::string shownText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    appendSafe(out, text, [](std::string& shown, char32_t c) {
        if (c != '\t') return false;
        shown += ' ';
        return true;
    });
    return out;
}

}  // namespace modpeek
