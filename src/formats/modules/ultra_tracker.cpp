// Ultra Tracker: "MAS_UTrack_V00" and a version digit, its text and its sample list.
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

// Ultra Tracker: the song text after the header, lines of 32 characters as many as it counts,
// then the sample list, each sample's name first and its DOS file name after it.
Value ultraTrackerVersion(const HeldBytes& bytes) { return valueOf(digitAt(bytes, 14)); }

constexpr std::uint64_t kUltraTrackerText = 48;

// The text's lines, each of 32 bytes; none where the file holds them not all.
std::optional<std::string> ultraTrackerText(const Examined& file, std::uint64_t lines) {
    const std::optional<HeldBytes> text = file.reader().bytes(kUltraTrackerText, 32 * lines);
    if (!text) return std::nullopt;
    return fixedWidthLines(*text->raw(0, 32 * lines), 32);
}

// Version 4 adds a C-2 frequency to each sample's 64 bytes.
Value ultraTrackerNames(const Examined& file, std::uint64_t nameAt, std::uint64_t width) {
    const auto lines = file.bytes().byte(47);
    const auto version = digitAt(file.bytes(), 14);
    if (!lines || !version) return {};
    const std::uint64_t listAt = kUltraTrackerText + 32 * std::uint64_t{*lines};
    const std::optional<HeldBytes> count = file.reader().bytes(listAt, 1);
    if (!count) return {};
    const std::uint64_t sampleSize = *version >= 4 ? 66 : 64;
    const std::optional<HeldBytes> list = file.reader().bytes(listAt + 1, sampleSize * *count->byte(0));
    if (!list) return {};
    return namesInList(*list, sampleSize, nameAt, width);
}

Value ultraTrackerMessage(const Examined& file) {
    const auto lines = file.bytes().byte(47);
    if (!lines || *lines == 0) return {};
    return valueOf(ultraTrackerText(file, *lines));
}

Value ultraTrackerSampleNames(const Examined& file) { return ultraTrackerNames(file, 0, 32); }

Value ultraTrackerSampleFileNames(const Examined& file) { return ultraTrackerNames(file, 32, 12); }

// "MAS_UTrack_V00" and the version digit, 1 to 4.
bool ultraTrackerStructure(const HeldBytes& bytes) {
    return bytes.startsWith(0, "MAS_UTrack_V00") && byteIn(bytes, 14, '1', '4');
}

// The digit that ends the signature: "V001" to "V004", written by UltraTracker up to 1.3, then
// 1.4, 1.5 and 1.6.
Value ultraTrackerTracker(const HeldBytes& bytes) {
    constexpr std::string_view kPrograms[] = {"UltraTracker 1.3 or earlier", "UltraTracker 1.4",
                                              "UltraTracker 1.5", "UltraTracker 1.6"};
    const auto digit = digitAt(bytes, 14);
    if (!digit || *digit == 0 || *digit > std::size(kPrograms)) return {};
    return std::string(kPrograms[*digit - 1]);
}

constexpr Field kUltraTrackerModule[] = {
    computedField("format_version", ultraTrackerVersion),
    textField("title", 15, 32),
    combinedField("message", ultraTrackerMessage),
    combinedField("sample_names", ultraTrackerSampleNames),
    combinedField("sample_file_names", ultraTrackerSampleFileNames),
    computedField("tracker", ultraTrackerTracker),
};

}  // namespace

namespace kinds {

extern const KindDescriptor ultraTrackerModule = {
    .kind = "ultra-tracker-module",
    .format = "Ultra Tracker Module",
    .probe = Probe::at(0, "MAS_UTra"),
    .holdsStructure = ultraTrackerStructure,
    .layout = kUltraTrackerModule,
    .playerTypes = "ult",
};

}  // namespace kinds
}  // namespace modpeek
