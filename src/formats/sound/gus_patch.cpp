// Gravis UltraSound patches: "GF1PATCH110" or "GF1PATCH100" and "ID#000002", a description, the
// counts, then one instrument of one layer whose samples follow, each a header of 96 bytes (its
// name, length in bytes, loop, rate) and its data.
#include "formats/kinds.h"

#include <cstdint>
#include <optional>
#include <string>

#include "formats/readings.h"

namespace modpeek {
namespace {

using namespace readings;

constexpr std::uint32_t kDescriptionAt = 22;
constexpr std::uint32_t kDescriptionWidth = 60;
constexpr std::uint32_t kInstrumentsAt = 82;
constexpr std::uint32_t kChannelsAt = 84;
constexpr std::uint32_t kWaveformsAt = 85;
constexpr std::uint32_t kInstrumentNameAt = 131;
constexpr std::uint32_t kInstrumentNameWidth = 16;
constexpr std::uint64_t kFirstSampleAt = 239;
constexpr std::uint64_t kSampleHeader = 96;
constexpr std::uint64_t kSampleNameWidth = 7;
constexpr std::uint64_t kSampleSizeAt = 8;
constexpr std::uint64_t kSampleRateAt = 20;

std::optional<SignatureFacts> gusPatchSignature(const HeldBytes& bytes, FileReader&) {
    return matched((bytes.startsWith(0, "GF1PATCH110") || bytes.startsWith(0, "GF1PATCH100")) &&
                   bytes.startsWith(12, "ID#000002"));
}

// The samples' headers, walked from the first through each one's data, as many as the header
// counts: their names and rates, where every header was read.
struct PatchSamples {
    ValueList names;
    ValueList rates;
};

std::optional<PatchSamples> patchSamples(const Examined& file) {
    const auto count = file.bytes().le16(kWaveformsAt);
    if (!count) return std::nullopt;
    FileReader& reader = file.reader();
    PatchSamples samples;
    std::uint64_t at = kFirstSampleAt;
    for (std::uint32_t i = 0; i < *count; ++i) {
        if (!reader.step() || at > reader.fileSize()) return std::nullopt;
        const std::optional<HeldBytes> header = reader.bytes(at, kSampleHeader);
        if (!header) return std::nullopt;
        samples.names.emplace_back(decodedName(*header->raw(0, kSampleNameWidth)));
        samples.rates.emplace_back(std::int64_t{*header->le16(kSampleRateAt)});
        at += kSampleHeader + *header->le32(kSampleSizeAt);
    }
    return samples;
}

template <ValueList PatchSamples::*List>
Value patchList(const Examined& file) {
    const std::optional<PatchSamples>& samples = file.parsed(patchSamples);
    if (!samples) return {};
    return (*samples).*List;
}

constexpr Field kGusPatch[] = {
    textField("description", kDescriptionAt, kDescriptionWidth),
    byteField("instruments", kInstrumentsAt),
    byteField("channels", kChannelsAt),
    le16Field("samples", kWaveformsAt),
    textField("name", kInstrumentNameAt, kInstrumentNameWidth),
    combinedField("sample_names", patchList<&PatchSamples::names>),
    combinedField("sample_rates", patchList<&PatchSamples::rates>),
};

}  // namespace

namespace kinds {

extern const KindDescriptor gusPatch = {
    .kind = "gus-patch",
    .format = "Gravis UltraSound Patch",
    .test = gusPatchSignature,
    .layout = kGusPatch,
};

}  // namespace kinds
}  // namespace modpeek
