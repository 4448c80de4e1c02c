// MPEG audio frames (Layers I to III) and AAC in ADTS frames, after an ID3v2 tag where one
// stands first: the first frames, the stream's length and bitrate, and the tags.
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

struct MpegFrame {
    int version;  // 1, 2, or 25 for the unofficial 2.5
    int layer;    // 1 to 3
    int sampleRate;
    int bitrateKbps;
    bool mono;
    std::uint64_t length;  // the whole frame's bytes, its header included
};

// Kilobits a second by bitrate index 1 to 14: MPEG-1 layers I, II and III, then MPEG-2 and 2.5
// layer I, and their layers II and III, which share one row.
constexpr int kBitrates[5][14] = {
    {32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
    {32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
    {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},
    {32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
    {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
};

constexpr int kMpeg1Rates[3] = {44100, 48000, 32000};

int bitrateRow(int version, int layer) {
    if (version == 1) return layer - 1;
    return layer == 1 ? 3 : 4;
}

// Samples a frame carries, over eight bits a byte: layer I counts four-byte slots.
std::uint64_t frameLength(int version, int layer, int bitrateKbps, int sampleRate, int padding) {
    const std::uint64_t bitsPerSecond = static_cast<std::uint64_t>(bitrateKbps) * 1000;
    if (layer == 1) return (12 * bitsPerSecond / static_cast<std::uint64_t>(sampleRate) + padding) * 4;
    const std::uint64_t factor = layer == 3 && version != 1 ? 72 : 144;
    return factor * bitsPerSecond / static_cast<std::uint64_t>(sampleRate) + padding;
}

// The frame header at `offset`, when it is a valid one: the sync bits, no reserved version,
// layer, rate or emphasis, and a bitrate that is neither free nor the forbidden one.
std::optional<MpegFrame> mpegFrameAt(const HeldBytes& bytes, std::uint64_t offset) {
    const auto header = bytes.be32(offset);
    if (!header || (*header >> 21) != 0x7FF) return std::nullopt;
    const std::uint32_t versionBits = *header >> 19 & 3;
    const std::uint32_t layerBits = *header >> 17 & 3;
    const std::uint32_t bitrateIndex = *header >> 12 & 15;
    const std::uint32_t rateIndex = *header >> 10 & 3;
    const std::uint32_t padding = *header >> 9 & 1;
    const std::uint32_t channelMode = *header >> 6 & 3;
    const std::uint32_t emphasis = *header & 3;
    if (versionBits == 1 || layerBits == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3 ||
        emphasis == 2) {
        return std::nullopt;
    }
    MpegFrame frame{};
    frame.version = versionBits == 3 ? 1 : versionBits == 2 ? 2 : 25;
    frame.layer = static_cast<int>(4 - layerBits);
    const int divisor = frame.version == 1 ? 1 : frame.version == 2 ? 2 : 4;
    frame.sampleRate = kMpeg1Rates[rateIndex] / divisor;
    frame.bitrateKbps = kBitrates[bitrateRow(frame.version, frame.layer)][bitrateIndex - 1];
    frame.mono = channelMode == 3;
    frame.length = frameLength(frame.version, frame.layer, frame.bitrateKbps, frame.sampleRate,
                               static_cast<int>(padding));
    return frame;
}

// The first frame's header: after the tag that the signature found, or at 0.
std::optional<HeldBytes> mpegFirstFrame(const Examined& file) {
    const std::optional<HeldBytes> header = file.reader().bytes(file.facts().dataStart, 4);
    if (!header || !mpegFrameAt(*header, 0)) return std::nullopt;
    return header;
}

Value mpegLayer(const HeldBytes& frame) { return std::int64_t{mpegFrameAt(frame, 0)->layer}; }

// What the stream says of itself: a Xing or Info header after the first frame's side
// information (Xing for a variable bitrate, Info for a constant one), or a VBRI header 32
// bytes after its header, each with the frames and bytes of the whole stream; or nothing, for
// a constant bitrate whose audio is the file less its tags.
struct MpegStream {
    MpegFrame first;
    std::optional<std::uint64_t> frames;
    std::optional<std::uint64_t> bytes;
    bool vbr = false;
};

std::uint64_t samplesPerFrame(const MpegFrame& frame) {
    if (frame.layer == 1) return 384;
    return frame.layer == 3 && frame.version != 1 ? 576 : 1152;
}

std::optional<MpegStream> mpegStream(const Examined& file) {
    const std::uint64_t start = file.facts().dataStart;
    FileReader& reader = file.reader();
    const std::optional<HeldBytes> header = reader.bytes(start, 4);
    const std::optional<MpegFrame> first = header ? mpegFrameAt(*header, 0) : std::nullopt;
    if (!first) return std::nullopt;
    MpegStream stream{*first, std::nullopt, std::nullopt, false};
    const std::uint64_t sideInfo = first->version == 1 ? (first->mono ? 17 : 32) : (first->mono ? 9 : 17);
    const std::uint64_t xingAt = 4 + ((*header->byte(1) & 1) == 0 ? 2 : 0) + sideInfo;
    const std::optional<HeldBytes> frame = reader.bytes(start, std::min(first->length, reader.fileSize() - start));
    if (frame && (frame->startsWith(xingAt, "Xing") || frame->startsWith(xingAt, "Info"))) {
        stream.vbr = frame->startsWith(xingAt, "Xing");
        const auto flags = frame->be32(xingAt + 4);
        std::uint64_t at = xingAt + 8;
        if (flags && (*flags & 1) != 0) stream.frames = frame->be32(at), at += 4;
        if (flags && (*flags & 2) != 0) stream.bytes = frame->be32(at);
    } else if (frame && frame->startsWith(36, "VBRI")) {
        stream.vbr = true;
        stream.bytes = frame->be32(36 + 10);
        stream.frames = frame->be32(36 + 14);
    } else {
        stream.bytes = reader.fileSize() - start - (endsWithId3v1(reader, start) ? 128 : 0);
        return stream;
    }
    // The counts take in the frame that holds them, which is no sound: a constant bitrate then
    // averages to itself.
    if (stream.bytes) stream.bytes = *stream.bytes - std::min<std::uint64_t>(*stream.bytes, first->length);
    return stream;
}

std::optional<double> mpegSeconds(const MpegStream& stream) {
    if (stream.frames) {
        if (*stream.frames == 0) return std::nullopt;
        return static_cast<double>(*stream.frames * samplesPerFrame(stream.first)) / stream.first.sampleRate;
    }
    if (stream.vbr || !stream.bytes) return std::nullopt;
    return static_cast<double>(*stream.bytes) * 8 / (stream.first.bitrateKbps * 1000.0);
}

// The stream's length, average bitrate and whether its bitrate varies.
Value mpegDuration(const Examined& file) {
    const std::optional<MpegStream>& stream = file.parsed(mpegStream);
    return stream ? valueOf(mpegSeconds(*stream)) : Value();
}

// The average over the whole stream where its header counts it; else the first frame's.
Value mpegAverageBitrate(const Examined& file) {
    const std::optional<MpegStream>& stream = file.parsed(mpegStream);
    if (!stream) return {};
    const std::optional<double> duration = mpegSeconds(*stream);
    if (!stream->frames || !stream->bytes || !duration || !(*duration > 0)) {
        return stream->vbr ? Value() : Value(std::int64_t{stream->first.bitrateKbps});
    }
    return static_cast<std::int64_t>(std::llround(static_cast<double>(*stream->bytes) * 8 / *duration / 1000));
}

Value mpegVbr(const Examined& file) {
    const std::optional<MpegStream>& stream = file.parsed(mpegStream);
    if (!stream) return {};
    return stream->vbr;
}

Value mpegSampleRate(const HeldBytes& frame) { return std::int64_t{mpegFrameAt(frame, 0)->sampleRate}; }

Value mpegChannels(const HeldBytes& frame) { return std::int64_t{mpegFrameAt(frame, 0)->mono ? 1 : 2}; }

// AAC's ADTS frame header at `offset`, when it is a valid one: the sync bits and layer 0, a
// rate of the table and a length of at least the header.
struct AdtsFrame {
    int profile;               // 0 Main, 1 LC, 2 SSR, 3 LTP
    int sampleRate;
    int channelConfiguration;  // 0 where the stream itself says
    std::uint64_t length;      // the whole frame's bytes, its header included
};

// ADTS rates by their index; 13 to 15 are none.
constexpr int kAdtsRates[13] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                 22050, 16000, 12000, 11025, 8000,  7350};

constexpr std::uint64_t kAdtsHeader = 7;

std::optional<AdtsFrame> adtsFrameAt(const HeldBytes& bytes, std::uint64_t offset) {
    if (!bytes.holds(offset, kAdtsHeader)) return std::nullopt;
    const std::uint32_t b1 = *bytes.byte(offset + 1);
    const std::uint32_t b2 = *bytes.byte(offset + 2);
    const std::uint32_t b3 = *bytes.byte(offset + 3);
    if (*bytes.byte(offset) != 0xFF || (b1 & 0xF6) != 0xF0) return std::nullopt;
    const std::uint32_t rateIndex = b2 >> 2 & 0xF;
    const std::uint64_t length =
        std::uint64_t{b3 & 3} << 11 | std::uint64_t{*bytes.byte(offset + 4)} << 3 | *bytes.byte(offset + 5) >> 5;
    if (rateIndex >= std::size(kAdtsRates) || length < kAdtsHeader) return std::nullopt;
    return AdtsFrame{static_cast<int>(b2 >> 6), kAdtsRates[rateIndex], static_cast<int>((b2 & 1) << 2 | b3 >> 6),
                     length};
}

// AAC in ADTS frames: the first frame's header, after the tag or at 0.
std::optional<HeldBytes> adtsFirstFrame(const Examined& file) {
    const std::optional<HeldBytes> header = file.reader().bytes(file.facts().dataStart, 7);
    if (!header || !adtsFrameAt(*header, 0)) return std::nullopt;
    return header;
}

Value adtsProfile(const HeldBytes& frame) {
    constexpr std::string_view kProfiles[] = {"Main", "LC", "SSR", "LTP"};
    return std::string(kProfiles[adtsFrameAt(frame, 0)->profile]);
}

Value adtsSampleRate(const HeldBytes& frame) { return std::int64_t{adtsFrameAt(frame, 0)->sampleRate}; }

// Configurations 1 to 6 are as many channels, 7 is eight; 0 leaves them to the stream.
Value adtsChannels(const HeldBytes& frame) {
    const int configuration = adtsFrameAt(frame, 0)->channelConfiguration;
    if (configuration == 0) return {};
    return std::int64_t{configuration == 7 ? 8 : configuration};
}

bool sameStream(const MpegFrame& first, const MpegFrame& next) {
    return next.version == first.version && next.layer == first.layer && next.sampleRate == first.sampleRate;
}

bool sameStream(const AdtsFrame& first, const AdtsFrame& next) {
    return next.profile == first.profile && next.sampleRate == first.sampleRate;
}

template <typename Frame, std::optional<Frame> (*FrameAt)(const HeldBytes&, std::uint64_t)>
std::optional<Frame> confirmedFrames(FileReader& reader, std::uint64_t start, std::uint64_t headerWidth) {
    const std::optional<HeldBytes> header = reader.bytes(start, headerWidth);
    const std::optional<Frame> first = header ? FrameAt(*header, 0) : std::nullopt;
    if (!first || reader.fileSize() - start < first->length) return std::nullopt;
    const std::uint64_t next = start + first->length;
    if (reader.fileSize() - next < headerWidth) return first;  // the file ends with the first frame
    // Where the next header cannot be read, the first frame is all there is to go by.
    const std::optional<HeldBytes> nextHeader = reader.bytes(next, headerWidth);
    if (!nextHeader) return first;
    const std::optional<Frame> second = FrameAt(*nextHeader, 0);
    if (!second || !sameStream(*first, *second)) return std::nullopt;
    return first;
}

// Audio frames at `start` of the file: a first frame that the file holds whole and, where the
// file goes on past it, a next frame of the same stream (its version, layer and rate, or its
// profile and rate) where that can be read.
std::optional<MpegFrame> mpegAudioAt(FileReader& reader, std::uint64_t start) {
    if (start > reader.fileSize()) return std::nullopt;
    return confirmedFrames<MpegFrame, mpegFrameAt>(reader, start, 4);
}

std::optional<AdtsFrame> adtsAudioAt(FileReader& reader, std::uint64_t start) {
    if (start > reader.fileSize()) return std::nullopt;
    return confirmedFrames<AdtsFrame, adtsFrameAt>(reader, start, kAdtsHeader);
}

Tags mpegTags(const Examined& file) {
    return preferredTags(id3v2Tags(file.reader()), id3v1Tags(file.reader(), file.facts().dataStart));
}

std::optional<SignatureFacts> mpegSignature(const HeldBytes& bytes, FileReader& reader) {
    const SignatureFacts facts = afterTag(bytes);
    if (!mpegAudioAt(reader, facts.dataStart)) return std::nullopt;
    return facts;
}

constexpr Field kMpegFile[] = {
    labelled("ID3 version", combinedField("id3_version", signatureVersion)),
    fieldIn(mpegFirstFrame, computedField("layer", mpegLayer)),
    fieldIn(mpegFirstFrame, computedField("sample_rate", mpegSampleRate)),
    fieldIn(mpegFirstFrame, computedField("channels", mpegChannels)),
    combinedField("bitrate_kbps", mpegAverageBitrate),
    labelled("VBR", combinedField("vbr", mpegVbr)),
    combinedField("duration_seconds", mpegDuration),
    combinedField("title", tagValue<mpegTags, &Tags::title>),
    combinedField("artist", tagValue<mpegTags, &Tags::artist>),
    combinedField("album", tagValue<mpegTags, &Tags::album>),
    combinedField("date", tagValue<mpegTags, &Tags::date>),
};

// ADTS counts its frames nowhere: the stream is walked frame by frame to the end of the file (or
// of the ID3v1 tag before it), each frame's raw data blocks 1,024 samples each. A last frame
// that the file cuts is not counted; a frame of another stream, or bytes that are no frame,
// leave the length unknown, as does the work budget.
constexpr std::uint64_t kAdtsBlockSamples = 1024;

struct AdtsLength {
    std::uint64_t samples = 0;
    int sampleRate = 0;
};

std::optional<AdtsLength> adtsLength(const Examined& file) {
    FileReader& reader = file.reader();
    std::uint64_t at = file.facts().dataStart;
    const std::optional<HeldBytes> firstHeader = reader.bytes(at, kAdtsHeader);
    const std::optional<AdtsFrame> first = firstHeader ? adtsFrameAt(*firstHeader, 0) : std::nullopt;
    if (!first) return std::nullopt;
    const std::uint64_t end = reader.fileSize() - (endsWithId3v1(reader, at) ? 128 : 0);
    AdtsLength length{0, first->sampleRate};
    while (end - at >= kAdtsHeader) {
        if (!reader.step()) return std::nullopt;
        const std::optional<HeldBytes> header = reader.bytes(at, kAdtsHeader);
        const std::optional<AdtsFrame> frame = header ? adtsFrameAt(*header, 0) : std::nullopt;
        if (!frame || !sameStream(*first, *frame)) return std::nullopt;
        if (frame->length > end - at) break;
        length.samples += kAdtsBlockSamples * ((*header->byte(6) & 3) + 1);
        at += frame->length;
    }
    return length;
}

Value adtsDuration(const Examined& file) {
    const std::optional<AdtsLength>& length = file.parsed(adtsLength);
    if (!length) return {};
    return seconds(static_cast<double>(length->samples), length->sampleRate);
}

// AAC audio in ADTS frames, as encoders write it bare.
std::optional<SignatureFacts> aacSignature(const HeldBytes& bytes, FileReader& reader) {
    const SignatureFacts facts = afterTag(bytes);
    if (!adtsAudioAt(reader, facts.dataStart)) return std::nullopt;
    return facts;
}

constexpr Field kAacFile[] = {
    labelled("ID3 version", combinedField("id3_version", signatureVersion)),
    fieldIn(adtsFirstFrame, computedField("profile", adtsProfile)),
    fieldIn(adtsFirstFrame, computedField("sample_rate", adtsSampleRate)),
    fieldIn(adtsFirstFrame, computedField("channels", adtsChannels)),
    combinedField("duration_seconds", adtsDuration),
    combinedField("title", tagValue<mpegTags, &Tags::title>),
    combinedField("artist", tagValue<mpegTags, &Tags::artist>),
    combinedField("album", tagValue<mpegTags, &Tags::album>),
    combinedField("date", tagValue<mpegTags, &Tags::date>),
};

}  // namespace

namespace kinds {

extern const KindDescriptor mpegAudioFile = {
    .kind = "mpeg-audio-file",
    .format = "MPEG Audio",
    .test = mpegSignature,
    .layout = kMpegFile,
};
extern const KindDescriptor aacFile = {
    .kind = "aac-file",
    .format = "AAC Audio",
    .test = aacSignature,
    .layout = kAacFile,
};

}  // namespace kinds
}  // namespace modpeek
