// The formats that records are written in, a row each.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "scan/output/record_layout.h"

namespace modpeek {

struct RecordFormatRow {
    std::string_view name;  // on the command line
    RecordFormat format;
    // A record's text from its fields; none for JSON Lines, which its writer writes as it goes.
    std::string (*row)(const RecordFields& record, const OutputFormat& output) = nullptr;
    // The lines before the first record, and after the last; none where there are none.
    std::string (*header)(const OutputFormat& output) = nullptr;
    std::string (*footer)(const OutputFormat& output) = nullptr;
    // A record from its JSON line, for a format that holds JSON Lines in its own way: the one
    // the writer writes, or one copied from an earlier catalogue.
    std::string (*fromJson)(std::string_view line) = nullptr;
    // Columns of chosen keys: a record's failure is told on standard error too, as no column
    // holds it, and with -z the member is a column.
    bool table = false;
};

// Every format, in the order the help and the messages name them.
std::span<const RecordFormatRow> recordFormats();

const RecordFormatRow& recordFormatRow(RecordFormat format);

// A format's name on the command line; none for a name of no format.
std::optional<RecordFormat> recordFormatNamed(std::string_view name);

// The names as a message lists them: "jsonl, text, tsv, csv or html".
std::string recordFormatNames();

}  // namespace modpeek
