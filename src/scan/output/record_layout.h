// A record for people and spreadsheets: its keys and values held in order, then laid out as a
// row of tab- or comma-separated values, or as a report of labelled lines (text_report.h).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "scan/output/record_writer.h"

namespace modpeek {

// One key of a record: a value, or a list of objects.
struct RecordEntry {
    std::string_view key;
    Value value;
    std::vector<ValueFields> objects;
    bool holdsObjects = false;
};

// The keys and values of one record, as the record's writer handed them on.
class RecordFields final : public RecordWriter {
public:
    RecordFields& add(std::string_view key, const Value& value) override;
    RecordFields& addText(std::string_view key, std::string_view text) override;
    RecordFields& addObjects(std::string_view key, std::span<const ValueFields> objects) override;

    const std::vector<RecordEntry>& entries() const { return entries_; }
    // The entry of a key; none where the record does not have the key.
    const RecordEntry* find(std::string_view key) const;

private:
    std::vector<RecordEntry> entries_;
};

enum class RecordFormat { JsonLines, Text, Tsv, Csv, Html };

// How the scan writes its records.
struct OutputFormat {
    RecordFormat format = RecordFormat::JsonLines;
    // The keys of a table's columns, or of a report's lines, in their order; empty: a table's
    // default columns, and every key of the record in a report.
    std::vector<std::string> fields;
    int width = 80;       // a report's columns
    bool colour = false;  // a report's labels and headings in colour
};

// The columns of a table where none are asked for.
std::vector<std::string> defaultTableFields();

// The keys of a comma-separated list ("path,kind"); none where a key is empty or holds anything
// but lowercase letters, digits and underscores.
std::optional<std::vector<std::string>> fieldList(std::string_view text);

// The table's first line, its keys; nothing for the other formats.
std::string tableHeader(const OutputFormat& format);

// One record as a table's row, ended by a line end: each column's value, empty where the record
// has none or it is null; a list's items joined with "; ", a song as its values joined with a
// blank. A tab-separated row writes a backslash, a tab, a line feed and a carriage return in a
// text as \\, \t, \n and \r; a comma-separated one (RFC 4180) quotes a text that holds a comma,
// a quote or a line end, and ends its rows in CR LF. A text that a spreadsheet would take for a
// formula (its first character "=", "+", "-" or "@") is written after a "'". Any other control,
// and any byte that is not UTF-8, is U+FFFD.
std::string tableRow(const RecordFields& record, const OutputFormat& format);

// Text from a file made safe to show: valid UTF-8, with U+FFFD for every control and for every
// byte that is not UTF-8; a tab is a blank.
std::string shownText(std::string_view text);

}  // namespace modpeek
