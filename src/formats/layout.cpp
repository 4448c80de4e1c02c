#include "formats/layout.h"

#include <algorithm>

namespace modpeek {

Value readField(const Field& field, const HeldBytes& file) {
    const HeldBytes bytes = field.within != nullptr ? field.within(file) : file;
    switch (field.reading) {
        case Reading::Byte: return valueOf(bytes.byte(field.offset));
        case Reading::LE16: return valueOf(bytes.le16(field.offset));
        case Reading::BE16: return valueOf(bytes.be16(field.offset));
        case Reading::LE32: return valueOf(bytes.le32(field.offset));
        case Reading::BE32: return valueOf(bytes.be32(field.offset));
        case Reading::Text: return valueOf(bytes.text(field.offset, field.width));
        case Reading::Computed: return field.compute(bytes);
    }
    return {};
}

std::vector<KeyedValue> headerValues(std::string_view kind, const HeldBytes& bytes) {
    std::vector<KeyedValue> values;
    for (const std::span<const KindLayout> table : {trackerLayouts(), soundLayouts()}) {
        const auto layout = std::find_if(table.begin(), table.end(),
                                         [&](const KindLayout& l) { return l.kind == kind; });
        if (layout == table.end()) continue;
        values.reserve(layout->fields.size());
        for (const Field& field : layout->fields) values.push_back({field.key, readField(field, bytes)});
        break;
    }
    return values;
}

}  // namespace modpeek
