// Composer 669 and its extended form: "if" or "JN", the message, the samples and patterns.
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

constexpr std::uint64_t kComposer669Header = 0x1F1;

constexpr std::uint64_t kComposer669Sample = 25;

Value composer669SampleNames(const Examined& file) {
    const auto samples = file.bytes().byte(110);
    if (!samples) return {};
    const std::optional<HeldBytes> list = file.reader().bytes(kComposer669Header, kComposer669Sample * *samples);
    if (!list) return {};
    return namesInList(*list, kComposer669Sample, 0, 13);
}

std::optional<LeastLength> composer669LeastLength(const Examined& file) {
    const auto samples = file.bytes().byte(110);
    const auto patterns = file.bytes().byte(111);
    if (!samples || !patterns) return std::nullopt;
    std::optional<LeastLength> least;
    const std::optional<HeldBytes> list =
        walkedPart(file.reader(), kComposer669Header, kComposer669Sample * *samples, least);
    if (!list) return least;
    return LeastLength{kComposer669Header + list->size() + 0x600 * std::uint64_t{*patterns} +
                           sumOfLengths(*list, kComposer669Sample, 13),
                       true};
}

// The song message: three lines of 36 characters.
Value composer669Message(const HeldBytes& bytes) {
    if (!bytes.holds(2, 108)) return {};
    return fixedWidthLines(*bytes.raw(2, 108), 36);
}

// At most 64 samples and 128 patterns, a loop order within the order list, each order one of
// the patterns or the list's end, each tempo at most 15 and each break at most row 63: the
// whole header of 0x1F1 bytes, which a text that begins with the two letters cannot match.
bool composer669Structure(const HeldBytes& bytes) {
    const auto samples = bytes.byte(110);
    const auto patterns = bytes.byte(111);
    if (!samples || !patterns || *samples > 64 || *patterns > 128 || !byteIn(bytes, 112, 0, 127)) return false;
    return listBelow(bytes, 0x71, 128, *patterns, 0xFF) && listBelow(bytes, 0xF1, 128, 16) &&
           listBelow(bytes, 0x171, 128, 64);
}

constexpr Field kComposer669Module[] = {
    computedField("message", composer669Message),
    byteField("samples", 110),
    byteField("patterns", 111),
    byteField("loop_order", 112),
    combinedField("sample_names", composer669SampleNames),
};

}  // namespace

namespace kinds {

extern const KindDescriptor composer669Module = {
    .kind = "composer-669-module",
    .format = "669 Module",
    .probe = Probe::at(0, "if"),
    .holdsStructure = composer669Structure,
    .layout = kComposer669Module,
    .leastLength = composer669LeastLength,
    .playerTypes = "669",
};
extern const KindDescriptor composer669ExtendedModule = {
    .kind = "composer-669-extended-module",
    .format = "669 Extended Module",
    .probe = Probe::at(0, "JN"),
    .holdsStructure = composer669Structure,
    .layout = kComposer669Module,
    .leastLength = composer669LeastLength,
    .playerTypes = "669",
    .playerLongTypeBegins = "UNIS 669",
};

}  // namespace kinds
}  // namespace modpeek
