// MultiTracker: "MTM", a version byte, its sample list, tracks, pattern table and comment.
#include "formats/kinds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "formats/chunks.h"
#include "formats/readings.h"
#include "formats/modules/module_readers.h"

namespace modpeek {
namespace {

using namespace readings;

// After the 66-byte header: a sample list of 37 bytes a sample, the 128-entry order list,
// tracks of 192 bytes, the pattern table of 32 track numbers of two bytes for each pattern,
// the comment, then the samples' data.
constexpr std::uint64_t kMultitrackerSample = 37;

struct MultitrackerLayout {
    std::uint64_t samples;
    std::uint64_t comment;  // where it starts
    std::uint64_t commentLength;
};

std::optional<MultitrackerLayout> multitrackerLayout(const HeldBytes& bytes) {
    const auto tracks = bytes.le16(24);
    const auto lastPattern = bytes.byte(26);
    const auto commentLength = bytes.le16(28);
    const auto samples = bytes.byte(30);
    if (!tracks || !lastPattern || !commentLength || !samples) return std::nullopt;
    const std::uint64_t comment = 66 + kMultitrackerSample * *samples + 128 + 192 * std::uint64_t{*tracks} +
                                  64 * (std::uint64_t{*lastPattern} + 1);
    return MultitrackerLayout{*samples, comment, *commentLength};
}

// MultiTracker: its sample list after the header, and the comment after its tracks and
// pattern table.
Value multitrackerSampleNames(const Examined& file) {
    const std::optional<MultitrackerLayout> layout = multitrackerLayout(file.bytes());
    if (!layout) return {};
    const std::optional<HeldBytes> list = file.reader().bytes(66, kMultitrackerSample * layout->samples);
    if (!list) return {};
    return namesInList(*list, kMultitrackerSample, 0, 22);
}

// Lines of 40 characters, each ending at its first zero.
Value multitrackerComment(const Examined& file) {
    const std::optional<MultitrackerLayout> layout = multitrackerLayout(file.bytes());
    if (!layout || layout->commentLength == 0) return {};
    const std::optional<HeldBytes> comment = file.reader().bytes(layout->comment, layout->commentLength);
    if (!comment) return {};
    return fixedWidthLines(*comment->raw(0, layout->commentLength), 40);
}

std::optional<LeastLength> multitrackerLeastLength(const Examined& file) {
    const std::optional<MultitrackerLayout> layout = multitrackerLayout(file.bytes());
    if (!layout) return std::nullopt;
    std::optional<LeastLength> least;
    const std::optional<HeldBytes> list = walkedPart(file.reader(), 66, kMultitrackerSample * layout->samples, least);
    if (!list) return least;
    return LeastLength{layout->comment + layout->commentLength + sumOfLengths(*list, kMultitrackerSample, 22), true};
}

// The version byte holds the major version in its high digit and the minor in its low one.
Value multitrackerTracker(const HeldBytes& bytes) {
    const auto version = bytes.byte(3);
    if (!version) return {};
    return "MultiTracker " + std::to_string(*version >> 4) + '.' + std::to_string(*version & 0xF);
}

// "MTM", then a version byte and a channel count that a real file can have.
std::optional<SignatureFacts> multitrackerSignature(const HeldBytes& bytes, FileReader&) {
    const auto version = bytes.byte(3);
    const auto channels = bytes.byte(33);
    if (!bytes.startsWith(0, "MTM") || !version || *version >= 32 || !channels || *channels < 1 || *channels > 32) {
        return std::nullopt;
    }
    SignatureFacts facts;
    facts.channels = *channels;
    facts.version = *version;
    return facts;
}

constexpr Field kMultitrackerModule[] = {
    combinedField("format_version", signatureVersion),
    textField("title", 4, 20),
    computedField("patterns", bytePlusOne<26>),
    computedField("orders", bytePlusOne<27>),
    byteField("samples", 30),
    combinedField("channels", signatureChannels),
    combinedField("sample_names", multitrackerSampleNames),
    combinedField("message", multitrackerComment),
    computedField("tracker", multitrackerTracker),
};

}  // namespace

namespace kinds {

extern const KindDescriptor multitrackerModule = {
    .kind = "multitracker-module",
    .format = "MultiTracker Module",
    .test = multitrackerSignature,
    .layout = kMultitrackerModule,
    .leastLength = multitrackerLeastLength,
    .playerTypes = "mtm",
};

}  // namespace kinds
}  // namespace modpeek
