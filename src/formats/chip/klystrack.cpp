// klystrack songs ("cyd!song" and a version byte): a header of little-endian counts whose
// fields come and go with the version, each channel's count of sequence entries among them,
// then a title of up to 64 bytes; the instruments, sequences and patterns follow it.
#include "formats/kinds.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "formats/readings.h"

namespace modpeek {
namespace {

using namespace readings;

constexpr std::uint32_t kVersionAt = 8;
constexpr std::uint64_t kChannelsAt = 9;  // from version 6 on
// The latest version whose layout is known; the tracker itself refuses any later one.
constexpr std::uint32_t kLatestVersion = 27;
// Before version 11 the title's length is not stored: 17 bytes, its zero among them. The tracker
// keeps at most 64 bytes and a zero of any stored title.
constexpr std::uint32_t kOldTitleBytes = 17;
constexpr std::uint32_t kTitleRoom = 65;

std::optional<SignatureFacts> klystrackSignature(const HeldBytes& bytes, FileReader&) {
    return matched(bytes.startsWith(0, "cyd!song") && bytes.holds(kVersionAt, 1));
}

// Where each of the header's fields lies in a song of its version.
struct KlystrackHeader {
    std::uint32_t version = 0;
    std::uint32_t channels = 0;
    std::uint64_t instrumentsAt = 0;  // 8 bits
    std::uint64_t patternsAt = 0;     // 16 bits
    std::uint64_t speedAt = 0;        // then the second speed and the rate
    std::optional<std::uint64_t> titleAt;
    std::uint32_t titleBytes = 0;
};

// The channels, stated from version 6 on; four or three before.
std::optional<std::uint32_t> channelsOf(const HeldBytes& bytes, std::uint32_t version) {
    if (version >= 6) return bytes.byte(kChannelsAt);
    return version > 3 ? 4 : 3;
}

std::optional<KlystrackHeader> headerOf(const HeldBytes& bytes) {
    const auto version = bytes.byte(kVersionAt);
    if (!version || *version > kLatestVersion) return std::nullopt;
    const auto channels = channelsOf(bytes, *version);
    if (!channels) return std::nullopt;
    KlystrackHeader header;
    header.version = *version;
    header.channels = *channels;
    std::uint64_t at = *version >= 6 ? kChannelsAt + 1 : kChannelsAt;
    at += 2;                                // the time signature
    if (*version >= 17) at += 2;            // the sequence's step
    header.instrumentsAt = at++;
    header.patternsAt = at;
    at += 2 + 2 * std::uint64_t{*channels};  // the patterns, each channel's sequence entries
    at += 2 + 2;                            // the song's length and its loop point
    if (*version >= 12) ++at;               // the master volume
    header.speedAt = at;
    at += 3;
    if (*version > 2) at += 4;   // flags
    if (*version >= 9) ++at;     // the multiplex period
    if (*version >= 16) ++at;    // the pitch's inaccuracy
    header.titleBytes = kOldTitleBytes;
    if (*version >= 11) {
        const auto stated = bytes.byte(at++);
        if (!stated) return header;
        header.titleBytes = std::min(*stated, kTitleRoom);
    }
    if (*version >= 5) header.titleAt = at;
    return header;
}

const std::optional<KlystrackHeader>& header(const Examined& file) {
    return file.parsed(+[](const Examined& examined) { return headerOf(examined.bytes()); });
}

Value channels(const Examined& file) {
    const auto& read = header(file);
    if (!read) return {};
    return std::int64_t{read->channels};
}

// A field where the song's version places it, `Past` bytes after `At`: one byte, or two.
template <std::uint64_t KlystrackHeader::*At, std::uint64_t Past = 0, bool Wide = false>
Value headerField(const Examined& file) {
    const auto& read = header(file);
    if (!read) return {};
    const std::uint64_t offset = (*read).*At + Past;
    return valueOf(Wide ? file.bytes().le16(offset) : file.bytes().byte(offset));
}

// Up to its first zero, the tracker's 65th byte always one; a song before version 5 has none.
Value title(const Examined& file) {
    const auto& read = header(file);
    if (!read || !read->titleAt) return {};
    const std::optional<std::string_view> stored = file.bytes().raw(*read->titleAt, read->titleBytes);
    if (!stored) return {};
    return decodedText(stored->substr(0, kTitleRoom - 1), Charset::Windows1252);
}

constexpr Field kKlystrackSong[] = {
    byteField("format_version", kVersionAt),
    combinedField("title", title),
    combinedField("channels", channels),
    combinedField("instruments", headerField<&KlystrackHeader::instrumentsAt>),
    combinedField("patterns", headerField<&KlystrackHeader::patternsAt, 0, true>),
    combinedField("initial_speed", headerField<&KlystrackHeader::speedAt>),
    // Ticks a second, after the two speeds.
    combinedField("tick_rate", headerField<&KlystrackHeader::speedAt, 2>),
};

}  // namespace

namespace kinds {

extern const KindDescriptor klystrackSong = {
    .kind = "klystrack-song",
    .format = "klystrack Song",
    .test = klystrackSignature,
    .layout = kKlystrackSong,
};

}  // namespace kinds
}  // namespace modpeek
