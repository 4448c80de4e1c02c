// The names and song texts of the trackers that keep them in chunks, or where a chain of the
// file's own pointers and lengths leads: MED, Farandole, Digitrakker and Delusion.
#include <algorithm>

#include "formats/chunks.h"
#include "formats/tracker_readings.h"

namespace modpeek::readings {

namespace {

// MED's expansion structure, which the header's pointer at 32 names, holds pointers to the
// texts: the annotation's at 12 and its length at 16, the instruments' names at 20 (how many
// at 24, each entry's size at 26), and the song's name at 44 and its length at 48.
constexpr std::uint64_t kMedExpansion = 52;

std::optional<HeldBytes> medExpansion(const Examined& file) {
    const auto at = file.bytes().be32(32);
    if (!at || *at == 0) return std::nullopt;
    return file.reader().bytes(*at, kMedExpansion);
}

// The text that a pointer and a length in the expansion give; none where either is zero.
std::optional<HeldBytes> medText(const Examined& file, std::uint64_t pointerAt, std::uint64_t lengthAt) {
    const std::optional<HeldBytes> expansion = file.part(medExpansion);
    if (!expansion) return std::nullopt;
    const std::uint64_t at = *expansion->be32(pointerAt);
    const std::uint64_t length = *expansion->be32(lengthAt);
    if (at == 0 || length == 0) return std::nullopt;
    return file.reader().bytes(at, length);
}

}  // namespace

Value medTitle(const Examined& file) {
    const std::optional<HeldBytes> name = medText(file, 44, 48);
    if (!name) return {};
    return valueOf(name->text(0, name->size()));
}

Value medAnnotation(const Examined& file) {
    const std::optional<HeldBytes> text = medText(file, 12, 16);
    if (!text) return {};
    return textLines(*text->raw(0, text->size()));
}

// Each entry begins with a name of up to 40 bytes; an entry may be shorter than that.
Value medInstrumentNames(const Examined& file) {
    constexpr std::uint64_t kName = 40;
    const std::optional<HeldBytes> expansion = file.part(medExpansion);
    if (!expansion) return {};
    const std::uint64_t at = *expansion->be32(20);
    const std::uint64_t count = *expansion->be16(24);
    const std::uint64_t entrySize = *expansion->be16(26);
    if (at == 0 || entrySize == 0) return {};
    const std::optional<HeldBytes> list = file.reader().bytes(at, count * entrySize);
    if (!list) return {};
    return namesInList(*list, entrySize, 0, std::min(entrySize, kName));
}

namespace {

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

}  // namespace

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

namespace {

// A Digitrakker block wherever it lies; none past the reader's budget.
std::optional<HeldBytes> digitrakkerBlock(const Examined& file, std::string_view id) {
    const std::optional<ChunkPlace> place = chunkPlaceInFile(file.reader(), 5, kDigitrakkerBlocks, id);
    if (!place) return std::nullopt;
    return file.reader().bytes(place->data, place->size);
}

}  // namespace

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

// The "CMSG" chunk: a byte before the text, then lines of 40 characters with nothing between.
Value delusionMessage(const Examined& file) {
    constexpr std::uint64_t kHeader = 66;
    const std::optional<ChunkPlace> place = chunkPlaceInFile(file.reader(), kHeader, kDelusionChunks, "CMSG");
    if (!place || place->size <= 1) return {};
    const std::optional<HeldBytes> text = file.reader().bytes(place->data + 1, place->size - 1);
    if (!text) return {};
    return fixedWidthLines(*text->raw(0, text->size()), 40);
}

}  // namespace modpeek::readings
