// Oktalyzer: "OKTASONG" and the IFF-style chunks that follow.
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

// The chunks from 8 on, walked once a record through the file.
ChunkList oktalyzerChunks(const Examined& file) { return walkChunks(file.reader(), 8, kOktalyzerChunks); }

// Each entry of the list is 32 bytes, its name the first 20.
Value oktalyzerSampleNames(const HeldBytes& sampleList) {
    if (sampleList.size() / 32 != sampleList.fileSize() / 32) return {};
    return namesInList(sampleList, 32, 0, 20);
}

// The whole list where it can be read past the first read; else what the first read holds.
std::optional<HeldBytes> oktalyzerSampleList(const Examined& file) {
    const WalkedChunk* place = file.parsed(oktalyzerChunks).first("SAMP");
    if (place == nullptr || !file.bytes().holds(place->at, 8)) return std::nullopt;
    if (std::optional<HeldBytes> whole = file.reader().bytes(place->data, place->size)) return whole;
    return file.bytes().part(place->data, place->size);
}

// The chunks until the walk has passed a pattern body ("PBOD") for each pattern that "SLEN"
// counts and a sample body ("SBOD") for each sample of the list whose length, at 20 of its
// entry, is not zero. Where the walk ends first, past the end of the file, that end is a bound.
std::optional<LeastLength> oktalyzerLeastLength(const Examined& file) {
    // "OKTASONG", then the channel modes' chunk, which comes first.
    if (const std::optional<LeastLength> cut = cutInsideHeader(file, 8 + 16)) return cut;
    const std::optional<HeldBytes> list = file.part(oktalyzerSampleList);
    const ChunkList& chunks = file.parsed(oktalyzerChunks);
    const WalkedChunk* slen = chunks.first("SLEN");
    if (!list || list->size() != list->fileSize() || slen == nullptr) return std::nullopt;
    const std::optional<HeldBytes> patterns = file.reader().bytes(slen->data, 2);
    if (!patterns) return std::nullopt;
    std::uint64_t bodies = *patterns->be16(0);
    for (std::uint64_t at = 0; list->holds(at, 32); at += 32) bodies += *list->be32(at + 20) != 0;
    std::uint64_t found = 0;
    std::uint64_t end = 8;
    for (const WalkedChunk& chunk : chunks.chunks) {
        if (found == bodies) break;
        found += chunk.id == "PBOD" || chunk.id == "SBOD" ? 1 : 0;
        end = chunk.data + chunk.size;
    }
    if (found < bodies) {
        const std::optional<std::uint64_t> past = chunks.endPastFile(file.reader().fileSize(), 8);
        if (!past) return std::nullopt;
        return LeastLength{*past, false};
    }
    return LeastLength{std::max<std::uint64_t>(end, slen->data + 2), true};
}

// Oktalyzer: the channel modes of its "CMOD" chunk and the sample list of its "SAMP" chunk.
std::optional<HeldBytes> oktalyzerModes(const Examined& file) {
    return heldChunk(file.bytes(), file.parsed(oktalyzerChunks), "CMOD");
}

// Four channels, and one more for each pair of the four that is split.
Value oktalyzerChannels(const HeldBytes& modes) {
    if (!modes.holds(0, 8)) return {};
    std::int64_t channels = 4;
    for (std::uint32_t i = 0; i < 4; ++i) channels += *modes.be16(2 * i) != 0;
    return channels;
}

// Each sample takes 32 bytes of the list, however much of it the read holds.
Value oktalyzerSamples(const HeldBytes& sampleList) {
    return static_cast<std::int64_t>(sampleList.fileSize() / 32);
}

constexpr Field kOktalyzerModule[] = {
    fieldIn(oktalyzerModes, computedField("channels", oktalyzerChannels)),
    fieldIn(oktalyzerSampleList, computedField("samples", oktalyzerSamples)),
    fieldIn(oktalyzerSampleList, computedField("sample_names", oktalyzerSampleNames)),
};

}  // namespace

namespace kinds {

extern const KindDescriptor oktalyzerModule = {
    .kind = "oktalyzer-module",
    .format = "Oktalyzer Module",
    .probe = Probe::at(0, "OKTASONG"),
    .layout = kOktalyzerModule,
    .leastLength = oktalyzerLeastLength,
    .playerTypes = "okt",
};

}  // namespace kinds
}  // namespace modpeek
