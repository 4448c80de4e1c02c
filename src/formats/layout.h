// How a kind's header is laid out: its values in the order a collection record lists them, each
// read from the bytes the file holds, from a part of them such as a chunk, or from what the
// kind's signature already decoded.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "capture/header_record.h"
#include "formats/file_reader.h"
#include "formats/held_bytes.h"
#include "formats/walk_memo.h"

namespace modpeek {

struct Value;
using ValueList = std::vector<Value>;

// No value (the file does not hold it, or its condition fails), a number, a boolean, a text, or
// a list of values, such as one for each channel.
struct Value : std::variant<std::monostate, std::int64_t, double, bool, std::string, ValueList> {
    using variant::variant;
};

template <typename T>
Value valueOf(const std::optional<T>& read) {
    if (!read) return {};
    if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, bool> || std::is_same_v<T, double>) {
        return *read;
    } else {
        return static_cast<std::int64_t>(*read);
    }
}

// What a signature decoded on its way to its verdict, handed on to the kind's fields so that
// nothing is decoded twice: the channels that a ProTracker tag names, say.
struct SignatureFacts {
    std::optional<std::int64_t> channels;
    std::optional<std::int64_t> version;
    // Where the kind's own data begins past what the signature read, such as MPEG audio after
    // an ID3v2 tag.
    std::uint64_t dataStart = 0;
};

class Examined;

// The least length that a file's header implies by its own counts, offsets and lengths: exact
// where every part of the walk was read, or only a bound where the walk ran past the file's
// end (the file is then shorter than it, whatever the rest would have said).
struct LeastLength {
    std::uint64_t bytes;
    bool exact;
};
using LeastLengthOf = std::optional<LeastLength> (*)(const Examined& file);

// The part of a file that some fields lie in, such as a chunk found by a walk: its bytes, whose
// length is the part's whole length as the file gives it; none where the file holds no such part.
using PartOf = std::optional<HeldBytes> (*)(const Examined& file);

// One file as its fields are read: the bytes held, the first 128 of them as the viewer's
// record, what the signature decoded, the reader of the rest of the file, and each part that a
// field lies in, found once.
class Examined {
public:
    Examined(const HeldBytes& bytes, const HeaderRecord& header, const SignatureFacts& facts, FileReader& reader)
        : bytes_(bytes), header_(header), facts_(facts), reader_(reader) {}
    Examined(const Examined&) = delete;
    Examined& operator=(const Examined&) = delete;

    const HeldBytes& bytes() const { return bytes_; }
    const HeaderRecord& header() const { return header_; }
    const SignatureFacts& facts() const { return facts_; }
    // Where a value lies past the first read.
    FileReader& reader() const { return reader_; }
    // The part that `find` finds: found on the first call, kept for every later one.
    std::optional<HeldBytes> part(PartOf find) const;
    // What `walk` finds in the file, walked once for every field that asks.
    template <typename Found>
    const Found& parsed(Found (*walk)(const Examined&)) const {
        return walks_.of(walk, *this);
    }

private:
    struct FoundPart {
        PartOf find;
        std::optional<HeldBytes> part;
    };

    const HeldBytes& bytes_;
    const HeaderRecord& header_;
    SignatureFacts facts_;
    FileReader& reader_;
    // No layout has more parts than this; one that had would find its last ones again.
    mutable std::array<FoundPart, 4> parts_{};
    mutable std::size_t found_ = 0;
    mutable WalkMemo walks_;
};

enum class Reading { Byte, LE16, BE16, LE32, BE32, Text, Computed, Combined };

// One value of a layout: a plain field at an offset of a width and a byte order, or, where the
// value needs a walk or a sum, a function of the bytes it lies in. Either is read from the whole
// file, or from the part of it that `within` finds, its offsets counted from the part's start;
// a field whose part the file does not hold has no value. A value that needs more than one
// part, or what the signature decoded, combines them from the examined file.
struct Field {
    std::string_view key;
    Reading reading;
    std::uint32_t offset = 0;
    std::uint32_t width = 0;  // a text's bytes
    Value (*compute)(const HeldBytes&) = nullptr;
    PartOf within = nullptr;
    Value (*combine)(const Examined&) = nullptr;
    // How a report for people names the key, where the key in words is not its name: "RIFF type".
    std::string_view label = {};
    // How it writes the value, where the number the record holds is a code: "2.14" for the
    // version a tracker stores as 0x0214.
    std::string (*words)(const Value& value) = nullptr;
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
constexpr Field combinedField(std::string_view key, Value (*combine)(const Examined&)) {
    return {key, Reading::Combined, 0, 0, nullptr, nullptr, combine};
}
constexpr Field fieldIn(PartOf part, Field field) {
    field.within = part;
    return field;
}

constexpr Field labelled(std::string_view label, Field field) {
    field.label = label;
    return field;
}

constexpr Field writtenAs(std::string (*words)(const Value& value), Field field) {
    field.words = words;
    return field;
}

// A version stored as hex digits, the major version in the high byte, as trackers write it:
// 0x0214 reads "2.14". A number past 0x0FFF is another tracker's code, written in hex.
std::string hexVersionWords(const Value& value);

using Layout = std::span<const Field>;

// One field read from the examined file.
Value readField(const Field& field, const Examined& file);

}  // namespace modpeek
