// The header layouts of the kinds whose screens only name them: for each kind, its values in
// the order a collection record lists them, each read from the bytes the file holds.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "formats/held_bytes.h"

namespace modpeek {

// No value (the file does not hold it, or its condition fails), a number, a boolean or a text.
using Value = std::variant<std::monostate, std::int64_t, double, bool, std::string>;

template <typename T>
Value valueOf(const std::optional<T>& read) {
    if (!read) return {};
    if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, bool> || std::is_same_v<T, double>) {
        return *read;
    } else {
        return static_cast<std::int64_t>(*read);
    }
}

enum class Reading { Byte, LE16, BE16, LE32, BE32, Text, Computed };

// The part of a file that some fields lie in, such as a chunk found by a walk; empty where the
// file holds no such part.
using PartOf = HeldBytes (*)(const HeldBytes& bytes);

// One value of a layout: a plain field at an offset of a width and a byte order, or, where the
// value needs a walk or a sum, a function of the bytes. Either is read from the whole file, or
// from the part of it that `within` finds, its offsets counted from the part's start.
struct Field {
    std::string_view key;
    Reading reading;
    std::uint32_t offset = 0;
    std::uint32_t width = 0;  // a text's bytes
    Value (*compute)(const HeldBytes&) = nullptr;
    PartOf within = nullptr;
};

constexpr Field byteField(std::string_view key, std::uint32_t offset) { return {key, Reading::Byte, offset}; }
constexpr Field le16Field(std::string_view key, std::uint32_t offset) { return {key, Reading::LE16, offset}; }
constexpr Field be16Field(std::string_view key, std::uint32_t offset) { return {key, Reading::BE16, offset}; }
constexpr Field le32Field(std::string_view key, std::uint32_t offset) { return {key, Reading::LE32, offset}; }
constexpr Field be32Field(std::string_view key, std::uint32_t offset) { return {key, Reading::BE32, offset}; }
constexpr Field textField(std::string_view key, std::uint32_t offset, std::uint32_t width) {
    return {key, Reading::Text, offset, width};
}
constexpr Field computedField(std::string_view key, Value (*compute)(const HeldBytes&)) {
    return {key, Reading::Computed, 0, 0, compute};
}
constexpr Field fieldIn(PartOf part, Field field) {
    field.within = part;
    return field;
}

struct KindLayout {
    std::string_view kind;
    std::span<const Field> fields;
};

// The tables of the tracker kinds and of the sound-file kinds.
std::span<const KindLayout> trackerLayouts();
std::span<const KindLayout> soundLayouts();

struct KeyedValue {
    std::string_view key;
    Value value;
};

// Every value of the kind's layout, in its order; none for a kind without one.
std::vector<KeyedValue> headerValues(std::string_view kind, const HeldBytes& bytes);

// One field read from the bytes.
Value readField(const Field& field, const HeldBytes& bytes);

}  // namespace modpeek
