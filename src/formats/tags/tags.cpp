#include "formats/tags/tags.h"

#include <algorithm>
#include <array>
#include <vector>

#include "formats/chunks.h"
#include "text/utf8.h"

namespace modpeek::readings {

namespace {

// No text of a tag is longer than this; a frame or block that is (cover art) is passed over.
constexpr std::uint64_t kLongestText = 64 * 1024;

// A Latin-1 byte is the code point of the same number, so each is appended as one character. The
// cast to unsigned char matters where char is signed: 0xE9 would otherwise become a huge code
// point.
std::string fromLatin1(std::string_view text) {
    std::string out;
    for (const char c : text) appendUtf8(out, static_cast<unsigned char>(c));
    return out;
}

// UTF-16 of the given order up to its first zero unit; a lone surrogate is U+FFFD.
std::string fromUtf16(std::string_view text, bool bigEndian) {
    std::string out;
    const auto unit = [&](std::size_t at) -> char32_t {
        const auto first = static_cast<unsigned char>(text[at]);
        const auto second = static_cast<unsigned char>(text[at + 1]);
        return bigEndian ? char32_t(first << 8 | second) : char32_t(second << 8 | first);
    };
    // Stops where fewer than two bytes are left, so an odd last byte is ignored.
    for (std::size_t at = 0; at + 1 < text.size(); at += 2) {
        const char32_t c = unit(at);
        if (c == 0) break;
        // A high surrogate counts only together with the low one after it. D83D DE00 gives 0x10000
        // + (0x3D << 10) + 0x200 = 0x1F600; the extra step of 2 passes over the low unit.
        if (c >= 0xD800 && c < 0xDC00 && at + 3 < text.size()) {
            const char32_t low = unit(at + 2);
            if (low >= 0xDC00 && low < 0xE000) {
                appendUtf8(out, 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00));
                at += 2;
                continue;
            }
        }
        appendUtf8(out, c >= 0xD800 && c < 0xE000 ? char32_t{0xFFFD} : c);
    }
    return out;
}

// RIFF INFO texts were Latin-1 by the old Windows; ffmpeg and others write UTF-8, which a text
// that is valid UTF-8 is taken to be (Latin-1 text seldom is).
std::string fromUtf8OrLatin1(std::string_view text) { return validUtf8(text) ? std::string(text) : fromLatin1(text); }

// Without a zero, find returns npos and substr keeps the whole text.
std::string untilZero(std::string_view text) { return std::string(text.substr(0, text.find('\0'))); }

// A tag's text as stored, blanks and all, but for zeros that end it; none where it is empty.
std::optional<std::string> nonEmpty(std::string text) {
    while (!text.empty() && text.back() == '\0') text.pop_back();
    if (text.empty()) return std::nullopt;
    return text;
}

// A text of a fixed width, which the format pads with blanks or zeros: the padding is not kept.
std::optional<std::string> unpadded(std::string text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
    return nonEmpty(std::move(text));
}

// An ID3v2 text frame: its encoding byte, then the text; the first of several values counts.
std::optional<std::string> id3Text(std::string_view data) {
    if (data.empty()) return std::nullopt;
    const std::string_view text = data.substr(1);
    switch (data[0]) {
        case 0: return nonEmpty(fromLatin1(untilZero(text)));
        // Without a mark the text is read as little-endian from its first byte, and nothing is
        // skipped.
        case 1: {  // UTF-16 after its byte order mark
            if (text.size() < 2) return std::nullopt;
            const bool bigEndian = text[0] == '\xFE' && text[1] == '\xFF';
            const bool mark = bigEndian || (text[0] == '\xFF' && text[1] == '\xFE');
            return nonEmpty(fromUtf16(text.substr(mark ? 2 : 0), bigEndian));
        }
        case 2: return nonEmpty(fromUtf16(text, true));
        case 3: return nonEmpty(untilZero(text));
        default: return std::nullopt;
    }
}

// Unsynchronisation put a zero after every 0xFF; taking them out gives the bytes back.
std::string resynchronised(std::string_view stored) {
    std::string out;
    for (std::size_t i = 0; i < stored.size(); ++i) {
        out += stored[i];
        // Drops only the one zero straight after an 0xFF: FF 00 00 becomes FF 00. An 0xFF that
        // ends the data stays as it is.
        if (stored[i] == '\xFF' && i + 1 < stored.size() && stored[i + 1] == '\0') ++i;
    }
    return out;
}

// A key in capitals, as Vorbis comments and APEv2 items compare theirs.
std::string capitals(std::string_view key) {
    std::string upper(key);
    for (char& c : upper) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    return upper;
}

// The frames of a tag of this version, their bytes from `bytesAt`: every step moves on by a
// whole frame header at least, so the walk ends.
template <typename BytesAt>
void readFrames(BytesAt bytesAt, std::uint64_t at, std::uint64_t end, int major, bool unsynchronised, Tags& tags) {
    static constexpr TagKeys kVersion2{"TT2", "TP1", "TAL", "", "TYE"};
    static constexpr TagKeys kVersion3{"TIT2", "TPE1", "TALB", "", "TYER"};
    static constexpr TagKeys kVersion4{"TIT2", "TPE1", "TALB", "TDRC", "TYER"};
    const TagKeys& ids = major == 2 ? kVersion2 : major == 3 ? kVersion3 : kVersion4;
    const std::uint64_t idWidth = major == 2 ? 3 : 4;
    const std::uint64_t headerWidth = major == 2 ? 6 : 10;
    while (end - at >= headerWidth) {
        const std::optional<HeldBytes> header = bytesAt(at, headerWidth);
        if (!header || *header->byte(0) == 0 || !header->step()) return;  // padding, or the budget spent
        const std::string_view id = *header->raw(0, idWidth);
        const std::uint64_t size = major == 2   ? *header->be24(3)
                                   : major == 3 ? *header->be32(4)
                                                : *header->synchsafe(4);
        const std::uint32_t flags = major == 2 ? 0 : *header->be16(8);
        if (size > end - at - headerWidth) return;
        // Compressed or encrypted frames are passed over; version 4 may give the data's length first.
        const bool skipped = major == 3 ? (flags & 0xC0) != 0 : major == 4 && (flags & 0x0C) != 0;
        const std::uint64_t lengthField = major == 4 && (flags & 0x01) != 0 ? 4 : 0;
        if (!skipped && size <= kLongestText && size >= lengthField && id.starts_with("T")) {
            if (const std::optional<HeldBytes> data = bytesAt(at + headerWidth + lengthField, size - lengthField)) {
                std::string_view stored = *data->raw(0, data->size());
                const bool frameUnsynchronised = major == 4 && (unsynchronised || (flags & 0x02) != 0);
                keepTag(tags, ids, id, id3Text(frameUnsynchronised ? resynchronised(stored) : std::string(stored)));
            }
        }
        at += headerWidth + size;
    }
}

}  // namespace

