/*
 * Keeps one constant table of the output formats and answers lookups from it by format, by name,
 * or as a list of names for a message. The searches are linear, and the views handed out stay
 * valid because the table is static.
 */
#include "scan/output/record_formats.h"

#include "scan/output/page.h"
#include "scan/output/text_report.h"

namespace modpeek {
namespace {

// A function a row does not name stays null, so callers must test it before a call. The first row
// is also what a lookup by format falls back on.
constexpr RecordFormatRow kRecordFormats[] = {
    {.name = "jsonl", .format = RecordFormat::JsonLines},
    {.name = "text", .format = RecordFormat::Text, .row = textReport},
    {.name = "tsv", .format = RecordFormat::Tsv, .row = tableRow, .header = tableHeader, .table = true},
    {.name = "csv", .format = RecordFormat::Csv, .row = tableRow, .header = tableHeader, .table = true},
    {.name = "html", .format = RecordFormat::Html, .header = pageStart, .footer = pageEnd, .fromJson = pageRecord},
};

}  // namespace

std::span<const RecordFormatRow> recordFormats() { return kRecordFormats; }

const RecordFormatRow& recordFormatRow(RecordFormat format) {
    for (const RecordFormatRow& row : kRecordFormats) {
        if (row.format == format) return row;
    }
    return kRecordFormats[0];
}

std::optional<RecordFormat> recordFormatNamed(std::string_view name) {
    for (const RecordFormatRow& row : kRecordFormats) {
        if (row.name == name) return row.format;
    }
    return std::nullopt;
}

std::string recordFormatNames() {
    std::string names;
    const std::size_t count = std::size(kRecordFormats);
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) names += i + 1 == count ? " or " : ", ";
        names += kRecordFormats[i].name;
    }
    return names;
}

}  // namespace modpeek
