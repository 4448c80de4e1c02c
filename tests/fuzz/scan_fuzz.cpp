// Drives the collection's record writer with a path and header bytes of the fuzzer's choosing.
// Input: one byte n, then n bytes of path, then the file's first bytes. Every record must be one
// line of valid JSON, in valid UTF-8, with no control character but its line feed; what a
// person sees of the path on a terminal is as safe, and so are the record's text report, at a
// width of the input's choosing and in colour, and its tables' rows. (The player's and the
// archive reader's readings, in the workers, are worker_fuzz's.)
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <span>
#include <string>

#include "scan/examine/record.h"
#include "scan/output/json_line.h"
#include "scan/output/page.h"
#include "scan/output/record_layout.h"
#include "scan/output/text_report.h"
#include "scan/run/progress.h"
#include "scan/run/scan.h"
#include "scan/update/catalogue.h"
#include "terminal_safety.h"
#include "text/output.h"

namespace {

void check(bool ok, const char* what, const std::string& line) {
    if (ok) return;
    std::fprintf(stderr, "unsafe record (%s): %s\n", what, line.c_str());
    std::abort();
}

void checkLine(const std::string& line) {
    check(!line.empty() && line.back() == '\n', "no line end", line);
    check(modpeek::testing::plainOutputFault(line).empty(), "a control or invalid UTF-8", line);
    // Strict parsing and dumping fail on any byte that is not valid UTF-8.
    const modpeek::Record parsed = modpeek::Record::parse(line.substr(0, line.size() - 1), nullptr, false);
    check(!parsed.is_discarded(), "not JSON", line);
    check(modpeek::recordLine(parsed) == line, "not in its one compact form", line);
}

// What a person sees of the path on a terminal: the summary's failure line, the same for a
// member of that name, and the status line.
void checkShown(const std::string& path) {
    const std::string notice = modpeek::failureNotice("modpeek-scan", path, "Permission denied");
    check(modpeek::testing::terminalOutputFault(notice, true).empty(), "unsafe failure line", notice);
    const std::string member =
        modpeek::failureNotice("modpeek-scan", "a.tar", modpeek::failureInMember({path}, "Permission denied"));
    check(modpeek::testing::terminalOutputFault(member, true).empty(), "unsafe failure line of a member", member);
    const std::string status = modpeek::progressLine(1, 1.0, path, 80);
    check(modpeek::testing::terminalOutputFault(status, true).empty(), "unsafe status line", status);
}

// Hands each key and value to both writers, so that the file is read once for both.
class BothWriters final : public modpeek::RecordWriter {
public:
    BothWriters& add(std::string_view key, const modpeek::Value& value) override {
        line.add(key, value);
        fields.add(key, value);
        return *this;
    }
    BothWriters& addText(std::string_view key, std::string_view text) override {
        line.addText(key, text);
        fields.addText(key, text);
        return *this;
    }
    BothWriters& addObjects(std::string_view key, std::span<const modpeek::ValueFields> objects) override {
        line.addObjects(key, objects);
        fields.addObjects(key, objects);
        return *this;
    }
    modpeek::JsonLine line;
    modpeek::RecordFields fields;
};

// The report fits its width and holds nothing but the glyphs, its line ends and its colours; a
// table's row is one line of valid UTF-8 (a CSV's quoted text may hold its line ends).
void checkLaidOut(const modpeek::RecordFields& fields, int width) {
    modpeek::OutputFormat format;
    format.format = modpeek::RecordFormat::Text;
    format.width = width;
    format.colour = (width & 1) != 0;
    const std::string report = modpeek::textReport(fields, format);
    check(modpeek::testing::terminalOutputFault(report).empty(), "an unsafe report", report);
    format.colour = false;
    const std::string plain = modpeek::textReport(fields, format);
    for (std::size_t start = 0; start < plain.size();) {
        const std::size_t end = plain.find('\n', start);
        check(end != std::string::npos, "a report not ended by a line end", plain);
        check(modpeek::displayWidth(std::string_view(plain).substr(start, end - start)) <= static_cast<std::size_t>(width),
              "a report line wider than its width", plain);
        start = end + 1;
    }
    format.fields = {"path", "title", "sample_names", "subsongs", "message"};
    format.format = modpeek::RecordFormat::Tsv;
    std::string row = modpeek::tableRow(fields, format);
    check(row.find('\n') == row.size() - 1 && row.find('\r') == std::string::npos, "not one row", row);
    std::replace(row.begin(), row.end(), '\t', ' ');
    check(modpeek::testing::terminalOutputFault(row).empty(), "an unsafe row", row);
    // A comma-separated row's quoted texts keep their tabs and line ends.
    format.format = modpeek::RecordFormat::Csv;
    std::string quoted = modpeek::tableRow(fields, format);
    check(!quoted.empty() && quoted.back() == '\n' && (quoted.size() < 2 || quoted[quoted.size() - 2] != '\r'),
          "not a row ended by a line feed", quoted);
    std::replace(quoted.begin(), quoted.end(), '\t', ' ');
    std::replace(quoted.begin(), quoted.end(), '\r', '\n');
    check(modpeek::testing::terminalOutputFault(quoted).empty(), "an unsafe comma-separated row", quoted);
}

// The record, as a catalogue, is found again for its file; and whatever the bytes, a catalogue
// of them is read.
void checkCatalogued(const std::string& line, std::span<const std::uint8_t> file, const std::string& path,
                     std::uint64_t fileSize, const modpeek::FileStamp& stamp) {
    std::string notice;
    modpeek::Catalogue lines;
    lines.readText(std::string(reinterpret_cast<const char*>(file.data()), file.size()) + '\n' + line, "fuzz.jsonl",
                   "modpeek-scan fuzz", notice);
    modpeek::Catalogue catalogue;
    catalogue.readText(line, "fuzz.jsonl", "modpeek-scan fuzz", notice);
    if (!modpeek::rfc3339(*stamp.modified)) return;
    const modpeek::ScanResult* found = catalogue.unchanged(path, fileSize, *stamp.modified, *stamp.identity);
    check(found != nullptr && found->copied == line, "a record not found again in its catalogue", line);
    (void)lines.moved(path + "~", fileSize, *stamp.modified, *stamp.identity);
    // Under another name, as a file renamed since: the record with its path written anew, which
    // moved back is the record again.
    const std::optional<modpeek::ScanResult> moved =
        catalogue.moved(path + "~", fileSize, *stamp.modified, *stamp.identity);
    check(moved && moved->movedFrom == found, "a record not found again under another path", line);
    modpeek::Catalogue renamed;
    renamed.readText(moved->line, "fuzz.jsonl", "modpeek-scan fuzz", notice);
    const std::optional<modpeek::ScanResult> back = renamed.moved(path, fileSize, *stamp.modified, *stamp.identity);
    check(back && back->line == line, "a record not the same when moved back", moved->line);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t pathLength = std::min<std::size_t>(data[0], size - 1);
    const std::string path(reinterpret_cast<const char*>(data + 1), pathLength);
    // The file is as long as the bytes, or, by the path length's top bit, longer than them: its
    // reads past the bytes come back short. The first read takes at most 1,084 bytes; the rest
    // are read where a value lies.
    const std::span<const std::uint8_t> file(data + 1 + pathLength, size - 1 - pathLength);
    const std::span<const std::uint8_t> first = file.first(std::min<std::size_t>(file.size(), 1084));
    const std::uint64_t fileSize = (data[0] & 0x80) != 0 ? std::uint64_t{1} << 40 : file.size();
    modpeek::MemoryFile rest(file);
    // A modification time of any 64 bits, from the first bytes of the file, as a hostile file
    // system might give it.
    std::uint64_t seconds = 0;
    std::uint32_t nanoseconds = 0;
    for (std::size_t i = 0; i < 8 && i < first.size(); ++i) seconds = (seconds << 8) | first[i];
    for (std::size_t i = 8; i < 12 && i < first.size(); ++i) nanoseconds = (nanoseconds << 8) | first[i];
    const modpeek::FileTime time{static_cast<std::int64_t>(seconds), nanoseconds};
    const modpeek::FileIdentity identity{seconds, seconds >> 7};
    const modpeek::FileStamp stamp{time, identity};
    // A module is read whole, as the scan reads one that goes to the player in memory, a member
    // or a small file (the player itself is the worker's fuzz target's; a larger file's values
    // are read where they lie, as any file's are), and with the hashes every module is read for
    // its music too.
    modpeek::RecordContext context{&stamp};
    context.play = true;
    context.hash = true;
    BothWriters writers;
    modpeek::writeFileRecord(writers, path, first, fileSize, &rest, context);
    modpeek::writeRecordEnd(writers, std::nullopt, "modpeek-scan fuzz");
    const std::string line = std::move(writers.line).finish();
    checkLine(line);
    checkCatalogued(line, file, path, fileSize, stamp);
    // In the page, the record holds nothing that ends its element or begins markup.
    const std::string held = modpeek::pageRecord(line);
    for (const std::string_view markup : {"<", ">", "&", "\u2028", "\u2029"}) {
        check(held.find(markup) == std::string::npos, "markup in the page's record", held);
    }
    checkLaidOut(writers.fields, 20 + data[0] % 100);
    checkLine(modpeek::errorRecordLine(path, "Permission denied", &stamp));
    checkShown(path);
    // The line writer's texts are the library's, whatever the bytes.
    std::string written;
    modpeek::appendJsonString(written, path);
    check(written == modpeek::withControlsEscaped(
                         modpeek::Record(path).dump(-1, ' ', false, modpeek::Record::error_handler_t::replace)),
          "not the library's text", written);
    return 0;
}