Tags id3v2Tags(FileReader& reader, std::uint64_t tagAt) {
    Tags tags;
    const std::optional<HeldBytes> header = reader.bytes(tagAt, 10);
    const std::optional<Id3Tag> tag = header ? id3Tag(*header) : std::nullopt;
    // Rejects a length that would wrap tagAt + tag->length, on which the end of the frames
    // depends.
    if (!tag || tag->length > UINT64_MAX - tagAt) return tags;
    const std::uint32_t flags = *header->byte(5);
    const bool footer = tag->majorVersion == 4 && (flags & 0x10) != 0;
    // The footer belongs to the tag's length but holds no frames, so the walk must stop 10 bytes
    // earlier.
    const std::uint64_t end = tagAt + tag->length - (footer ? 10 : 0);
    const bool unsynchronised = (flags & 0x80) != 0;
    std::uint64_t at = tagAt + 10;
    if ((flags & 0x40) != 0 && tag->majorVersion >= 3) {  // an extended header
        const std::optional<HeldBytes> extended = reader.bytes(at, 4);
        if (!extended) return tags;
        // Version 3 does not count the size field itself, hence the added 4; version 4 counts the
        // whole extended header.
        at += tag->majorVersion == 3 ? 4 + std::uint64_t{*extended->be32(0)} : *extended->synchsafe(0);
    }
    // An extended header may claim more than the tag holds; readFrames needs a start that is not
    // past the end.
    if (at > end) return tags;
    if (unsynchronised && tag->majorVersion < 4) {
        // Before version 4 the whole tag was unsynchronised, frame headers too: it is read whole.
        const std::optional<HeldBytes> stored = reader.bytes(at, end - at);
        if (!stored) return tags;
        const std::string plain = resynchronised(*stored->raw(0, stored->size()));
        // A view into plain, which must therefore outlive the walk. Offsets now count from the
        // first frame, not from the start of the file, and the reader's budget is still the one
        // charged.
        const HeldBytes held(std::span(reinterpret_cast<const std::uint8_t*>(plain.data()), plain.size()),
                             plain.size(), &reader.budget());
        const auto bytesAt = [&](std::uint64_t offset, std::uint64_t width) -> std::optional<HeldBytes> {
            if (!held.holds(offset, width)) return std::nullopt;
            return held.part(offset, width);
        };
        readFrames(bytesAt, 0, plain.size(), tag->majorVersion, false, tags);
        return tags;
    }
    const auto bytesAt = [&](std::uint64_t offset, std::uint64_t width) { return reader.bytes(offset, width); };
    readFrames(bytesAt, at, end, tag->majorVersion, unsynchronised, tags);
    return tags;
}

