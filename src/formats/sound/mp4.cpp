// The ISO base media file format of MP4 and M4A files: boxes of a 32-bit size (or 1 and a 64-bit
// size after the type, or 0 for the rest of the file) and a four-letter type, nested. The movie
// box ("moov") may stand after the media data, at the end of the file; it is walked box header by
// box header with positioned reads, and only the few boxes a value lies in are read.
#include "formats/kinds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "formats/chunks.h"
#include "formats/readings.h"
#include "formats/tags/tags.h"

namespace modpeek {
namespace {

using namespace readings;

// What the movie holds: whether any track is sound or video, and the first sound track's values.
struct Mp4Movie {
    bool sound = false;
    bool video = false;
    std::string codec;  // the first sound track's: "aac", "alac", "mp3", or its sample entry's type
    std::optional<std::uint32_t> sampleRate;
    std::optional<std::uint32_t> channels;
    std::optional<double> seconds;  // the media header's duration over its time scale
    // The iTunes-style tags of the movie's "udta/meta/ilst" box, as UTF-8.
    std::optional<std::string> title, artist, album, date;
};

struct Box {
    std::string type;
    std::uint64_t data;  // where its contents begin
    std::uint64_t end;
};

// The box whose header is at `at`, inside a parent that ends at `end`; none where the header is
// cut, or the box is smaller than its header or reaches past its parent.
std::optional<Box> boxAt(FileReader& reader, std::uint64_t at, std::uint64_t end) {
    if (end < at || end - at < 8) return std::nullopt;
    const std::optional<HeldBytes> header = reader.bytes(at, 8);
    if (!header) return std::nullopt;
    std::uint64_t size = *header->be32(0);
    std::uint64_t headerWidth = 8;
    if (size == 1) {
        const std::optional<HeldBytes> large = end - at >= 16 ? reader.bytes(at + 8, 8) : std::nullopt;
        if (!large) return std::nullopt;
        size = *large->be64(0);
        headerWidth = 16;
    } else if (size == 0) {
        size = end - at;
    }
    if (size < headerWidth || size > end - at) return std::nullopt;
    return Box{std::string(*header->raw(4, 4)), at + headerWidth, at + size};
}

// The first child of that type; every step moves on by a whole box, so the walk ends.
std::optional<Box> child(FileReader& reader, const Box& parent, std::string_view type) {
    for (std::uint64_t at = parent.data; at < parent.end;) {
        const std::optional<Box> box = boxAt(reader, at, parent.end);
        if (!box || !reader.step()) return std::nullopt;
        if (box->type == type) return box;
        at = box->end;
    }
    return std::nullopt;
}

std::optional<Box> path(FileReader& reader, Box box, std::initializer_list<std::string_view> types) {
    for (std::string_view type : types) {
        const std::optional<Box> next = child(reader, box, type);
        if (!next) return std::nullopt;
        box = *next;
    }
    return box;
}

// "mp4a" names MPEG-4 audio of any kind: its "esds" box's decoder configuration says which
// (0x40 and 0x66 to 0x68 are AAC, 0x69 and 0x6B MPEG audio layer III), and for AAC, in the
// decoder's own configuration after it, the channels: the sample entry's field, which AAC files
// leave at 2, does not say.
struct AudioDescription {
    std::string codec = "mp4a";
    std::optional<std::uint32_t> channels;
};

// A descriptor's size: up to four bytes of seven bits each; the fourth ends it whatever its top
// bit says.
std::optional<std::uint64_t> descriptorBody(const HeldBytes& bytes, std::uint64_t& at) {
    const auto size = bytes.sevenBitNumber(at, 4);
    if (!size) return std::nullopt;
    return size->value;
}

// The AudioSpecificConfig of AAC: a 5-bit object type (31: six more bits follow), a 4-bit rate
// index (15: a 24-bit rate follows), then 4 bits of channel configuration, 0 leaving them to
// the stream, 7 meaning eight.
std::optional<std::uint32_t> configuredChannels(const HeldBytes& config) {
    // The first 40 bits, of which the configuration holds at least 16.
    std::uint64_t bits = 0;
    unsigned held = 0;
    for (std::uint64_t i = 0; i < 5; ++i) {
        const auto byte = config.byte(i);
        bits = bits << 8 | byte.value_or(0);
        if (byte) held += 8;
    }
    unsigned at = 5;
    if ((bits >> 35) == 31) at += 6;
    const std::uint64_t rateIndex = bits >> (40 - at - 4) & 0xF;
    at += 4 + (rateIndex == 15 ? 24 : 0);
    if (at + 4 > held) return std::nullopt;
    const std::uint32_t configuration = static_cast<std::uint32_t>(bits >> (40 - at - 4) & 0xF);
    if (configuration == 0 || configuration > 7) return std::nullopt;
    return configuration == 7 ? 8 : configuration;
}

AudioDescription mp4aDescription(FileReader& reader, const Box& entry, std::uint64_t childrenAt) {
    AudioDescription description;
    const Box audio{entry.type, childrenAt, entry.end};
    const std::optional<Box> esds = child(reader, audio, "esds");
    const std::optional<HeldBytes> bytes = esds ? reader.bytes(esds->data, esds->end - esds->data) : std::nullopt;
    if (!bytes) return description;
    std::uint64_t at = 4;  // version and flags
    if (bytes->byte(at++) != 0x03u || !descriptorBody(*bytes, at)) return description;
    const auto flags = bytes->byte(at + 2);
    if (!flags) return description;
    at += 3;
    if ((*flags & 0x80) != 0) at += 2;  // a stream it depends on
    if ((*flags & 0x40) != 0) {         // a URL, after its length
        const auto length = bytes->byte(at);
        if (!length) return description;
        at += 1 + *length;
    }
    if ((*flags & 0x20) != 0) at += 2;  // an OCR stream
    if (bytes->byte(at++) != 0x04u || !descriptorBody(*bytes, at)) return description;
    const auto object = bytes->byte(at);
    if (!object) return description;
    if (*object == 0x69 || *object == 0x6B) description.codec = "mp3";
    if (*object != 0x40 && (*object < 0x66 || *object > 0x68)) return description;
    description.codec = "aac";
    // The object type, the stream type, the buffer size and two bitrates: 13 bytes.
    at += 13;
    std::optional<std::uint64_t> length;
    if (bytes->byte(at++) == 0x05u && (length = descriptorBody(*bytes, at))) {
        description.channels = configuredChannels(bytes->part(at, *length));
    }
    return description;
}

// What plays of a track whose edit list holds one edit that plays its media (ffmpeg and
// iTunes put one there that leaves out the encoder's priming samples): the edit's duration, in
// the movie's time scale. None where there is no such list, or the edits are more than one.
std::optional<double> editedSeconds(FileReader& reader, const Box& track, std::optional<std::uint32_t> movieScale) {
    const std::optional<Box> edits = path(reader, track, {"edts", "elst"});
    if (!edits || !movieScale || *movieScale == 0) return std::nullopt;
    const std::optional<HeldBytes> list =
        reader.bytes(edits->data, std::min<std::uint64_t>(edits->end - edits->data, 8 + 20));
    if (!list) return std::nullopt;
    const bool wide = list->byte(0) == 1u;
    const auto count = list->be32(4);
    const std::optional<std::uint64_t> duration = wide ? list->be64(8) : valueOrNone(list->be32(8));
    if (count != 1u || !duration) return std::nullopt;
    return static_cast<double>(*duration) / *movieScale;
}

void readSoundTrack(FileReader& reader, const Box& track, const Box& media, std::optional<std::uint32_t> movieScale,
                    Mp4Movie& movie) {
    // Version 1 of the media header has 64-bit times and duration, version 0 32-bit ones.
    const std::optional<Box> header = child(reader, media, "mdhd");
    const std::optional<HeldBytes> bytes =
        header ? reader.bytes(header->data, std::min<std::uint64_t>(header->end - header->data, 32)) : std::nullopt;
    const bool wide = bytes && bytes->byte(0) == 1u;
    const auto scale = bytes ? bytes->be32(wide ? 20 : 12) : std::nullopt;
    const std::optional<std::uint64_t> duration =
        !bytes ? std::nullopt : wide ? bytes->be64(24) : valueOrNone(bytes->be32(16));
    if (scale && duration && *scale > 0) movie.seconds = static_cast<double>(*duration) / *scale;
    const std::optional<double> edited = editedSeconds(reader, track, movieScale);
    if (edited && *edited > 0) movie.seconds = edited;
    const std::optional<Box> descriptions = path(reader, media, {"minf", "stbl", "stsd"});
    if (!descriptions) return;
    const std::optional<Box> entry = boxAt(reader, descriptions->data + 8, descriptions->end);
    if (!entry) return;
    // A sound sample entry: 8 bytes of every entry, 8 of its version, then the channels at 16 and
    // the rate in 16.16 at 24; QuickTime's versions 1 and 2 add 16 and 36 bytes before the boxes
    // inside it.
    const std::optional<HeldBytes> fields = reader.bytes(entry->data, 28);
    if (!fields) return;
    const std::uint32_t version = *fields->be16(8);
    const std::uint64_t childrenAt = entry->data + 28 + (version == 1 ? 16 : version == 2 ? 36 : 0);
    const AudioDescription description =
        entry->type == "mp4a" ? mp4aDescription(reader, *entry, childrenAt) : AudioDescription{entry->type, std::nullopt};
    movie.codec = description.codec;
    if (*fields->be16(16) > 0) movie.channels = *fields->be16(16);
    if (description.channels) movie.channels = description.channels;
    if (*fields->be32(24) >> 16 > 0) movie.sampleRate = *fields->be32(24) >> 16;
}

// An item of the tag list holds a "data" box: a type (1 is UTF-8) and a locale, then the text.
std::optional<std::string> itemText(FileReader& reader, const Box& item) {
    constexpr std::uint64_t kLongestText = 64 * 1024;
    const std::optional<Box> data = child(reader, item, "data");
    if (!data || data->end - data->data < 8 || data->end - data->data > kLongestText) return std::nullopt;
    const std::optional<HeldBytes> bytes = reader.bytes(data->data, data->end - data->data);
    if (!bytes || bytes->be32(0) != 1u || bytes->size() == 8) return std::nullopt;
    return std::string(*bytes->raw(8, bytes->size() - 8));
}

// "meta" is a full box, its version and flags before its children, except in QuickTime's files.
void readTags(FileReader& reader, const Box& movie, Mp4Movie& into) {
    const std::optional<Box> meta = path(reader, movie, {"udta", "meta"});
    if (!meta) return;
    const std::optional<HeldBytes> start = reader.bytes(meta->data, 4);
    const bool full = start && start->be32(0) == 0u;
    const Box children{meta->type, meta->data + (full ? 4 : 0), meta->end};
    const std::optional<Box> list = child(reader, children, "ilst");
    if (!list) return;
    const auto text = [&](std::string_view type) -> std::optional<std::string> {
        const std::optional<Box> item = child(reader, *list, type);
        return item ? itemText(reader, *item) : std::nullopt;
    };
    into.title = text("\xA9nam");
    into.artist = text("\xA9" "ART");
    into.album = text("\xA9" "alb");
    into.date = text("\xA9" "day");
}

// The movie header's time scale, which edit lists count in: after the version and flags, two
// times of 32 bits, or 64 in version 1.
std::optional<std::uint32_t> movieTimeScale(FileReader& reader, const Box& movie) {
    const std::optional<Box> header = child(reader, movie, "mvhd");
    if (!header || header->end - header->data < 24) return std::nullopt;
    const std::optional<HeldBytes> bytes = reader.bytes(header->data, 24);
    if (!bytes) return std::nullopt;
    return bytes->be32(bytes->byte(0) == 1u ? 20 : 12);
}

// The movie of a file that begins with an "ftyp" box; none where no movie box is found.
std::optional<Mp4Movie> mp4Movie(FileReader& reader) {
    const std::optional<Box> type = boxAt(reader, 0, reader.fileSize());
    if (!type || type->type != "ftyp") return std::nullopt;
    const Box file{"", 0, reader.fileSize()};
    const std::optional<Box> movieBox = child(reader, file, "moov");
    if (!movieBox) return std::nullopt;
    Mp4Movie movie;
    const std::optional<std::uint32_t> movieScale = movieTimeScale(reader, *movieBox);
    for (std::uint64_t at = movieBox->data; at < movieBox->end;) {
        const std::optional<Box> track = boxAt(reader, at, movieBox->end);
        if (!track || !reader.step()) break;
        at = track->end;
        if (track->type != "trak") continue;
        const std::optional<Box> media = child(reader, *track, "mdia");
        const std::optional<Box> handler = media ? child(reader, *media, "hdlr") : std::nullopt;
        // A full box's version and flags, a predefined word, then the handler's type: a box too
        // short to hold them holds none, whatever the bytes after it say.
        const std::optional<HeldBytes> handlerType =
            handler && handler->end - handler->data >= 12 ? reader.bytes(handler->data + 8, 4) : std::nullopt;
        if (!handlerType) continue;
        if (handlerType->startsWith(0, "vide")) movie.video = true;
        if (handlerType->startsWith(0, "soun") && !movie.sound) {
            movie.sound = true;
            readSoundTrack(reader, *track, *media, movieScale, movie);
        }
    }
    readTags(reader, *movieBox, movie);
    return movie;
}

// The movie is walked once, for the signatures and every value.
Value mp4Codec(const Examined& file) {
    const std::optional<Mp4Movie>& movie = file.reader().walked(mp4Movie);
    if (!movie || movie->codec.empty()) return {};
    return movie->codec;
}

Value mp4SampleRate(const Examined& file) {
    const std::optional<Mp4Movie>& movie = file.reader().walked(mp4Movie);
    return movie ? valueOf(movie->sampleRate) : Value();
}

Value mp4Channels(const Examined& file) {
    const std::optional<Mp4Movie>& movie = file.reader().walked(mp4Movie);
    return movie ? valueOf(movie->channels) : Value();
}

Value mp4Duration(const Examined& file) {
    const std::optional<Mp4Movie>& movie = file.reader().walked(mp4Movie);
    return movie ? valueOf(movie->seconds) : Value();
}

Tags mp4Tags(const Examined& file) {
    const std::optional<Mp4Movie>& movie = file.reader().walked(mp4Movie);
    if (!movie) return {};
    return {movie->title, movie->artist, movie->album, movie->date};
}

// MPEG-4 files: sound where the movie has a sound track and no video track.
std::optional<SignatureFacts> m4aSignature(const HeldBytes& bytes, FileReader& reader) {
    if (!bytes.startsWith(4, "ftyp")) return std::nullopt;
    const std::optional<Mp4Movie>& movie = reader.walked(mp4Movie);
    return matched(movie && movie->sound && !movie->video);
}

constexpr Field kM4aFile[] = {
    textField("brand", 8, 4),
    combinedField("codec", mp4Codec),
    combinedField("sample_rate", mp4SampleRate),
    combinedField("channels", mp4Channels),
    combinedField("duration_seconds", mp4Duration),
    combinedField("title", tagValue<mp4Tags, &Tags::title>),
    combinedField("artist", tagValue<mp4Tags, &Tags::artist>),
    combinedField("album", tagValue<mp4Tags, &Tags::album>),
    combinedField("date", tagValue<mp4Tags, &Tags::date>),
};

// Any other movie: a video, or a movie of no track the catalogue knows.
std::optional<SignatureFacts> mp4Signature(const HeldBytes& bytes, FileReader& reader) {
    return matched(bytes.startsWith(4, "ftyp") && reader.walked(mp4Movie));
}

constexpr Field kMp4File[] = {
    textField("brand", 8, 4),
};

}  // namespace

namespace kinds {

extern const KindDescriptor m4aFile = {
    .kind = "m4a-file",
    .format = "MPEG-4 Audio",
    .test = m4aSignature,
    .layout = kM4aFile,
};
extern const KindDescriptor mp4File = {
    .kind = "mp4-file",
    .format = "MPEG-4 File",
    .test = mp4Signature,
    .layout = kMp4File,
};

}  // namespace kinds
}  // namespace modpeek
