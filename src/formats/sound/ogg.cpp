// Ogg: pages from "OggS", and what the codec of the first stream keeps in its first packet.
#include "formats/kinds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "formats/chunks.h"
#include "formats/readings.h"
#include "formats/sound/flac.h"
#include "formats/tags/tags.h"

namespace modpeek {
namespace {

using namespace readings;

// The codecs an Ogg stream names in its first packet, and where that packet keeps the stream's
// channels and rate. Ogg FLAC's packet maps the native stream's header: its STREAMINFO data is
// at 17. Opus always decodes at 48 kHz; the rate of the recording it was made from is kept
// apart. The streams that hold no sound give neither.
struct OggCodec {
    std::string_view magic;
    std::string_view name;
    Value (*channels)(const HeldBytes& packet) = nullptr;
    Value (*sampleRate)(const HeldBytes& packet) = nullptr;

    bool sound() const { return channels != nullptr; }
};

constexpr OggCodec kOggCodecs[] = {
    {std::string_view("\x01vorbis", 7), "vorbis", [](const HeldBytes& p) { return valueOf(p.byte(11)); },
     [](const HeldBytes& p) { return valueOf(p.le32(12)); }},
    {"OpusHead", "opus", [](const HeldBytes& p) { return valueOf(p.byte(9)); },
     [](const HeldBytes&) { return Value(std::int64_t{48000}); }},
    {"\x7f" "FLAC", "flac", [](const HeldBytes& p) { return streamInfoChannels(p.part(17, 34)); },
     [](const HeldBytes& p) { return streamInfoRate(p.part(17, 34)); }},
    {"Speex   ", "speex", [](const HeldBytes& p) { return valueOf(p.le32(48)); },
     [](const HeldBytes& p) { return valueOf(p.le32(36)); }},
    {"\x80theora", "theora"},
    {std::string_view("fishead\0", 8), "skeleton"},
    {std::string_view("\x80kate\0\0\0", 8), "kate"},
    {std::string_view("BBCD\0", 5), "dirac"},
};

const OggCodec* oggCodec(const HeldBytes& packet) {
    for (const OggCodec& codec : kOggCodecs) {
        if (packet.startsWith(0, codec.magic)) return &codec;
    }
    return nullptr;
}

// The first packet of the first page: after the 27-byte page header and its lacing values,
// as long as the values before the first one under 255 add up to.
std::optional<HeldBytes> firstPacket(const HeldBytes& bytes) {
    const auto segments = bytes.byte(26);
    if (!segments) return std::nullopt;
    std::uint64_t length = 0;
    for (std::uint64_t i = 0; i < *segments; ++i) {
        const auto lacing = bytes.byte(27 + i);
        if (!lacing) return std::nullopt;
        length += *lacing;
        if (*lacing < 255) break;
    }
    return bytes.part(27 + std::uint64_t{*segments}, length);
}

// Ogg: the first packet of the first page, and what its codec keeps there.
std::optional<HeldBytes> oggFirstPacket(const Examined& file) { return firstPacket(file.bytes()); }

// Whether the first packet of the first page names one of the sound codecs.
bool oggHoldsAudio(const HeldBytes& bytes) {
    const std::optional<HeldBytes> packet = firstPacket(bytes);
    const OggCodec* codec = packet ? oggCodec(*packet) : nullptr;
    return codec != nullptr && codec->sound();
}

Value oggCodecName(const HeldBytes& packet) {
    const OggCodec* codec = oggCodec(packet);
    if (codec == nullptr) return {};
    return std::string(codec->name);
}

Value oggChannels(const HeldBytes& packet) {
    const OggCodec* codec = oggCodec(packet);
    return codec != nullptr && codec->sound() ? codec->channels(packet) : Value();
}

Value oggSampleRate(const HeldBytes& packet) {
    const OggCodec* codec = oggCodec(packet);
    return codec != nullptr && codec->sound() ? codec->sampleRate(packet) : Value();
}

// The granule position of the last complete page of the stream with this serial number,
// searched for back from the end: in the last block, then in the last 64 KiB, as long as the
// longest page can be. Players take it whether or not the page carries the end-of-stream flag,
// which older encoders left off; in a file cut short it is the last page the file holds whole,
// and the length is what the file holds.
std::optional<std::uint64_t> granuleIn(const HeldBytes& tail, std::uint32_t serial) {
    const std::optional<std::string_view> text = tail.raw(0, tail.size());
    for (std::uint64_t at = tail.size() >= 27 ? tail.size() - 27 + 1 : 0; at-- > 0;) {
        // Most places hold no 'O': a look at one byte passes them by.
        if ((*text)[static_cast<std::size_t>(at)] != 'O') continue;
        if (!tail.startsWith(at, std::string_view("OggS\0", 5)) || tail.le32(at + 14) != serial) continue;
        const std::uint64_t segments = *tail.byte(at + 26);
        if (!tail.holds(at + 27, segments)) continue;
        std::uint64_t body = 0;
        for (std::uint64_t i = 0; i < segments; ++i) body += *tail.byte(at + 27 + i);
        if (!tail.holds(at + 27 + segments, body)) continue;
        const std::uint64_t granule = *tail.le64(at + 6);
        if (granule != UINT64_MAX) return granule;
    }
    return std::nullopt;
}

std::optional<std::uint64_t> lastGranule(FileReader& reader, std::uint32_t serial) {
    const std::uint64_t size = reader.fileSize();
    for (const std::uint64_t window : {FileReader::kBlockSize, std::uint64_t{65536}}) {
        const std::uint64_t from = size > window ? size - window : 0;
        const std::optional<HeldBytes> tail = reader.bytes(from, size - from);
        if (!tail) return std::nullopt;
        if (const std::optional<std::uint64_t> granule = granuleIn(*tail, serial)) return granule;
        if (from == 0) break;
    }
    return std::nullopt;
}

// The last page's granule position counts the stream's samples: at its own rate, or for Opus
// at 48 kHz after the pre-skip that its header gives.
Value oggDuration(const Examined& file) {
    const std::optional<HeldBytes> packet = file.part(oggFirstPacket);
    const OggCodec* codec = packet ? oggCodec(*packet) : nullptr;
    const auto serial = file.bytes().le32(14);
    if (codec == nullptr || !codec->sound() || !serial) return {};
    const Value rate = codec->sampleRate(*packet);
    const std::optional<std::uint64_t> granule = lastGranule(file.reader(), *serial);
    if (!granule || *granule == 0 || !std::holds_alternative<std::int64_t>(rate)) return {};
    std::uint64_t samples = *granule;
    if (codec->name == "opus") {
        const auto preSkip = packet->le16(10);
        if (!preSkip || samples <= *preSkip) return {};
        samples -= *preSkip;
    }
    return seconds(static_cast<double>(samples), static_cast<double>(std::get<std::int64_t>(rate)));
}

Value oggInputSampleRate(const HeldBytes& packet) {
    const auto rate = packet.le32(12);
    const OggCodec* codec = oggCodec(packet);
    if (codec == nullptr || codec->name != "opus" || !rate || *rate == 0) return {};
    return static_cast<std::int64_t>(*rate);
}

Tags oggFileTags(const Examined& file) { return oggTags(file.bytes(), file.reader()); }

bool oggPage(const HeldBytes& bytes) {
    const auto version = bytes.byte(4);
    return bytes.startsWith(0, "OggS") && version && *version == 0;
}

// Ogg is sound where its first stream is: Vorbis, Opus, FLAC or Speex.
std::optional<SignatureFacts> oggAudioSignature(const HeldBytes& bytes, FileReader&) {
    return matched(oggPage(bytes) && oggHoldsAudio(bytes));
}

constexpr Field kOggAudioFile[] = {
    fieldIn(oggFirstPacket, computedField("codec", oggCodecName)),
    fieldIn(oggFirstPacket, computedField("channels", oggChannels)),
    fieldIn(oggFirstPacket, computedField("sample_rate", oggSampleRate)),
    fieldIn(oggFirstPacket, computedField("input_sample_rate", oggInputSampleRate)),
    combinedField("duration_seconds", oggDuration),
    combinedField("title", tagValue<oggFileTags, &Tags::title>),
    combinedField("artist", tagValue<oggFileTags, &Tags::artist>),
    combinedField("album", tagValue<oggFileTags, &Tags::album>),
    combinedField("date", tagValue<oggFileTags, &Tags::date>),
};

// Any other Ogg stream: a video, a text, a skeleton.
std::optional<SignatureFacts> oggSignature(const HeldBytes& bytes, FileReader&) { return matched(oggPage(bytes)); }

constexpr Field kOggFile[] = {
    fieldIn(oggFirstPacket, computedField("codec", oggCodecName)),
};

}  // namespace

namespace kinds {

extern const KindDescriptor oggAudioFile = {
    .kind = "ogg-audio-file",
    .format = "Ogg Audio",
    .test = oggAudioSignature,
    .layout = kOggAudioFile,
};
extern const KindDescriptor oggFile = {
    .kind = "ogg-file",
    .format = "Ogg File",
    .test = oggSignature,
    .layout = kOggFile,
};

}  // namespace kinds
}  // namespace modpeek