bool endsWithId3v1(FileReader& reader, std::uint64_t after) {
    // The size is tested first because the subtraction would wrap for a file shorter than 128
    // bytes.
    if (reader.fileSize() < 128 || reader.fileSize() - 128 < after) return false;
    const std::optional<HeldBytes> tail = reader.bytes(reader.fileSize() - 128, 3);
    return tail && tail->startsWith(0, "TAG");
}

Tags id3v1Tags(FileReader& reader, std::uint64_t after) {
    Tags tags;
    if (!endsWithId3v1(reader, after)) return tags;
    const std::optional<HeldBytes> tag = reader.bytes(reader.fileSize() - 128, 128);
    if (!tag) return tags;
    const auto field = [&](std::uint64_t at, std::uint64_t width) {
        return unpadded(fromLatin1(untilZero(*tag->raw(at, width))));
    };
    tags.title = field(3, 30);
    tags.artist = field(33, 30);
    tags.album = field(63, 30);
    tags.date = field(93, 4);
    return tags;
}

Tags vorbisComments(const HeldBytes& comments) {
    Tags tags;
    const auto vendor = comments.le32(0);
    if (!vendor) return tags;
    std::uint64_t at = 4 + std::uint64_t{*vendor};
    const auto count = comments.le32(at);
    if (!count) return tags;
    at += 4;
    for (std::uint32_t i = 0; i < *count; ++i) {
        const auto length = comments.le32(at);
        if (!length || !comments.holds(at + 4, *length) || !comments.step()) break;
        const std::string_view entry = *comments.raw(at + 4, *length);
        at += 4 + std::uint64_t{*length};
        const std::size_t equals = entry.find('=');
        if (equals == std::string_view::npos) continue;
        static constexpr TagKeys kVorbisKeys{"TITLE", "ARTIST", "ALBUM", "DATE"};
        keepTag(tags, kVorbisKeys, capitals(entry.substr(0, equals)), nonEmpty(std::string(entry.substr(equals + 1))));
    }
    return tags;
}

Tags flacTags(FileReader& reader, std::uint64_t start) {
    // The metadata blocks after "fLaC": a last-block flag and type, then a 24-bit length.
    for (std::uint64_t at = start + 4;;) {
        const std::optional<HeldBytes> header = reader.bytes(at, 4);
        if (!header || !reader.step()) return {};
        const std::uint32_t type = *header->byte(0) & 0x7F;
        const std::uint64_t length = *header->be24(1);
        // This test comes before that of the last-block flag, because the comment block may itself
        // be the last one.
        if (type == 4) {
            const std::optional<HeldBytes> block =
                length <= FileReader::kMostBytes ? reader.bytes(at + 4, length) : std::nullopt;
            return block ? vorbisComments(*block) : Tags();
        }
        if ((*header->byte(0) & 0x80) != 0) return {};
        at += 4 + length;
    }
}

