// Sun's AU: ".snd", a big-endian header, then the samples.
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

// A header of at least its 24 bytes, and one of the encodings the format defines, 1 to 27.
bool auStructure(const HeldBytes& bytes) {
    const auto offset = bytes.be32(4);
    const auto encoding = bytes.be32(12);
    return offset && encoding && *offset >= 24 && *encoding >= 1 && *encoding <= 27;
}

// The bytes a sample takes in the encodings of a fixed width; 0 for the others.
std::uint32_t auSampleWidth(std::uint32_t encoding) {
    switch (encoding) {
        case 1: case 2: case 27: return 1;
        case 3: return 2;
        case 4: return 3;
        case 5: case 6: return 4;
        case 7: return 8;
        default: return 0;
    }
}

// The header, then the data that its offset and size place.
std::optional<LeastLength> auLeastLength(const Examined& file) {
    const auto offset = file.bytes().be32(4);
    const auto size = file.bytes().be32(8);
    if (!offset || !size || *size == 0xFFFFFFFF) return std::nullopt;
    return LeastLength{std::uint64_t{*offset} + *size, true};
}

// AU.
Value auDuration(const HeldBytes& bytes) {
    const auto size = bytes.be32(8);
    const auto encoding = bytes.be32(12);
    const auto rate = bytes.be32(16);
    const auto channels = bytes.be32(20);
    if (!size || !encoding || !rate || !channels || *size == 0xFFFFFFFF) return {};
    return seconds(*size, double(auSampleWidth(*encoding)) * *rate * *channels);
}

constexpr Field kAuFile[] = {
    be32Field("encoding", 12),
    be32Field("sample_rate", 16),
    be32Field("channels", 20),
    computedField("duration_seconds", auDuration),
};

}  // namespace

namespace kinds {

extern const KindDescriptor auFile = {
    .kind = "au-file",
    .format = "AU File",
    .probe = Probe::at(0, ".snd"),
    .holdsStructure = auStructure,
    .layout = kAuFile,
    .leastLength = auLeastLength,
};

}  // namespace kinds
}  // namespace modpeek
