/*
 * Turns the offsets and ID fields of module files into names, lengths and version texts. A table
 * of offsets is read in one piece, then each slot's header is checked for its signature before a
 * name is decoded from it. The length walk stands apart: parts are reached one by one, the largest
 * end is kept, and the first part that fails stops all later ones, so least() is asked after the
 * walk.
 */
#include "formats/modules/module_readers.h"

#include <algorithm>

namespace modpeek::readings {
namespace {

char hexDigit(std::uint32_t value) { return "0123456789ABCDEF"[value & 0xF]; }

Value nameInHeader(FileReader& reader, std::uint64_t offset, const NameField& name) {
    const std::optional<HeldBytes> header = reader.bytes(offset, name.at + name.width);
    if (!header || !header->startsWith(0, name.signature)) return {};
    return name.decode(*header->raw(name.at, name.width), name.charset);
}

}  // namespace

Value slotName(FileReader& reader, std::uint64_t offset, const std::optional<HeldBytes>& header,
               const NameField& name) {
    if (offset == 0) return std::string();
    if (!reader.step()) return {};
    if (!header) return nameInHeader(reader, offset, name);
    if (!header->startsWith(0, name.signature)) return {};
    return name.decode(*header->raw(name.at, name.width), name.charset);
}

std::vector<Value> namesOfTable(FileReader& reader, std::uint64_t tableAt, std::uint64_t count,
                                std::span<const NameField> names) {
    const std::optional<HeldBytes> table = reader.bytes(tableAt, 4 * count);
    if (!table) return std::vector<Value>(names.size());
    std::vector<ValueList> lists(names.size());
    for (ValueList& list : lists) list.reserve(static_cast<std::size_t>(count));
    for (std::uint64_t slot = 0; slot < count; ++slot) {
        const std::uint64_t offset = *table->le32(4 * slot);
        // No header is passed on, so each name makes its own read and its own step: ten slots with
        // headers and two names take 20 steps.
        for (std::size_t i = 0; i < names.size(); ++i) lists[i].push_back(slotName(reader, offset, std::nullopt, names[i]));
    }
    return {lists.begin(), lists.end()};
}

std::optional<HeldBytes> FurthestEnd::reach(std::uint64_t offset, std::uint64_t width) {
    if (!settled()) return std::nullopt;
    std::optional<HeldBytes> part = walkedPart(reader_, offset, width, stopped_);
    if (part) extend(offset + width);
    // A failed part that left no bound in stopped_ has no known end, and least() then gives none
    // instead of a length that is too short.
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
            // hexDigit keeps the low four bits, so the shifts need no mask: 0x5214 gives 2, 1 and
            // 4, written "2.14" here and "2.1.4" below.
            return text + ' ' + hexDigit(field >> 8) + '.' + hexDigit(field >> 4) + hexDigit(field);
        case VersionDigits::XYZ:
            return text + ' ' + hexDigit(field >> 8) + '.' + hexDigit(field >> 4) + '.' + hexDigit(field);
        case VersionDigits::None: break;
    }
    return text;
}

}  // namespace modpeek::readings
