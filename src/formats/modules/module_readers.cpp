#include "formats/modules/module_readers.h"

#include <algorithm>

namespace modpeek::readings {
namespace {

char hexDigit(std::uint32_t value) { return "0123456789ABCDEF"[value & 0xF]; }

}  // namespace

Value nameInHeader(FileReader& reader, std::uint64_t offset, const NameField& name) {
    if (offset == 0) return std::string();  // a slot with no header stored: the file's own start
    if (!reader.step()) return {};
    const std::optional<HeldBytes> header = reader.bytes(offset, name.at + name.width);
    if (!header || !header->startsWith(0, name.signature)) return {};
    return name.decode(*header->raw(name.at, name.width), name.charset);
}

Value namesOfTable(FileReader& reader, std::uint64_t tableAt, std::uint64_t count, std::uint64_t entryWidth,
                   std::uint64_t scale, const NameField& name) {
    const std::optional<HeldBytes> table = reader.bytes(tableAt, count * entryWidth);
    if (!table) return {};
    ValueList names;
    names.reserve(static_cast<std::size_t>(count));
    for (std::uint64_t slot = 0; slot < count; ++slot) {
        const std::uint64_t at = slot * entryWidth;
        const std::uint64_t offset = entryWidth == 4 ? *table->le32(at) : *table->le16(at);
        names.push_back(nameInHeader(reader, offset * scale, name));
    }
    return names;
}

std::optional<HeldBytes> FurthestEnd::reach(std::uint64_t offset, std::uint64_t width) {
    if (!settled()) return std::nullopt;
    std::optional<HeldBytes> part = walkedPart(reader_, offset, width, stopped_);
    if (part) extend(offset + width);
    unknown_ = !part && !stopped_;
    return part;
}

std::optional<LeastLength> FurthestEnd::least() const {
    if (unknown_) return std::nullopt;
    if (stopped_) return LeastLength{std::max(furthest_, stopped_->bytes), false};
    return LeastLength{furthest_, true};
}

std::string trackerText(const TrackerId& id, std::uint32_t field) {
    std::string text(id.program);
    if (field > id.versionsUpTo) return text;
    switch (id.digits) {
        case VersionDigits::XYY:
            return text + ' ' + hexDigit(field >> 8) + '.' + hexDigit(field >> 4) + hexDigit(field);
        case VersionDigits::XYZ:
            return text + ' ' + hexDigit(field >> 8) + '.' + hexDigit(field >> 4) + '.' + hexDigit(field);
        case VersionDigits::None: break;
    }
    return text;
}

}  // namespace modpeek::readings
