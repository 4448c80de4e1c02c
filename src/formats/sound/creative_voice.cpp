// Creative Voice Files: "Creative Voice File", 0x1A, then typed blocks of sound and silence.
#include "formats/kinds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/chunks.h"
#include "formats/readings.h"

namespace modpeek {
namespace {

using namespace readings;

bool creativeVoiceStructure(const HeldBytes& bytes) { return bytes.startsWith(0, "Creative Voice File\x1A"); }

// A sound block's one-byte time constant, and an extended block's 16-bit one, counted over
// both channels of stereo.
Value timeConstantRate(std::uint32_t constant) { return roundedQuotient(1'000'000, 256 - constant); }

Value extendedRate(std::uint32_t constant, std::uint32_t mode) {
    return roundedQuotient(256'000'000, (65'536 - std::uint64_t{constant}) * (mode != 0 ? 2 : 1));
}

// The blocks from the header's size on, each a type byte and a three-byte length, walked once
// through the file to the terminator, type 0, which is one byte, the last of the file. The walk
// ends there, where a header cannot be read, or where a block starts past the file's end.
struct VoiceBlock {
    std::uint64_t at;
    std::uint32_t type;
    std::uint64_t length;  // of its data; none for a header that the file cuts
};

struct VoiceBlocks {
    std::vector<VoiceBlock> blocks;
    bool terminated = false;
};

std::optional<VoiceBlocks> voiceBlocks(const Examined& file) {
    const auto headerSize = file.bytes().le16(20);
    if (!headerSize) return std::nullopt;
    FileReader& reader = file.reader();
    VoiceBlocks walk;
    for (std::uint64_t at = *headerSize; at < reader.fileSize() && reader.step();) {
        const std::optional<HeldBytes> header = reader.bytes(at, std::min<std::uint64_t>(4, reader.fileSize() - at));
        if (!header) break;
        if (*header->byte(0) == 0) {
            walk.terminated = true;
            break;
        }
        if (header->size() < 4) break;
        walk.blocks.push_back({at, *header->byte(0), *header->le24(1)});
        at += 4 + walk.blocks.back().length;
    }
    return walk;
}

// The first block of sound that gives a rate, among the blocks that the file's first read holds.
Value creativeVoiceRate(const Examined& file) {
    const std::optional<VoiceBlocks>& walk = file.parsed(voiceBlocks);
    if (!walk) return {};
    const HeldBytes& bytes = file.bytes();
    for (const VoiceBlock& block : walk->blocks) {
        if (!bytes.holds(block.at, 4)) return {};
        const HeldBytes data = bytes.part(block.at + 4, block.length);
        switch (block.type) {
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
    }
    return {};
}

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
    const std::optional<VoiceBlocks>& walk = file.parsed(voiceBlocks);
    if (!walk) return std::nullopt;
    FileReader& reader = file.reader();
    VoiceRecording recording;
    for (const VoiceBlock& block : walk->blocks) {
        // A block cut by the file still states its rate and channels in its first bytes.
        const std::uint64_t held = std::min({block.length, std::uint64_t{12}, reader.fileSize() - block.at - 4});
        const std::optional<HeldBytes> data = reader.bytes(block.at + 4, held);
        const std::optional<double> seconds =
            data ? blockSeconds(block.type, block.length, *data, recording) : std::nullopt;
        if (!seconds || block.length > reader.fileSize() - block.at - 4) return recording;
        recording.seconds += *seconds;
    }
    // A file that ends with no terminator may have been cut at a block's end.
    recording.whole = walk->terminated;
    return recording;
}

Value creativeVoiceChannels(const Examined& file) {
    const std::optional<VoiceRecording>& recording = file.parsed(voiceRecording);
    if (!recording || !recording->channelsKnown) return {};
    return recording->channels;
}

Value creativeVoiceDuration(const Examined& file) {
    const std::optional<VoiceRecording>& recording = file.parsed(voiceRecording);
    if (!recording || !recording->channelsKnown || !recording->whole) return {};
    return recording->seconds;
}

constexpr Field kCreativeVoiceFile[] = {
    le16Field("format_version", 22),
    combinedField("sample_rate", creativeVoiceRate),
    combinedField("channels", creativeVoiceChannels),
    combinedField("duration_seconds", creativeVoiceDuration),
};

}  // namespace

namespace kinds {

extern const KindDescriptor creativeVoiceFile = {
    .kind = "creative-voice-file",
    .format = "Creative Voice File",
    .probe = Probe::at(0, "Creative"),
    .holdsStructure = creativeVoiceStructure,
    .layout = kCreativeVoiceFile,
};

}  // namespace kinds
}  // namespace modpeek
