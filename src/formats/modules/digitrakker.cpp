// Digitrakker II: "DMDL" and the blocks of two-letter ids that hold the song.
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


// The channels are those up to the last one whose setting has bit 7 (switched off) clear.
Value digitrakkerChannels(const HeldBytes& info) {
    if (!info.holds(59, 32)) return {};
    std::int64_t channels = 0;
    for (std::uint32_t i = 0; i < 32; ++i) {
        if ((*info.byte(59 + i) & 0x80) == 0) channels = i + 1;
    }
    return channels;
}

// Versions 0.0 to 1.x, then the first block's id of two capital letters.
bool digitrakkerStructure(const HeldBytes& bytes) {
    return byteIn(bytes, 4, 0x00, 0x1F) && upperLetter(bytes, 5) && upperLetter(bytes, 6);
}

// The blocks from 5 on, walked once a record through the file.
ChunkList digitrakkerBlocks(const Examined& file) { return walkChunks(file.reader(), 5, kDigitrakkerBlocks); }

// Digitrakker keeps the song's values in its "IN" block, which the first read holds.
std::optional<HeldBytes> digitrakkerInfo(const Examined& file) {
    return heldChunk(file.bytes(), file.parsed(digitrakkerBlocks), "IN");
}

// A Digitrakker block wherever it lies; none past the reader's budget.
std::optional<HeldBytes> digitrakkerBlock(const Examined& file, std::string_view id) {
    const WalkedChunk* block = file.parsed(digitrakkerBlocks).first(id);
    if (block == nullptr) return std::nullopt;
    return file.reader().bytes(block->data, block->size);
}

// Its song message in the "ME" block, and its samples' names in the "IS" block.
Value digitrakkerMessage(const Examined& file) {
    const std::optional<HeldBytes> message = digitrakkerBlock(file, "ME");
    if (!message) return {};
    return textLines(*message->raw(0, message->size()));
}

// The "IS" block counts its samples in its first byte; each entry gives its slot number, its
// name of 32 bytes and its DOS file name of 8, and is 59 bytes long, or 57 before version 1.0
// kept the rate in two bytes.
Value digitrakkerSampleNames(const Examined& file) {
    const auto version = file.bytes().byte(4);
    const std::optional<HeldBytes> block = digitrakkerBlock(file, "IS");
    if (!version || !block || block->size() == 0) return {};
    const std::uint64_t entrySize = *version >= 0x10 ? 59 : 57;
    const std::uint64_t count = *block->byte(0);
    if (!block->holds(1, count * entrySize)) return {};
    ValueList names;
    for (std::uint64_t entry = 0; entry < count; ++entry) {
        const std::uint64_t at = 1 + entry * entrySize;
        const std::uint32_t slot = *block->byte(at);
        if (slot == 0) continue;  // no slot for it to fill
        if (names.size() < slot) names.resize(slot, Value(std::string()));
        names[slot - 1] = valueOf(block->text(at + 1, 32));
    }
    return names;
}

constexpr Field kDigitrakkerModule[] = {
    byteField("format_version", 4),
    fieldIn(digitrakkerInfo, textField("title", 0, 32)),
    fieldIn(digitrakkerInfo, textField("composer", 32, 20)),
    fieldIn(digitrakkerInfo, le16Field("orders", 52)),
    fieldIn(digitrakkerInfo, le16Field("restart_position", 54)),
    fieldIn(digitrakkerInfo, byteField("global_volume", 56)),
    fieldIn(digitrakkerInfo, byteField("initial_speed", 57)),
    fieldIn(digitrakkerInfo, byteField("initial_tempo", 58)),
    fieldIn(digitrakkerInfo, computedField("channels", digitrakkerChannels)),
    combinedField("message", digitrakkerMessage),
    combinedField("sample_names", digitrakkerSampleNames),
};

}  // namespace

namespace kinds {

extern const KindDescriptor digitrakkerModule = {
    .kind = "digitrakker-module",
    .format = "Digitrakker II Module",
    .probe = Probe::at(0, "DMDL"),
    .holdsStructure = digitrakkerStructure,
    .layout = kDigitrakkerModule,
    .playerTypes = "mdl",
};

}  // namespace kinds
}  // namespace modpeek
