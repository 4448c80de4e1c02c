/*
 * Builds the JSON line for one file from its captured bytes. Identification picks a kind, and that
 * kind's layout then decides which fields are read and in what order. The object forms parse the
 * finished line back, so a record and its line cannot drift apart.
 */
#include "scan/record.h"

#include "formats/impulse_headers.h"
#include "formats/kinds.h"
#include "formats/layout.h"
#include "identify/identify.h"
#include "scan/json_line.h"

namespace modpeek {
namespace {

// The report's "Format: " text: a module's names the tracker's major version too, as the
// screen's number text does, without its blanks.
std::string formatText(const KindDescriptor& kind, const HeaderRecord& header) {
    std::string text(kind.format);
    // A format "X" with major version 4 gives "X 4"; other outcomes keep the bare format text.
    if (kind.outcome == Outcome::ModuleReport) text += ' ' + std::to_string(ModuleHeader(header).majorVersion());
    return text;
}

}  // namespace

std::string fileRecordLine(std::string_view path, std::span<const std::uint8_t> bytes, std::uint64_t fileSize,
                           ByteSource* rest, std::string* format) {
    const HeaderRecord header(bytes.data(), bytes.size());
    const HeldBytes held(bytes, fileSize);
    // Identification and the field reads below share this one reader, so what the first takes from
    // its budget is gone for the second.
    FileReader reader(held, rest);
    const Identification identification = identifyHeld(header, held, reader);
    const KindDescriptor& kind = *identification.kind;
    JsonLine line;
    line.addText("path", path);
    const std::string shownFormat = formatText(kind, header);
    line.addText("format", shownFormat);
    line.addText("kind", kind.kind);
    line.add("size", static_cast<std::int64_t>(fileSize));
    // Where the screen names a kind whose structure the file does not hold, what it shows.
    if (identification.screenKind != nullptr) {
        line.addText("screen_format", formatText(*identification.screenKind, header));
    }
    const Examined examined(held, header, identification.facts, reader);
    for (const Field& field : kind.layout) line.add(field.key, readField(field, examined));
    // The caller gets the very string written under "format", so counts made by it agree with the
    // records.
    if (format != nullptr) *format = shownFormat;
    return std::move(line).finish();
}

std::string errorRecordLine(std::string_view path, std::string_view reason) {
    JsonLine line;
    line.addText("path", path).addText("error", reason);
    return std::move(line).finish();
}

Record fileRecord(std::string_view path, std::span<const std::uint8_t> bytes, std::uint64_t fileSize,
                  ByteSource* rest) {
    return Record::parse(fileRecordLine(path, bytes, fileSize, rest));
}

Record errorRecord(std::string_view path, std::string_view reason) {
    return Record::parse(errorRecordLine(path, reason));
}

std::string recordLine(const Record& record) {
    // An indent of -1 keeps the object on one line; the replace handler puts U+FFFD for invalid
    // UTF-8, where the default would throw.
    std::string line = record.dump(-1, ' ', false, Record::error_handler_t::replace);
    line += '\n';
    return line;
}

}  // namespace modpeek
