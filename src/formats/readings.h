// Small readings that several layouts share: flags, masks and counts of a run of bytes.
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "formats/layout.h"

namespace modpeek::readings {

// A byte held at `offset` in the range from `lowest` to `highest`.
inline bool byteIn(const HeldBytes& bytes, std::uint64_t offset, std::uint32_t lowest, std::uint32_t highest) {
    const auto value = bytes.byte(offset);
    return value && *value >= lowest && *value <= highest;
}

inline bool upperLetter(const HeldBytes& bytes, std::uint64_t offset) { return byteIn(bytes, offset, 'A', 'Z'); }

// Every byte of a list below a bound, or equal to the list's end marker.
inline bool listBelow(const HeldBytes& bytes, std::uint64_t from, std::uint64_t count, std::uint32_t bound,
                      std::optional<std::uint32_t> marker = std::nullopt) {
    if (!bytes.holds(from, count)) return false;
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint32_t value = *bytes.byte(from + i);
        if (value >= bound && value != marker) return false;
    }
    return true;
}

// A value that the file does not hold, such as a chip tune's length, which is its replayer's to
// know, under a key that records of its kind still give.
inline Value notInTheFile(const HeldBytes&) { return {}; }

// A signature's verdict where it decodes nothing on the way.
inline std::optional<SignatureFacts> matched(bool matches) {
    if (!matches) return std::nullopt;
    return SignatureFacts{};
}

// A text as a template's argument: a signature's bytes, its last zero left out.
template <std::size_t Size>
struct Literal {
    char bytes[Size];
    consteval Literal(const char (&text)[Size]) {
        for (std::size_t i = 0; i < Size; ++i) bytes[i] = text[i];
    }
    constexpr std::string_view view() const { return {bytes, Size - 1}; }
};

// The signature of a kind whose file begins with these bytes, and that is all it checks.
template <Literal Signature>
std::optional<SignatureFacts> beginsWith(const HeldBytes& bytes, FileReader&) {
    return matched(bytes.startsWith(0, Signature.view()));
}

// What the signature decoded: an ID3v2 tag's version or MultiTracker's and MED's, MultiTracker's
// and ProTracker's channels.
inline Value signatureVersion(const Examined& file) { return valueOf(file.facts().version); }
inline Value signatureChannels(const Examined& file) { return valueOf(file.facts().channels); }

// How many of the `Count` bytes from `From` are not zero; none unless all are held.
template <std::uint32_t From, std::uint32_t Count>
Value nonZeroBytes(const HeldBytes& bytes) {
    if (!bytes.holds(From, Count)) return {};
    std::int64_t count = 0;
    for (std::uint32_t i = 0; i < Count; ++i) count += *bytes.byte(From + i) != 0;
    return count;
}

// A text of `Width` bytes at `Offset` in Latin-1, as Windows-1252 reads it, up to the zeros that
// pad it.
template <std::uint32_t Offset, std::uint32_t Width>
Value latin1Field(const HeldBytes& bytes) {
    const std::optional<std::string_view> stored = bytes.raw(Offset, Width);
    if (!stored) return {};
    return decodedText(*stored, Charset::Windows1252);
}

// The value of a decimal digit stored as text; none for any other byte.
constexpr std::optional<std::uint32_t> digitValue(std::uint32_t byte) {
    if (byte < '0' || byte > '9') return std::nullopt;
    return byte - '0';
}

inline std::optional<std::uint32_t> digitAt(const HeldBytes& bytes, std::uint64_t offset) {
    const auto byte = bytes.byte(offset);
    if (!byte) return std::nullopt;
    return digitValue(*byte);
}

template <std::uint32_t Offset, unsigned Bit>
Value byteBit(const HeldBytes& bytes) {
    const auto value = bytes.byte(Offset);
    if (!value) return {};
    return (*value >> Bit & 1) != 0;
}

template <std::uint32_t Offset, unsigned Bit>
Value le16Bit(const HeldBytes& bytes) {
    const auto value = bytes.le16(Offset);
    if (!value) return {};
    return (*value >> Bit & 1) != 0;
}

template <std::uint32_t Offset, std::uint32_t Mask>
Value byteMasked(const HeldBytes& bytes) {
    const auto value = bytes.byte(Offset);
    if (!value) return {};
    return static_cast<std::int64_t>(*value & Mask);
}

// A count stored as one less than itself.
template <std::uint32_t Offset>
Value bytePlusOne(const HeldBytes& bytes) {
    const auto value = bytes.byte(Offset);
    if (!value) return {};
    return static_cast<std::int64_t>(*value) + 1;
}

// A 32-bit field's value where a 64-bit one may stand instead.
inline std::optional<std::uint64_t> valueOrNone(std::optional<std::uint32_t> value) {
    if (!value) return std::nullopt;
    return *value;
}

// A quotient rounded half up; none for a divisor of zero.
inline Value roundedQuotient(std::uint64_t dividend, std::uint64_t divisor) {
    if (divisor == 0) return {};
    return static_cast<std::int64_t>((dividend + divisor / 2) / divisor);
}

// A rate stored as a real number, rounded to the nearest whole one; past what a count holds, the
// real number itself.
inline Value wholeRate(double rate) {
    const double rounded = std::floor(rate + 0.5);
    if (rounded < 9.2e18) return static_cast<std::int64_t>(rounded);
    return rounded;
}

// A length of time in seconds; none for a rate of zero, or one so small that the time is
// past a double.
inline Value seconds(double amount, double rate) {
    if (!(rate > 0) || !std::isfinite(amount / rate)) return {};
    return amount / rate;
}

// The name in each entry of a list of `stride`-byte entries, `width` bytes at `nameAt` in it,
// for as many entries as the list holds whole.
ValueList namesInList(const HeldBytes& list, std::uint64_t stride, std::uint64_t nameAt, std::uint64_t width);

// The four-byte little-endian lengths at `at` in each entry of such a list, added up.
std::uint64_t sumOfLengths(const HeldBytes& list, std::uint64_t stride, std::uint64_t at);

// A stored text of lines `width` bytes each, the last one perhaps shorter, with nothing between
// them: each line decoded as a name is, the lines joined by line feeds.
std::string fixedWidthLines(std::string_view stored, std::uint64_t width);

// A stored text up to its first zero, whose lines end in a carriage return, a line feed or
// both: each line decoded as a name is, the lines joined by line feeds.
std::string textLines(std::string_view stored, Charset charset = Charset::Cp437);

// A file that ends inside the fixed part of its kind's header, `header` bytes, is cut, whatever
// the rest would have said: that part is then its least length, as a bound.
inline std::optional<LeastLength> cutInsideHeader(const Examined& file, std::uint64_t header) {
    if (file.bytes().fileSize() >= header) return std::nullopt;
    return LeastLength{header, false};
}

// The walk's next part of `width` bytes at `offset`, a step of the work budget: none where the
// file ends before it, which `least` then records as a bound, or where the read failed or a
// budget ran out, which leaves `least` unknown.
std::optional<HeldBytes> walkedPart(FileReader& reader, std::uint64_t offset, std::uint64_t width,
                                    std::optional<LeastLength>& least);

}  // namespace modpeek::readings
