// Farandole Composer: "FAR", 0xFE, its song text and the samples after the patterns.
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

// The text is lines of 132 characters with nothing between them, as the composer's screen
// showed it; none where it is empty.
Value farandoleMessage(const Examined& file) {
    constexpr std::uint64_t kLine = 132;
    const auto length = file.bytes().le16(0x60);
    if (!length || *length == 0) return {};
    const std::optional<HeldBytes> text = file.reader().bytes(0x62, *length);
    if (!text) return {};
    return fixedWidthLines(*text->raw(0, *length), kLine);
}

// The title is followed by a line break and an end-of-file mark, so that typing the file shows it.
bool farandoleStructure(const HeldBytes& bytes) { return bytes.startsWith(44, "\r\n\x1A"); }

// Farandole keeps 64 sample slots: after the patterns, a map of the slots in use, one bit
// each, then each used slot's sample, a header of 48 bytes (its name first) and its data.
constexpr std::uint64_t kFarandoleSlots = 64;

constexpr std::uint64_t kFarandoleSampleHeader = 48;

// The patterns follow the header, whose length at 47 counts the song text and the order list;
// the list of their lengths ends the order list.
std::optional<std::uint64_t> farandoleSampleMap(const Examined& file) {
    const auto headerLength = file.bytes().le16(47);
    const auto textLength = file.bytes().le16(0x60);
    if (!headerLength || !textLength) return std::nullopt;
    const std::optional<HeldBytes> lengths = file.reader().bytes(0x62 + std::uint64_t{*textLength} + 259, 512);
    if (!lengths) return std::nullopt;
    std::uint64_t at = *headerLength;
    for (std::uint64_t pattern = 0; pattern < 256; ++pattern) at += *lengths->le16(2 * pattern);
    return at;
}

// The names of the slots up to the last one in use, an unused slot's empty.
Value farandoleSampleNames(const Examined& file) {
    const std::optional<std::uint64_t> mapAt = farandoleSampleMap(file);
    if (!mapAt) return {};
    const std::optional<HeldBytes> map = file.reader().bytes(*mapAt, kFarandoleSlots / 8);
    if (!map) return {};
    ValueList names;
    std::size_t used = 0;
    std::uint64_t at = *mapAt + kFarandoleSlots / 8;
    for (std::uint64_t slot = 0; slot < kFarandoleSlots; ++slot) {
        if ((*map->byte(slot / 8) >> (slot % 8) & 1) == 0) {
            names.emplace_back(std::string());
            continue;
        }
        const std::optional<HeldBytes> header = file.reader().bytes(at, kFarandoleSampleHeader);
        if (!header) return {};
        names.push_back(valueOf(header->text(0, 32)));
        used = names.size();
        at += kFarandoleSampleHeader + *header->le32(32);
    }
    names.resize(used);
    return names;
}

constexpr Field kFarandoleModule[] = {
    textField("title", 4, 40),
    byteField("format_version", 49),
    computedField("channels", nonZeroBytes<50, 16>),
    byteField("default_tempo", 75),
    combinedField("message", farandoleMessage),
    combinedField("sample_names", farandoleSampleNames),
};

}  // namespace

namespace kinds {

extern const KindDescriptor farandoleModule = {
    .kind = "farandole-module",
    .format = "Farandole Composer Module",
    .probe = Probe::at(0, "FAR\xFE"),
    .holdsStructure = farandoleStructure,
    .layout = kFarandoleModule,
    .playerTypes = "far",
};

}  // namespace kinds
}  // namespace modpeek
