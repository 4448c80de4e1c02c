// Disorder Tracker II: "PLM", 0x1A, and the sample headers that its table points to.
#include "formats/kinds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "formats/chunks.h"
#include "formats/readings.h"
#include "formats/modules/module_readers.h"

namespace modpeek {
namespace {

using namespace readings;

// After the header, whose size is its byte 4, the orders of four bytes each, then the patterns'
// offsets and the samples', four bytes each; a sample's header begins "PLS", 0x1A, and holds its
// name of 32 bytes at 6 and its DOS file name of 12 at 38.
std::vector<Value> disorderNames(const Examined& file) {
    constexpr NameField kNames[] = {{"PLS\x1A", 6, 32}, {"PLS\x1A", 38, 12}};
    const HeldBytes& bytes = file.bytes();
    const auto headerSize = bytes.byte(4);
    const auto samples = bytes.byte(92);
    const auto patterns = bytes.byte(93);
    const auto orders = bytes.le16(94);
    if (!headerSize || !samples || !patterns || !orders) return std::vector<Value>(std::size(kNames));
    const std::uint64_t tableAt = *headerSize + 4 * std::uint64_t{*orders} + 4 * std::uint64_t{*patterns};
    return namesOfTable(file.reader(), tableAt, *samples, kNames);
}

// Disorder Tracker: each sample's header, where the table after the orders and patterns points.
Value disorderSampleNames(const Examined& file) { return file.parsed(disorderNames)[0]; }

Value disorderSampleFileNames(const Examined& file) { return file.parsed(disorderNames)[1]; }

// "PLM" and 0x1A, a header of at least its 96 bytes, and version 1.0.
bool disorderTrackerStructure(const HeldBytes& bytes) {
    return bytes.startsWith(3, "\x1A") && byteIn(bytes, 4, 96, 255) && byteIn(bytes, 5, 0x10, 0x10);
}

constexpr Field kDisorderTrackerModule[] = {
    byteField("format_version", 5),
    textField("title", 6, 48),
    byteField("channels", 54),
    byteField("initial_tempo", 58),
    byteField("initial_speed", 59),
    byteField("samples", 92),
    byteField("patterns", 93),
    le16Field("orders", 94),
    combinedField("sample_names", disorderSampleNames),
    combinedField("sample_file_names", disorderSampleFileNames),
};

}  // namespace

namespace kinds {

extern const KindDescriptor disorderTrackerModule = {
    .kind = "disorder-tracker-module",
    .format = "Disorder Tracker II Module",
    .probe = Probe::at(0, "PLM"),
    .holdsStructure = disorderTrackerStructure,
    .layout = kDisorderTrackerModule,
    .playerTypes = "plm",
};

}  // namespace kinds
}  // namespace modpeek
