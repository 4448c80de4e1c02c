#include "formats/sound_readings.h"

#include <cmath>

#include "formats/chunks.h"
#include "formats/mp4_boxes.h"
#include "formats/mpeg_audio.h"
#include "formats/readings.h"
#include "formats/tag_readings.h"

namespace modpeek::readings {

namespace {

// A container's size of 0xFFFFFFFF is a recording that was never finished: it says nothing.
std::optional<LeastLength> containerLength(std::optional<std::uint32_t> size) {
    if (!size || *size == 0xFFFFFFFF) return std::nullopt;
    return LeastLength{8 + std::uint64_t{*size}, true};
}

// The bytes a sample takes in the encodings of a fixed width; 0 for the others.
std::uint32_t auSampleWidth(std::uint32_t encoding) {
    switch (encoding) {
        case 1: case 2: case 27: return 1;
        case 3: return 2;
        case 4: return 3;
        case 5: case 6: return 4;
        case 7: return 8;
        default: return 0;
    }
}

// A text that ends with a zero byte, where the header's offset points; offset 0 is no text.
Value creativeMusicText(const HeldBytes& bytes, std::uint64_t offsetField) {
    const auto offset = bytes.le16(offsetField);
    if (!offset || *offset == 0) return {};
    for (std::uint64_t end = *offset; bytes.holds(end, 1); ++end) {
        if (*bytes.byte(end) == 0) return decodedText(*bytes.raw(*offset, end - *offset));
    }
    return {};
}

// The rate is an 80-bit extended float: a sign, a 15-bit exponent and a 64-bit mantissa that
// holds its leading one. None that is negative, infinite, not a number or beyond a double.
std::optional<double> aiffRate(const HeldBytes& common) {
    const auto signAndExponent = common.be16(8);
    const auto high = common.be32(10);
    const auto low = common.be32(14);
    if (!signAndExponent || !high || !low) return std::nullopt;
    const std::uint64_t mantissa = std::uint64_t{*high} << 32 | *low;
    const bool negative = (*signAndExponent & 0x8000) != 0;
    const int exponent = static_cast<int>(*signAndExponent & 0x7FFF);
    if (exponent == 0x7FFF || (negative && mantissa != 0)) return std::nullopt;
    const double rate = std::ldexp(static_cast<double>(mantissa), exponent - 16383 - 63);
    if (!std::isfinite(rate)) return std::nullopt;
    return rate;
}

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

}  // namespace

std::optional<LeastLength> riffLeastLength(const Examined& file) { return containerLength(file.bytes().le32(4)); }
std::optional<LeastLength> iffLeastLength(const Examined& file) { return containerLength(file.bytes().be32(4)); }

namespace {

// A file of chunks is cut where a chunk it holds is: the walk of its top chunks, up to the end
// of the container or of the file, meets one whose data runs past the end of the file. A
// container size that overstates the whole (by its own header, by the pad byte a last chunk of
// odd size lacks, or by more) is no cut, nor are a few bytes after the last chunk, too few for
// a chunk's header. Unknown where the walk's reads or work run out first, or where a size is
// 0xFFFFFFFF, a recording that was never finished.
Value chunkCut(const Examined& file, const ChunkStyle& style) {
    FileReader& reader = file.reader();
    const std::uint64_t size = reader.fileSize();
    const auto declared = style.bigEndian ? file.bytes().be32(4) : file.bytes().le32(4);
    if (!declared) return true;  // cut inside the container's own header
    if (*declared == 0xFFFFFFFF) return {};
    const std::uint64_t end = std::min(size, 8 + std::uint64_t{*declared});
    for (std::uint64_t at = 12; at < end && end - at >= 8;) {
        const std::optional<HeldBytes> header = reader.bytes(at, 8);
        if (!header || !reader.step()) return {};
        const std::uint64_t length = *(style.bigEndian ? header->be32(4) : header->le32(4));
        if (length == 0xFFFFFFFF) return {};
        if (length > size - at - 8) return true;
        at += 8 + length + (style.evenPadding ? length % 2 : 0);
    }
    return false;
}

}  // namespace

Value riffChunkCut(const Examined& file) { return chunkCut(file, kRiffChunks); }
Value iffChunkCut(const Examined& file) { return chunkCut(file, kIffChunks); }

// The header, then the data that its offset and size place.
std::optional<LeastLength> auLeastLength(const Examined& file) {
    const auto offset = file.bytes().be32(4);
    const auto size = file.bytes().be32(8);
    if (!offset || !size || *size == 0xFFFFFFFF) return std::nullopt;
    return LeastLength{std::uint64_t{*offset} + *size, true};
}

// The header chunk, then chunks until as many "MTrk" chunks as the header counts have passed;
// a chunk of another id is passed over, as readers do.
std::optional<LeastLength> midiLeastLength(const Examined& file) {
    if (const std::optional<LeastLength> cut = cutInsideHeader(file, 14)) return cut;  // the "MThd" chunk
    const auto headerLength = file.bytes().be32(4);
    const auto tracks = file.bytes().be16(10);
    if (!headerLength || !tracks) return std::nullopt;
    std::optional<LeastLength> least;
    std::uint64_t at = 8 + std::uint64_t{*headerLength};
    for (std::uint32_t found = 0; found < *tracks;) {
        const std::optional<HeldBytes> chunk = walkedPart(file.reader(), at, 8, least);
        if (!chunk) return least;
        found += chunk->startsWith(0, "MTrk") ? 1 : 0;
        at += 8 + std::uint64_t{*chunk->be32(4)};
    }
    return LeastLength{at, true};
}

namespace {

// A sound block's one-byte time constant, and an extended block's 16-bit one, counted over
// both channels of stereo.
Value timeConstantRate(std::uint32_t constant) { return roundedQuotient(1'000'000, 256 - constant); }
Value extendedRate(std::uint32_t constant, std::uint32_t mode) {
    return roundedQuotient(256'000'000, (65'536 - std::uint64_t{constant}) * (mode != 0 ? 2 : 1));
}

}  // namespace

// Creative Voice: the first block of sound that gives a rate, in a walk of blocks (a type byte
// and a three-byte length) from the header's size to the terminator, type 0.
Value creativeVoiceRate(const HeldBytes& bytes) {
    const auto headerSize = bytes.le16(20);
    if (!headerSize) return {};
    for (std::uint64_t at = *headerSize;;) {
        const auto type = bytes.byte(at);
        const auto length = bytes.le24(at + 1);
        if (!type || *type == 0 || !length || !bytes.step()) return {};
        const HeldBytes data = bytes.part(at + 4, *length);
        switch (*type) {
            case 1: {  // sound data: a time constant of one byte
                const auto divisor = data.byte(0);
                if (!divisor) return {};
                return timeConstantRate(*divisor);
            }
            case 8: {  // extended: a 16-bit time constant, counted over both channels of stereo
                const auto constant = data.le16(0);
                const auto mode = data.byte(3);
                if (!constant || !mode) return {};
                return extendedRate(*constant, *mode);
            }
            case 9:  // sound data in the new format: the rate itself
                return valueOf(data.le32(0));
            default: break;
        }
        at += 4 + std::uint64_t{*length};
    }
}

namespace {

// The whole recording of a Creative Voice file, block after block through the file: its
// channels, from the first block that says, and its length, the blocks of sound, of their
// continuation and of silence added up. The length is unknown where a repeat plays blocks
// again, a rate is none, or the walk stops before the terminator; the channels are known from
// the first block of sound on, as a player that plays what is there finds them.
struct VoiceRecording {
    std::int64_t channels = 1;
    bool channelsKnown = false;
    bool whole = false;  // walked to the terminator, every block's length known
    double seconds = 0;
    Value rate;  // of the last block of sound, for its continuations
    std::optional<std::pair<Value, std::int64_t>> extended;  // a rate and channels for the next block

    void channelsAre(std::int64_t count) {
        if (!channelsKnown) channels = count, channelsKnown = true;
    }
};

std::optional<double> secondsOf(double samples, const Value& rate) {
    if (!std::holds_alternative<std::int64_t>(rate) || std::get<std::int64_t>(rate) <= 0) return std::nullopt;
    return samples / static_cast<double>(std::get<std::int64_t>(rate));
}

// The seconds one block adds, its first bytes (up to 12, fewer where the file cuts the block) in
// `data`; none where they cannot be known.
std::optional<double> blockSeconds(std::uint32_t type, std::uint64_t length, const HeldBytes& data,
                                   VoiceRecording& recording) {
    if (type == 1 && length >= 2 && data.holds(0, 2)) {
        // Packed sound holds 2, 3 or 4 samples a byte (4, 2.6 and 2 bits), after one whole one.
        const std::uint32_t pack = *data.byte(1);
        if (pack > 3) return std::nullopt;
        const std::int64_t channels = recording.extended ? recording.extended->second : 1;
        recording.rate = recording.extended ? recording.extended->first : timeConstantRate(*data.byte(0));
        recording.extended.reset();
        recording.channelsAre(channels);
        const double samples =
            pack == 0 ? static_cast<double>(length - 2) : static_cast<double>(length - 3) * (pack + 1) + 1;
        return secondsOf(samples / static_cast<double>(channels), recording.rate);
    }
    if (type == 2) {
        return secondsOf(static_cast<double>(length) / static_cast<double>(recording.channels), recording.rate);
    }
    if (type == 3 && length >= 3 && data.holds(0, 3)) return secondsOf(*data.le16(0) + 1.0, timeConstantRate(*data.byte(2)));
    if (type == 8 && length >= 4 && data.holds(0, 4)) {
        recording.extended = std::pair(extendedRate(*data.le16(0), *data.byte(3)), *data.byte(3) != 0 ? 2 : 1);
        return 0.0;
    }
    if (type == 9 && length >= 12 && data.holds(0, 6)) {
        const std::uint32_t bits = *data.byte(4);
        const std::int64_t channels = *data.byte(5);
        if (bits == 0 || channels == 0) return std::nullopt;
        recording.rate = valueOf(data.le32(0));
        recording.channelsAre(channels);
        return secondsOf(static_cast<double>(length - 12) * 8 / bits / static_cast<double>(channels), recording.rate);
    }
    if (type == 6) return std::nullopt;  // a repeat: how often is the player's
    return 0.0;
}

std::optional<VoiceRecording> voiceRecording(const Examined& file) {
    const auto headerSize = file.bytes().le16(20);
    if (!headerSize) return std::nullopt;
    FileReader& reader = file.reader();
    VoiceRecording recording;
    // A file that ends with no terminator may have been cut at a block's end.
    for (std::uint64_t at = *headerSize; at < reader.fileSize() && reader.step();) {
        // The terminator is one byte, the last of the file.
        const std::optional<HeldBytes> header = reader.bytes(at, std::min<std::uint64_t>(4, reader.fileSize() - at));
        if (!header) break;
        if (*header->byte(0) == 0) {
            recording.whole = true;
            break;
        }
        if (header->size() < 4) break;
        const std::uint64_t length = *header->le24(1);
        // A block cut by the file still states its rate and channels in its first bytes.
        const std::uint64_t held = std::min({length, std::uint64_t{12}, reader.fileSize() - at - 4});
        const std::optional<HeldBytes> data = reader.bytes(at + 4, held);
        const std::optional<double> seconds =
            data ? blockSeconds(*header->byte(0), length, *data, recording) : std::nullopt;
        if (!seconds || length > reader.fileSize() - at - 4) break;
        recording.seconds += *seconds;
        at += 4 + length;
    }
    return recording;
}

}  // namespace

Value creativeVoiceChannels(const Examined& file) {
    const std::optional<VoiceRecording> recording = voiceRecording(file);
    if (!recording || !recording->channelsKnown) return {};
    return recording->channels;
}

Value creativeVoiceDuration(const Examined& file) {
    const std::optional<VoiceRecording> recording = voiceRecording(file);
    if (!recording || !recording->channelsKnown || !recording->whole) return {};
    return recording->seconds;
}

// 8SVX: the samples of the one-shot part and of the repeat part of the first octave at the rate
// of its "VHDR" chunk; a "CHAN" chunk of 6 says stereo.
Value svxDuration(const HeldBytes& header) {
    const auto oneShot = header.be32(0);
    const auto repeat = header.be32(4);
    const auto rate = header.be16(12);
    if (!oneShot || !repeat || !rate) return {};
    return seconds(static_cast<double>(std::uint64_t{*oneShot} + *repeat), *rate);
}

// The "CHAN" chunk stands before the sound's "BODY"; where the walk cannot reach the body,
// whether one stood there is not known.
Value svxChannels(const Examined& file) {
    const std::optional<ChunkPlace> body = chunkPlaceInFile(file.reader(), 12, kIffChunks, "BODY");
    if (!body) return {};
    const std::optional<ChunkPlace> chan = chunkPlaceInFile(file.reader(), 12, kIffChunks, "CHAN");
    if (!chan || chan->data > body->data) return std::int64_t{1};
    const std::optional<HeldBytes> value = file.reader().bytes(chan->data, 4);
    if (!value) return {};
    return std::int64_t{*value->be32(0) == 6 ? 2 : 1};
}

// The chunks lie wherever the file puts them: a drum kit's "data" may follow a "PAD " chunk that
// ends past the first read.
std::optional<HeldBytes> waveFormat(const Examined& file) { return chunkWherever(file, 12, kRiffChunks, "fmt "); }
std::optional<HeldBytes> waveFact(const Examined& file) { return chunkWherever(file, 12, kRiffChunks, "fact"); }

namespace {

// The bytes a second of audio takes: the byte rate as stored, or the rate times a frame of all
// channels' samples where it is stored as 0, or where a PCM header contradicts itself (a byte
// rate that is not the rate times the block, or a block that is not the channels' samples):
// players count the frames by the channels and bits it states.
std::optional<std::uint64_t> waveByteRate(const HeldBytes& format) {
    const auto audioFormat = format.le16(0);
    const auto channels = format.le16(2);
    const auto rate = format.le32(4);
    const auto byteRate = format.le32(8);
    const auto block = format.le16(12);
    const auto bits = format.le16(14);
    if (!audioFormat || !byteRate || !rate || !channels || !block || !bits) return std::nullopt;
    const std::uint64_t frame = std::uint64_t{*channels} * ((*bits + 7) / 8);
    const Value subFormat = waveSubFormat(format);
    const auto* sub = std::get_if<std::int64_t>(&subFormat);
    const bool pcm = *audioFormat == 1 || *audioFormat == 3 || (sub != nullptr && (*sub == 1 || *sub == 3));
    const bool contradicts = pcm && (*byteRate != std::uint64_t{*rate} * *block || *block != frame);
    if (*byteRate != 0 && !contradicts) return *byteRate;
    return std::uint64_t{*rate} * frame;
}

}  // namespace

// WAVE_FORMAT_EXTENSIBLE (0xFFFE) keeps the real format in the first two bytes of its sub-format
// GUID, after the valid bits and the channel mask, in 22 bytes of extension.
namespace {

std::optional<HeldBytes> extensible(const HeldBytes& format) {
    const auto audioFormat = format.le16(0);
    const auto extension = format.le16(16);
    if (!audioFormat || !extension || *audioFormat != 0xFFFE || *extension < 22) return std::nullopt;
    return format.part(18, 22);
}

}  // namespace

Value waveSubFormat(const HeldBytes& format) {
    const std::optional<HeldBytes> extension = extensible(format);
    return extension ? valueOf(extension->le16(6)) : Value();
}

Value waveValidBits(const HeldBytes& format) {
    const std::optional<HeldBytes> extension = extensible(format);
    return extension ? valueOf(extension->le16(0)) : Value();
}

Value waveChannelMask(const HeldBytes& format) {
    const std::optional<HeldBytes> extension = extensible(format);
    return extension ? valueOf(extension->le32(2)) : Value();
}

// Compressed audio counts its frames in "fact"; otherwise the data's bytes over the byte rate.
// A size of 0xFFFFFFFF is a recording that was never finished, or one too large for RIFF.
Value waveDuration(const Examined& file) {
    const HeldBytes format = file.part(waveFormat).value_or(HeldBytes());
    const auto audioFormat = format.le16(0);
    if (audioFormat && *audioFormat != 1) {
        if (const std::optional<HeldBytes> fact = file.part(waveFact)) {
            const auto frames = fact->le32(0);
            const auto rate = format.le32(4);
            if (!frames || !rate) return {};
            return seconds(*frames, *rate);
        }
    }
    const std::optional<ChunkPlace> data = chunkPlaceInFile(file.reader(), 12, kRiffChunks, "data");
    const std::optional<std::uint64_t> byteRate = waveByteRate(format);
    if (!data || !byteRate || data->size == 0xFFFFFFFF) return {};
    // A file cut inside its data lasts as long as the data it holds.
    const std::uint64_t held = std::min<std::uint64_t>(data->size, file.bytes().fileSize() - data->data);
    return seconds(static_cast<double>(held), static_cast<double>(*byteRate));
}

Value auDuration(const HeldBytes& bytes) {
    const auto size = bytes.be32(8);
    const auto encoding = bytes.be32(12);
    const auto rate = bytes.be32(16);
    const auto channels = bytes.be32(20);
    if (!size || !encoding || !rate || !channels || *size == 0xFFFFFFFF) return {};
    return seconds(*size, double(auSampleWidth(*encoding)) * *rate * *channels);
}

// A division with its top bit set counts SMPTE frames, not ticks a quarter note.
Value midiTicksPerQuarter(const HeldBytes& bytes) {
    const auto division = bytes.be16(12);
    if (!division || (*division & 0x8000) != 0) return {};
    return static_cast<std::int64_t>(*division);
}

// Version 1.0 counts its instruments in one byte, 1.1 in two.
Value creativeMusicInstruments(const HeldBytes& bytes) {
    const auto version = bytes.le16(4);
    if (!version) return {};
    return valueOf(*version < 0x101 ? bytes.byte(36) : bytes.le16(36));
}

Value creativeMusicTitle(const HeldBytes& bytes) { return creativeMusicText(bytes, 14); }
Value creativeMusicComposer(const HeldBytes& bytes) { return creativeMusicText(bytes, 16); }
Value creativeMusicRemarks(const HeldBytes& bytes) { return creativeMusicText(bytes, 18); }

std::optional<HeldBytes> aiffCommon(const Examined& file) { return firstChunk(file.bytes(), 12, kIffChunks, "COMM"); }

Value aiffSampleRate(const HeldBytes& common) {
    const std::optional<double> rate = aiffRate(common);
    if (!rate) return {};
    const double rounded = std::floor(*rate + 0.5);
    if (rounded < 9.2e18) return static_cast<std::int64_t>(rounded);
    return rounded;
}

Value aiffDuration(const HeldBytes& common) {
    const auto frames = common.be32(2);
    const std::optional<double> rate = aiffRate(common);
    if (!frames || !rate) return {};
    return seconds(*frames, *rate);
}

std::optional<HeldBytes> svxHeader(const Examined& file) { return firstChunk(file.bytes(), 12, kIffChunks, "VHDR"); }

// FLAC's STREAMINFO packs its values in bits from byte 10 of its data: a 20-bit rate, three
// bits of channels less one, five of bits a sample less one, 36 of samples in all.
Value streamInfoRate(const HeldBytes& info) {
    const auto bits = info.be24(10);
    if (!bits) return {};
    return static_cast<std::int64_t>(*bits >> 4);
}

Value streamInfoChannels(const HeldBytes& info) {
    const auto bits = info.byte(12);
    if (!bits) return {};
    return static_cast<std::int64_t>((*bits >> 1 & 7) + 1);
}

Value streamInfoBits(const HeldBytes& info) {
    const auto bits = info.be16(12);
    if (!bits) return {};
    return static_cast<std::int64_t>((*bits >> 4 & 0x1F) + 1);
}

// The STREAMINFO block, when the first metadata block after "fLaC" is one: as far as the first
// read holds it, or after an ID3v2 tag, where it lies.
std::optional<HeldBytes> flacStreamInfo(const Examined& file) {
    const std::uint64_t start = file.facts().dataStart;
    const std::optional<HeldBytes> header = file.reader().bytes(start + 4, 4);
    if (!header || (*header->byte(0) & 0x7F) != 0) return std::nullopt;
    const std::uint64_t length = *header->be24(1);
    if (start == 0) return file.bytes().part(8, length);
    return file.reader().bytes(start + 8, length);
}

Value streamInfoDuration(const HeldBytes& info) {
    const auto rateBits = info.be24(10);
    const auto high = info.byte(13);
    const auto low = info.be32(14);
    if (!rateBits || !high || !low) return {};
    const std::uint64_t total = std::uint64_t{*high & 0x0F} << 32 | *low;
    if (total == 0) return {};
    return seconds(static_cast<double>(total), *rateBits >> 4);
}

namespace {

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

}  // namespace

std::optional<HeldBytes> oggFirstPacket(const Examined& file) { return firstPacket(file.bytes()); }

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

namespace {

// The granule position of the last complete page of the stream with this serial number,
// searched for back from the end: in the last block, then in the last 64 KiB, as long as the
// longest page can be. Players take it whether or not the page carries the end-of-stream flag,
// which older encoders left off; in a file cut short it is the last page the file holds whole,
// and the length is what the file holds.
std::optional<std::uint64_t> granuleIn(const HeldBytes& tail, std::uint32_t serial) {
    for (std::uint64_t at = tail.size() >= 27 ? tail.size() - 27 + 1 : 0; at-- > 0;) {
        if (!tail.startsWith(at, std::string_view("OggS\0", 5)) || tail.le32(at + 14) != serial) continue;
        const std::uint64_t segments = *tail.byte(at + 26);
        if (!tail.holds(at + 27, segments)) continue;
        std::uint64_t body = 0;
        for (std::uint64_t i = 0; i < segments; ++i) body += *tail.byte(at + 27 + i);
        if (!tail.holds(at + 27 + segments, body)) continue;
        const std::uint64_t granule = std::uint64_t{*tail.le32(at + 10)} << 32 | *tail.le32(at + 6);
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

}  // namespace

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

// The first frame's header: after the tag that the signature found, or at 0.
std::optional<HeldBytes> mpegFirstFrame(const Examined& file) {
    const std::optional<HeldBytes> header = file.reader().bytes(file.facts().dataStart, 4);
    if (!header || !mpegFrameAt(*header, 0)) return std::nullopt;
    return header;
}

Value mpegLayer(const HeldBytes& frame) { return std::int64_t{mpegFrameAt(frame, 0)->layer}; }

namespace {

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

}  // namespace

Value mpegDuration(const Examined& file) {
    const std::optional<MpegStream> stream = mpegStream(file);
    return stream ? valueOf(mpegSeconds(*stream)) : Value();
}

// The average over the whole stream where its header counts it; else the first frame's.
Value mpegAverageBitrate(const Examined& file) {
    const std::optional<MpegStream> stream = mpegStream(file);
    if (!stream) return {};
    const std::optional<double> duration = mpegSeconds(*stream);
    if (!stream->frames || !stream->bytes || !duration || !(*duration > 0)) {
        return stream->vbr ? Value() : Value(std::int64_t{stream->first.bitrateKbps});
    }
    return static_cast<std::int64_t>(std::llround(static_cast<double>(*stream->bytes) * 8 / *duration / 1000));
}

Value mpegVbr(const Examined& file) {
    const std::optional<MpegStream> stream = mpegStream(file);
    if (!stream) return {};
    return stream->vbr;
}

Value mpegSampleRate(const HeldBytes& frame) { return std::int64_t{mpegFrameAt(frame, 0)->sampleRate}; }
Value mpegChannels(const HeldBytes& frame) { return std::int64_t{mpegFrameAt(frame, 0)->mono ? 1 : 2}; }

// The movie is walked again for each value; its boxes come from the reader's blocks.
Value mp4Codec(const Examined& file) {
    const std::optional<Mp4Movie> movie = mp4Movie(file.reader());
    if (!movie || movie->codec.empty()) return {};
    return movie->codec;
}

Value mp4SampleRate(const Examined& file) {
    const std::optional<Mp4Movie> movie = mp4Movie(file.reader());
    return movie ? valueOf(movie->sampleRate) : Value();
}

Value mp4Channels(const Examined& file) {
    const std::optional<Mp4Movie> movie = mp4Movie(file.reader());
    return movie ? valueOf(movie->channels) : Value();
}

Value mp4Duration(const Examined& file) {
    const std::optional<Mp4Movie> movie = mp4Movie(file.reader());
    return movie ? valueOf(movie->seconds) : Value();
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

}  // namespace modpeek::readings
