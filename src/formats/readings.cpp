#include "formats/readings.h"

namespace modpeek::readings {

std::optional<HeldBytes> walkedPart(FileReader& reader, std::uint64_t offset, std::uint64_t width,
                                    std::optional<LeastLength>& least) {
    const std::uint64_t size = reader.fileSize();
    if (offset > size || width > size - offset) {
        least = LeastLength{offset > UINT64_MAX - width ? UINT64_MAX : offset + width, false};
        return std::nullopt;
    }
    std::optional<HeldBytes> part = reader.bytes(offset, width);
    if (!part) least.reset();
    return part;
}

}  // namespace modpeek::readings