Tags apeTags(FileReader& reader, std::uint64_t after) {
    constexpr std::uint64_t kFooter = 32;
    const std::uint64_t end = reader.fileSize() - (endsWithId3v1(reader, after) ? 128 : 0);
    if (end < after || end - after < kFooter) return {};
    const std::optional<HeldBytes> footer = reader.bytes(end - kFooter, kFooter);
    if (!footer || !footer->startsWith(0, "APETAGEX")) return {};
    const std::uint64_t size = *footer->le32(12);  // the items and the footer
    const std::uint32_t count = *footer->le32(16);
    if (size < kFooter || size > end - after || size - kFooter > kLongestText) return {};
    const std::optional<HeldBytes> items = reader.bytes(end - size, size - kFooter);
    if (!items) return {};
    Tags tags;
    std::uint64_t at = 0;
    for (std::uint32_t i = 0; i < count && items->size() - at >= 8 && reader.step(); ++i) {
        const std::uint64_t length = *items->le32(at);
        const std::uint32_t flags = *items->le32(at + 4);
        const std::string_view rest = *items->raw(at + 8, items->size() - at - 8);
        const std::size_t keyEnd = rest.find('\0');
        if (keyEnd == std::string_view::npos || length > rest.size() - keyEnd - 1) break;
        at += 8 + keyEnd + 1 + length;
        // Bits 1 and 2 of the flags: 0 is UTF-8 text, the others binary data or a locator.
        if ((flags >> 1 & 3) != 0) continue;
        static constexpr TagKeys kApeKeys{"TITLE", "ARTIST", "ALBUM", "YEAR"};
        keepTag(tags, kApeKeys, capitals(rest.substr(0, keyEnd)),
                nonEmpty(std::string(rest.substr(keyEnd + 1, static_cast<std::size_t>(length)))));
    }
    return tags;
}

std::optional<Tags> riffInfoTags(FileReader& reader, std::uint64_t itemsAt, std::uint64_t size) {
    // The size includes the 4 bytes of the list's type, which lie before itemsAt, so the items
    // take size - 4 bytes. Null means that this is no usable list, while a list that cannot be
    // read gives empty tags.
    if (size < 4 || size > kLongestText) return std::nullopt;
    Tags tags;
    const std::optional<HeldBytes> list =
        reader.bytes(itemsAt, std::min<std::uint64_t>(size - 4, reader.fileSize() - itemsAt));
    if (!list) return tags;
    for (std::uint64_t item = 0; list->holds(item, 8) && list->step();) {
        const std::uint64_t length = *list->le32(item + 4);
        const std::optional<std::string_view> text = list->raw(item + 8, length);
        if (!text) break;  // an item cut by its list or the file
        std::optional<std::string> value = nonEmpty(fromUtf8OrLatin1(untilZero(*text)));
        if (list->startsWith(item, "INAM")) tags.title = value;
        if (list->startsWith(item, "IART")) tags.artist = value;
        if (list->startsWith(item, "IPRD")) tags.album = value;
        if (list->startsWith(item, "ICRD")) tags.date = value;
        // Items are padded to an even length, and the pad byte is not in the stored length: a text
        // of 5 bytes takes 8 + 5 + 1 = 14.
        item += 8 + length + length % 2;
    }
    return tags;
}

