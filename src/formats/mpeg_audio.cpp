/*
 * Recognises MPEG audio and ADTS frames by their header bits and measures an ID3v2 tag, so that a
 * caller can skip the tag and test what follows. mpegAudioAt and adtsAudioAt both go through
 * confirmedFrames, which decodes a header at the start, steps over that frame by its length and
 * looks for a matching header there, since a few sync bits alone can turn up in other data. The
 * decoders keep no state and give an empty optional for a header they refuse.
 */
#include "formats/mpeg_audio.h"

#include <iterator>

namespace modpeek {
namespace {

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

// Rows count from 0: MPEG-1 layer III gives 2, MPEG-2.5 layer III gives 4.
int bitrateRow(int version, int layer) {
    if (version == 1) return layer - 1;
    return layer == 1 ? 3 : 4;
}

// Samples a frame carries, over eight bits a byte: layer I counts four-byte slots.
std::uint64_t frameLength(int version, int layer, int bitrateKbps, int sampleRate, int padding) {
    const std::uint64_t bitsPerSecond = static_cast<std::uint64_t>(bitrateKbps) * 1000;
    // Padding is one whole four-byte slot here, so it is added before the multiplication.
    if (layer == 1) return (12 * bitsPerSecond / static_cast<std::uint64_t>(sampleRate) + padding) * 4;
    // Layer III of MPEG-2 and 2.5 carries 576 samples a frame, not 1,152, hence half the factor.
    // The division drops its remainder before padding is added: MPEG-1 layer III at 128 kbit/s and
    // 44,100 Hz gives 144 * 128000 / 44100 = 417 bytes, 418 when padded.
    const std::uint64_t factor = layer == 3 && version != 1 ? 72 : 144;
    return factor * bitsPerSecond / static_cast<std::uint64_t>(sampleRate) + padding;
}

}  // namespace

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
    // These refusals also keep the table lookups below in range: bitrate index 0 would read entry
    // -1 of a row, 15 would read past its 14 entries, and rate index 3 past the three rates.
    if (versionBits == 1 || layerBits == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3 ||
        emphasis == 2) {
        return std::nullopt;
    }
    MpegFrame frame{};
    frame.version = versionBits == 3 ? 1 : versionBits == 2 ? 2 : 25;
    // The layer bits count down: 3 is layer I, 1 is layer III.
    frame.layer = static_cast<int>(4 - layerBits);
    const int divisor = frame.version == 1 ? 1 : frame.version == 2 ? 2 : 4;
    // MPEG-2 halves the MPEG-1 rates and 2.5 quarters them: 44,100 becomes 22,050 or 11,025.
    frame.sampleRate = kMpeg1Rates[rateIndex] / divisor;
    frame.bitrateKbps = kBitrates[bitrateRow(frame.version, frame.layer)][bitrateIndex - 1];
    frame.mono = channelMode == 3;
    frame.length = frameLength(frame.version, frame.layer, frame.bitrateKbps, frame.sampleRate,
                               static_cast<int>(padding));
    return frame;
}

std::optional<Id3Tag> id3Tag(const HeldBytes& bytes) {
    const auto major = bytes.byte(3);
    const auto revision = bytes.byte(4);
    const auto flags = bytes.byte(5);
    if (!bytes.startsWith(0, "ID3") || !major || *major < 2 || *major > 4 || !revision || *revision == 255 ||
        !flags || !bytes.holds(6, 4)) {
        return std::nullopt;
    }
    // The size is four bytes of seven bits each, highest first, so a set top bit means this is no
    // tag. Bytes 0, 0, 2, 1 give 2 * 128 + 1 = 257, and a length of 267 with the ten-byte header.
    std::uint64_t size = 0;
    for (std::uint64_t i = 6; i < 10; ++i) {
        const std::uint32_t b = *bytes.byte(i);
        if (b >= 128) return std::nullopt;
        size = size << 7 | b;
    }
    // Only version 4 has a footer, flagged by bit 4.
    const bool footer = *major == 4 && (*flags & 0x10) != 0;
    return Id3Tag{static_cast<int>(*major), 10 + size + (footer ? 10 : 0)};
}

// The length comes from the tag's header alone and is not compared with the file's size, so the
// start may lie past the end; mpegAudioAt and adtsAudioAt refuse such a start.
std::uint64_t audioStart(const HeldBytes& bytes) {
    const std::optional<Id3Tag> tag = id3Tag(bytes);
    return tag ? tag->length : 0;
}

namespace {

// ADTS rates by their index; 13 to 15 are none.
constexpr int kAdtsRates[13] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                 22050, 16000, 12000, 11025, 8000,  7350};
constexpr std::uint64_t kAdtsHeader = 7;

// Bitrate, padding and mono are left out of the comparison, so a variable bitrate stream still
// matches.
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
    // The callers have checked that start is not past the file's end, so this subtraction cannot
    // wrap; passing this test then keeps the one for the next frame from wrapping.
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

}  // namespace

std::optional<AdtsFrame> adtsFrameAt(const HeldBytes& bytes, std::uint64_t offset) {
    if (!bytes.holds(offset, kAdtsHeader)) return std::nullopt;
    const std::uint32_t b1 = *bytes.byte(offset + 1);
    const std::uint32_t b2 = *bytes.byte(offset + 2);
    const std::uint32_t b3 = *bytes.byte(offset + 3);
    // The mask skips bit 3, the MPEG version, and bit 0, which tells whether a checksum follows:
    // 0xF1 and 0xF9 both pass.
    if (*bytes.byte(offset) != 0xFF || (b1 & 0xF6) != 0xF0) return std::nullopt;
    const std::uint32_t rateIndex = b2 >> 2 & 0xF;
    // Thirteen bits over three bytes: the low 2, then 8, then the top 3. Values of 0, 0x2E and
    // 0xE0 give 46 * 8 + 7 = 375.
    const std::uint64_t length =
        std::uint64_t{b3 & 3} << 11 | std::uint64_t{*bytes.byte(offset + 4)} << 3 | *bytes.byte(offset + 5) >> 5;
    if (rateIndex >= std::size(kAdtsRates) || length < kAdtsHeader) return std::nullopt;
    return AdtsFrame{static_cast<int>(b2 >> 6), kAdtsRates[rateIndex], static_cast<int>((b2 & 1) << 2 | b3 >> 6),
                     length};
}

std::optional<MpegFrame> mpegAudioAt(FileReader& reader, std::uint64_t start) {
    if (start > reader.fileSize()) return std::nullopt;
    return confirmedFrames<MpegFrame, mpegFrameAt>(reader, start, 4);
}

std::optional<AdtsFrame> adtsAudioAt(FileReader& reader, std::uint64_t start) {
    if (start > reader.fileSize()) return std::nullopt;
    return confirmedFrames<AdtsFrame, adtsFrameAt>(reader, start, kAdtsHeader);
}

}  // namespace modpeek
