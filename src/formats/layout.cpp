/*
 * Turns a layout's field descriptions into values. `readField` picks the source: the examined file
 * for a combined field, otherwise the whole file's bytes or the part that `within` finds, which
 * `readIn` then decodes. `Examined::part` remembers the parts it found, so fields that share one
 * do not repeat its walk. A read that finds nothing becomes an empty `Value`, not an error.
 */
#include "formats/layout.h"

#include <cstdio>

namespace modpeek {

std::optional<HeldBytes> Examined::part(PartOf find) const {
    for (std::size_t i = 0; i < found_; ++i) {
        if (parts_[i].find == find) return parts_[i].part;
    }
    if (found_ == parts_.size()) return find(*this);
    // A part that the file lacks is stored as well, so a failed search is not repeated either.
    parts_[found_] = {find, find(*this)};
    return parts_[found_++].part;
}

namespace {

Value readIn(const Field& field, const HeldBytes& bytes) {
    switch (field.reading) {
        case Reading::Byte: return valueOf(bytes.byte(field.offset));
        case Reading::LE16: return valueOf(bytes.le16(field.offset));
        case Reading::BE16: return valueOf(bytes.be16(field.offset));
        case Reading::LE32: return valueOf(bytes.le32(field.offset));
        case Reading::BE32: return valueOf(bytes.be32(field.offset));
        case Reading::Text: return valueOf(bytes.text(field.offset, field.width));
        case Reading::Computed: return field.compute(bytes);
        // `readField` handles these before it calls `readIn`, since they need the examined file
        // and not just bytes.
        case Reading::Combined: break;
    }
    return {};
}

}  // namespace

Value readField(const Field& field, const Examined& file) {
    if (field.reading == Reading::Combined) return field.combine(file);
    if (field.within == nullptr) return readIn(field, file.bytes());
    const std::optional<HeldBytes> part = file.part(field.within);
    return part ? readIn(field, *part) : Value();
}

std::string hexVersionWords(const Value& value) {
    const auto* number = std::get_if<std::int64_t>(&value);
    if (number == nullptr) return {};
    char text[24];
    // 0x0214 splits into 0x02 and 0x14 and gives "2.14"; 0x1234 gives "0x1234"; 70000 does not fit
    // 16 bits and stays decimal.
    if (*number < 0 || *number > 0xFFFF) {
        std::snprintf(text, sizeof text, "%lld", static_cast<long long>(*number));
    } else if (*number > 0x0FFF) {
        std::snprintf(text, sizeof text, "0x%04llX", static_cast<long long>(*number));
    } else {
        std::snprintf(text, sizeof text, "%llX.%02llX", static_cast<long long>(*number >> 8),
                      static_cast<long long>(*number & 0xFF));
    }
    return text;
}

}  // namespace modpeek
