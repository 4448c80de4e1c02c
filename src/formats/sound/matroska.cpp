// Matroska and WebM: EBML elements, each an id and a size of variable length, then its data.
// The EBML header names the document type; the segment holds the info (timecode scale,
// duration, title), the tracks (type, codec, and an audio track's rate, channels and bits),
// the tags (simple tags of a name and a text) and the clusters of the recording, passed over
// by their sizes.
#include "formats/kinds.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include "formats/readings.h"
#include "formats/tags/tags.h"

namespace modpeek {
namespace {

using namespace readings;

constexpr std::uint64_t kEbmlHeader = 0x1A45DFA3;
constexpr std::uint64_t kDocType = 0x4282;
constexpr std::uint64_t kSegment = 0x18538067;
constexpr std::uint64_t kInfo = 0x1549A966;
constexpr std::uint64_t kTimecodeScale = 0x2AD7B1;
constexpr std::uint64_t kDuration = 0x4489;
constexpr std::uint64_t kTitle = 0x7BA9;
constexpr std::uint64_t kTracks = 0x1654AE6B;
constexpr std::uint64_t kTrackEntry = 0xAE;
constexpr std::uint64_t kTrackType = 0x83;
constexpr std::uint64_t kCodecId = 0x86;
constexpr std::uint64_t kAudio = 0xE1;
constexpr std::uint64_t kSamplingFrequency = 0xB5;
constexpr std::uint64_t kChannels = 0x9F;
constexpr std::uint64_t kBitDepth = 0x6264;
constexpr std::uint64_t kTags = 0x1254C367;
constexpr std::uint64_t kTag = 0x7373;
constexpr std::uint64_t kSimpleTag = 0x67C8;
constexpr std::uint64_t kTagName = 0x45A3;
constexpr std::uint64_t kTagString = 0x4487;
constexpr std::uint64_t kVideoTrack = 1;
constexpr std::uint64_t kAudioTrack = 2;
constexpr std::uint64_t kLongestText = 4096;

struct Element {
    std::uint64_t id;
    std::uint64_t data;  // where its data begins
    std::uint64_t end;   // where it ends: its parent's end, for one of unknown size or too large
    bool cut = false;    // its size runs past its parent's end, as where the file ends inside it
};

// The element whose header is at `at`, inside a parent that ends at `end`: an id of 1 to 4
// bytes whose leading bits give its length, then a size of 1 to 8 bytes likewise, its length
// marker taken off; all ones is a size not known.
std::optional<Element> elementAt(FileReader& reader, std::uint64_t at, std::uint64_t end) {
    if (at >= end || !reader.step()) return std::nullopt;
    const std::optional<HeldBytes> head = reader.bytes(at, std::min<std::uint64_t>(12, end - at));
    if (!head) return std::nullopt;
    const std::uint32_t first = *head->byte(0);
    const int idLength = std::countl_zero(static_cast<std::uint8_t>(first)) + 1;
    if (first == 0 || idLength > 4 || !head->holds(0, idLength + 1)) return std::nullopt;
    std::uint64_t id = 0;
    for (int i = 0; i < idLength; ++i) id = id << 8 | *head->byte(i);
    const std::uint32_t sizeFirst = *head->byte(idLength);
    const int sizeLength = std::countl_zero(static_cast<std::uint8_t>(sizeFirst)) + 1;
    if (sizeFirst == 0 || !head->holds(idLength, sizeLength)) return std::nullopt;
    std::uint64_t size = sizeFirst & (0xFFu >> sizeLength);
    bool unknown = size == (0xFFu >> sizeLength);
    for (int i = 1; i < sizeLength; ++i) {
        const std::uint32_t byte = *head->byte(idLength + i);
        size = size << 8 | byte;
        unknown = unknown && byte == 0xFF;
    }
    const std::uint64_t data = at + idLength + sizeLength;
    if (data > end) return std::nullopt;
    const bool cut = !unknown && size > end - data;
    return Element{id, data, unknown || cut ? end : data + size, cut};
}

// Each child of the data from `from` to `end`, in order, to `visit`.
template <typename Visit>
void children(FileReader& reader, std::uint64_t from, std::uint64_t end, Visit visit) {
    for (std::uint64_t at = from; const std::optional<Element> child = elementAt(reader, at, end);) {
        visit(*child);
        if (child->end <= at) return;
        at = child->end;
    }
}

// A value of an element that the file cuts is none.
std::optional<std::uint64_t> unsignedOf(FileReader& reader, const Element& element) {
    const std::uint64_t width = element.end - element.data;
    if (element.cut || width == 0 || width > 8) return std::nullopt;
    const std::optional<HeldBytes> data = reader.bytes(element.data, width);
    if (!data) return std::nullopt;
    std::uint64_t value = 0;
    for (std::uint64_t i = 0; i < width; ++i) value = value << 8 | *data->byte(i);
    return value;
}

std::optional<double> floatOf(FileReader& reader, const Element& element) {
    const std::uint64_t width = element.end - element.data;
    const bool floating = !element.cut && (width == 4 || width == 8);
    const std::optional<HeldBytes> data = floating ? reader.bytes(element.data, width) : std::nullopt;
    if (!data) return std::nullopt;
    const double value = width == 4 ? std::bit_cast<float>(*data->be32(0)) : std::bit_cast<double>(*data->be64(0));
    if (!std::isfinite(value)) return std::nullopt;
    return value;
}

// A text up to its first zero, which pads it.
std::optional<std::string> textOf(FileReader& reader, const Element& element) {
    const std::uint64_t width = element.end - element.data;
    if (element.cut || width > kLongestText) return std::nullopt;
    const std::optional<HeldBytes> data = reader.bytes(element.data, width);
    if (!data) return std::nullopt;
    const std::string_view stored = *data->raw(0, width);
    return std::string(stored.substr(0, stored.find('\0')));
}

struct MatroskaFile {
    std::string docType;
    bool audio = false;
    bool video = false;
    std::optional<std::string> codec;
    std::optional<double> sampleRate;
    std::optional<std::uint64_t> channels;
    std::optional<std::uint64_t> bits;
    std::optional<double> duration;  // in timecodes
    std::uint64_t timecodeScale = 1'000'000;  // nanoseconds a timecode, unless the info says
    std::optional<std::string> infoTitle;
    Tags tags;
};

// A track that the file cuts is passed over, as a player passes it over.
void readTrack(FileReader& reader, const Element& entry, MatroskaFile& file) {
    if (entry.cut) return;
    std::optional<std::uint64_t> type;
    std::optional<std::string> codec;
    std::optional<Element> audio;
    children(reader, entry.data, entry.end, [&](const Element& e) {
        if (e.id == kTrackType) type = unsignedOf(reader, e);
        if (e.id == kCodecId) codec = textOf(reader, e);
        if (e.id == kAudio) audio = e;
    });
    if (type == kVideoTrack) file.video = true;
    if (type != kAudioTrack || file.audio) return;
    file.audio = true;
    file.codec = codec;
    file.channels = 1;  // the default where the track does not say
    if (!audio) return;
    children(reader, audio->data, audio->end, [&](const Element& e) {
        if (e.id == kSamplingFrequency) file.sampleRate = floatOf(reader, e);
        if (e.id == kChannels) file.channels = unsignedOf(reader, e);
        if (e.id == kBitDepth) file.bits = unsignedOf(reader, e);
    });
}

void readSimpleTag(FileReader& reader, const Element& simple, Tags& tags) {
    std::optional<std::string> name;
    std::optional<std::string> text;
    children(reader, simple.data, simple.end, [&](const Element& e) {
        if (e.id == kTagName) name = textOf(reader, e);
        if (e.id == kTagString) text = textOf(reader, e);
    });
    if (!name || !text || text->empty()) return;
    static constexpr TagKeys kSimpleTagKeys{"TITLE", "ARTIST", "ALBUM", "DATE_RELEASED", "DATE_RECORDED"};
    keepTag(tags, kSimpleTagKeys, *name, std::move(text));
}

void readSegmentChild(FileReader& reader, const Element& e, MatroskaFile& file) {
    if (e.id == kInfo) {
        children(reader, e.data, e.end, [&](const Element& info) {
            if (info.id == kTimecodeScale) file.timecodeScale = unsignedOf(reader, info).value_or(0);
            if (info.id == kDuration) file.duration = floatOf(reader, info);
            if (info.id == kTitle) file.infoTitle = textOf(reader, info);
        });
    } else if (e.id == kTracks) {
        children(reader, e.data, e.end, [&](const Element& entry) {
            if (entry.id == kTrackEntry) readTrack(reader, entry, file);
        });
    } else if (e.id == kTags) {
        children(reader, e.data, e.end, [&](const Element& tag) {
            if (tag.id != kTag) return;
            children(reader, tag.data, tag.end, [&](const Element& simple) {
                if (simple.id == kSimpleTag) readSimpleTag(reader, simple, file.tags);
            });
        });
    }
}

// The EBML header and its document type, then the first segment's children, walked once.
std::optional<MatroskaFile> matroskaFile(FileReader& reader) {
    const std::uint64_t size = reader.fileSize();
    const std::optional<Element> header = elementAt(reader, 0, size);
    if (!header || header->id != kEbmlHeader) return std::nullopt;
    MatroskaFile file;
    children(reader, header->data, header->end, [&](const Element& e) {
        if (e.id == kDocType) file.docType = textOf(reader, e).value_or("");
    });
    if (file.docType != "webm" && file.docType != "matroska") return std::nullopt;
    const std::optional<Element> segment = elementAt(reader, header->end, size);
    if (!segment || segment->id != kSegment) return file;
    children(reader, segment->data, segment->end, [&](const Element& e) { readSegmentChild(reader, e, file); });
    if (!file.tags.title) file.tags.title = file.infoTitle;
    return file;
}

const std::optional<MatroskaFile>& walkedFile(const Examined& file) { return file.reader().walked(matroskaFile); }

std::optional<SignatureFacts> matroskaAudioSignature(const HeldBytes& bytes, FileReader& reader) {
    if (!bytes.startsWith(0, "\x1A\x45\xDF\xA3")) return std::nullopt;
    const std::optional<MatroskaFile>& file = reader.walked(matroskaFile);
    return matched(file && file->audio && !file->video);
}

std::optional<SignatureFacts> matroskaSignature(const HeldBytes& bytes, FileReader& reader) {
    return matched(bytes.startsWith(0, "\x1A\x45\xDF\xA3") && reader.walked(matroskaFile));
}

Value docType(const Examined& file) {
    const std::optional<MatroskaFile>& walked = walkedFile(file);
    return walked ? Value(walked->docType) : Value();
}

// "A_OPUS" reads "opus", "A_AAC/MPEG4/LC" reads "aac".
Value matroskaCodec(const Examined& file) {
    const std::optional<MatroskaFile>& walked = walkedFile(file);
    if (!walked || !walked->codec) return {};
    std::string codec = walked->codec->starts_with("A_") ? walked->codec->substr(2) : *walked->codec;
    codec = codec.substr(0, codec.find('/'));
    for (char& c : codec) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return codec;
}

Value matroskaSampleRate(const Examined& file) {
    const std::optional<MatroskaFile>& walked = walkedFile(file);
    if (!walked || !walked->sampleRate || !(*walked->sampleRate > 0) || *walked->sampleRate > 9.2e18) return {};
    return wholeRate(*walked->sampleRate);
}

// A count of the walk as it stands: the channels, the bits.
template <std::optional<std::uint64_t> MatroskaFile::*Count>
Value walkedCount(const Examined& file) {
    const std::optional<MatroskaFile>& walked = walkedFile(file);
    return walked ? valueOf((*walked).*Count) : Value();
}

// The duration in timecodes of the scale's nanoseconds.
Value matroskaDuration(const Examined& file) {
    const std::optional<MatroskaFile>& walked = walkedFile(file);
    if (!walked || !walked->duration || *walked->duration < 0) return {};
    return seconds(*walked->duration * static_cast<double>(walked->timecodeScale), 1e9);
}

Tags matroskaTags(const Examined& file) {
    const std::optional<MatroskaFile>& walked = walkedFile(file);
    return walked ? walked->tags : Tags();
}

constexpr Field kMatroskaAudioFile[] = {
    combinedField("doc_type", docType),
    combinedField("codec", matroskaCodec),
    combinedField("sample_rate", matroskaSampleRate),
    combinedField("channels", walkedCount<&MatroskaFile::channels>),
    combinedField("bits_per_sample", walkedCount<&MatroskaFile::bits>),
    combinedField("duration_seconds", matroskaDuration),
    combinedField("title", tagValue<matroskaTags, &Tags::title>),
    combinedField("artist", tagValue<matroskaTags, &Tags::artist>),
    combinedField("album", tagValue<matroskaTags, &Tags::album>),
    combinedField("date", tagValue<matroskaTags, &Tags::date>),
};

constexpr Field kMatroskaFile[] = {
    combinedField("doc_type", docType),
};

}  // namespace

namespace kinds {

extern const KindDescriptor matroskaAudioFile = {
    .kind = "matroska-audio-file",
    .format = "Matroska Audio",
    .test = matroskaAudioSignature,
    .layout = kMatroskaAudioFile,
};
extern const KindDescriptor matroskaFile = {
    .kind = "matroska-file",
    .format = "Matroska File",
    .test = matroskaSignature,
    .layout = kMatroskaFile,
};

}  // namespace kinds
}  // namespace modpeek
