// Creative Music Files: "CTMF", its instruments and the texts its offsets point to.
#include "formats/kinds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "formats/chunks.h"
#include "formats/readings.h"

namespace modpeek {
namespace {

using namespace readings;

// Versions 1.00 and 1.01.
bool creativeMusicStructure(const HeldBytes& bytes) {
    const auto version = bytes.le16(4);
    return version && (*version == 0x100 || *version == 0x101);
}

// A text that ends with a zero byte, where the header's offset points; offset 0 is no text.
Value creativeMusicText(const HeldBytes& bytes, std::uint64_t offsetField) {
    const auto offset = bytes.le16(offsetField);
    if (!offset || *offset == 0) return {};
    for (std::uint64_t end = *offset; bytes.holds(end, 1); ++end) {
        if (*bytes.byte(end) == 0) return decodedText(*bytes.raw(*offset, end - *offset));
    }
    return {};
}

// Version 1.0 counts its instruments in one byte, 1.1 in two.
Value creativeMusicInstruments(const HeldBytes& bytes) {
    const auto version = bytes.le16(4);
    if (!version) return {};
    return valueOf(*version < 0x101 ? bytes.byte(36) : bytes.le16(36));
}

Value creativeMusicTitle(const HeldBytes& bytes) { return creativeMusicText(bytes, 14); }

Value creativeMusicComposer(const HeldBytes& bytes) { return creativeMusicText(bytes, 16); }

Value creativeMusicRemarks(const HeldBytes& bytes) { return creativeMusicText(bytes, 18); }

// The music lies past the header and inside the file, and the instruments' 16 bytes each too:
// the AdLib player reads on past the file's end otherwise.
bool creativeMusicPlayable(const Examined& file) {
    const HeldBytes& bytes = file.bytes();
    const auto version = bytes.le16(4);
    const auto instruments = bytes.le16(6);
    const auto music = bytes.le16(8);
    if (!version || !instruments || !music) return false;
    const auto count = *version < 0x101 ? bytes.byte(36) : bytes.le16(36);
    const std::uint64_t header = *version < 0x101 ? 37 : 40;
    return count && *music >= header && *music < bytes.fileSize() && *instruments >= header &&
           *instruments + 16 * std::uint64_t{*count} <= bytes.fileSize();
}

constexpr Field kCreativeMusicFile[] = {
    le16Field("format_version", 4),
    le16Field("ticks_per_quarter", 10),
    le16Field("ticks_per_second", 12),
    computedField("channels", nonZeroBytes<20, 16>),
    computedField("instruments", creativeMusicInstruments),
    computedField("title", creativeMusicTitle),
    computedField("composer", creativeMusicComposer),
    computedField("remarks", creativeMusicRemarks),
};

}  // namespace

namespace kinds {

extern const KindDescriptor creativeMusicFile = {
    .kind = "creative-music-file",
    .format = "CMF File",
    .probe = Probe::at(0, "CTMF"),
    .holdsStructure = creativeMusicStructure,
    .layout = kCreativeMusicFile,
    .adlibName = "song.cmf",
    .playerMayRead = creativeMusicPlayable,
};

}  // namespace kinds
}  // namespace modpeek