Tags oggTags(const HeldBytes& bytes, FileReader& reader) {
    // The first page's length, and the second's header, lacing values and body.
    const auto pageLength = [&](const HeldBytes& page, std::uint64_t lacingAt) -> std::optional<std::uint64_t> {
        const auto segments = page.byte(26);
        if (!segments) return std::nullopt;
        std::uint64_t body = 0;
        // Each lacing value is the size of one segment, so their sum is the size of the body. A
        // page with a single segment of 30 bytes is 27 + 1 + 30 = 58 bytes long.
        const std::optional<HeldBytes> lacing = reader.bytes(lacingAt, *segments);
        if (!lacing || !lacing->step(*segments)) return std::nullopt;
        for (std::uint64_t i = 0; i < *segments; ++i) body += *lacing->byte(i);
        return 27 + std::uint64_t{*segments} + body;
    };
    const std::optional<std::uint64_t> first = pageLength(bytes, 27);
    const std::optional<HeldBytes> second = first ? reader.bytes(*first, 27) : std::nullopt;
    if (!second || !second->startsWith(0, "OggS")) return {};
    const std::optional<std::uint64_t> secondLength = pageLength(*second, *first + 27);
    if (!secondLength) return {};
    // The body begins after the fixed 27 bytes and one lacing byte for each segment.
    const std::uint64_t bodyAt = *first + 27 + *second->byte(26);
    const std::optional<HeldBytes> packet =
        reader.bytes(bodyAt, std::min(*first + *secondLength - bodyAt, kLongestText));
    if (!packet) return {};
    // Vorbis and Opus name the packet; Ogg FLAC's is a metadata block; Speex's is the comments.
    std::uint64_t at = 0;
    // Sets at to the length of the prefix before the comments: 7 or 8 bytes of name, or the 4-byte
    // header of a FLAC block. The FLAC and Speex tests look at offset 28, where the first page's
    // body begins when it has one lacing value.
    if (packet->startsWith(0, "\x03vorbis")) at = 7;
    else if (packet->startsWith(0, "OpusTags")) at = 8;
    else if (bytes.startsWith(28, "\x7F" "FLAC") && (packet->byte(0).value_or(0) & 0x7F) == 4) at = 4;
    else if (!bytes.startsWith(28, "Speex   ")) return {};
    // The inner min keeps the subtraction from wrapping where the packet is shorter than the
    // prefix. Comments that run on past the second page are read only as far as the packet holds
    // them.
    return vorbisComments(packet->part(at, packet->size() - std::min(at, packet->size())));
}

std::optional<std::string> latin1Text(FileReader& reader, std::uint64_t at, std::uint64_t size) {
    // Tested before the read, so that an overlong chunk is never fetched.
    if (size > kLongestText) return std::nullopt;
    const std::optional<HeldBytes> data = reader.bytes(at, size);
    return data ? nonEmpty(fromLatin1(untilZero(*data->raw(0, data->size())))) : std::nullopt;
}

void keepTag(Tags& tags, const TagKeys& keys, std::string_view key, std::optional<std::string> text) {
    if (!text || key.empty()) return;
    if (key == keys.title && !tags.title) tags.title = text;
    if (key == keys.artist && !tags.artist) tags.artist = text;
    if (key == keys.album && !tags.album) tags.album = text;
    if ((key == keys.date || key == keys.otherDate) && !tags.date) tags.date = text;
}

Tags preferredTags(Tags first, Tags second) {
    // One tag is taken whole and values are not mixed: a first tag with only a title hides the
    // artist of the second.
    const bool any = first.title || first.artist || first.album || first.date;
    return any ? std::move(first) : std::move(second);
}

std::optional<Id3Tag> id3Tag(const HeldBytes& bytes) {
    const auto major = bytes.byte(3);
    const auto revision = bytes.byte(4);
    const auto flags = bytes.byte(5);
    if (!bytes.startsWith(0, "ID3") || !major || *major < 2 || *major > 4 || !revision || *revision == 255 ||
        !flags || !bytes.holds(6, 4)) {
        return std::nullopt;
    }
    for (std::uint64_t i = 6; i < 10; ++i) {
        // Each size byte carries 7 bits, so a set high bit shows that this is not a tag header.
        if (*bytes.byte(i) >= 128) return std::nullopt;
    }
    const std::uint64_t size = *bytes.synchsafe(6);
    // Only version 4 has a footer, flagged by bit 4.
    const bool footer = *major == 4 && (*flags & 0x10) != 0;
    // The stored size leaves out the header and the footer. A stored 257 gives a length of 267, or
    // 277 with a footer.
    return Id3Tag{static_cast<int>(*major), 10 + size + (footer ? 10 : 0)};
}

SignatureFacts afterTag(const HeldBytes& bytes) {
    SignatureFacts facts;
    // Without a valid tag the facts keep their defaults.
    if (const std::optional<Id3Tag> tag = id3Tag(bytes)) {
        facts.version = tag->majorVersion;
        facts.dataStart = tag->length;
    }
    return facts;
}

}  // namespace modpeek::readings
