/*
 * Recognises a file's kind by testing the bytes held for signatures at fixed offsets. The table
 * pairs each kind with its test, and commonKindOf takes the first that matches, so a kind's place
 * in the table settles a file that two tests would accept. ProTracker modules are recognised by
 * their tag alone, through the same function that gives a tag's channel count, so a tag added
 * there also widens what is recognised.
 */
#include "formats/common_kinds.h"

#include <algorithm>
#include <array>

#include "formats/mpeg_audio.h"
#include "formats/readings.h"

namespace modpeek {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
int digitOf(char c) { return c - '0'; }

struct FixedTag {
    std::string_view tag;
    int channels;
};

constexpr FixedTag kFixedTags[] = {
    {"M.K.", 4}, {"M!K!", 4}, {"M&K!", 4}, {"N.T.", 4}, {"FEST", 4}, {"FLT4", 4}, {"EXO4", 4},
    {"FLT8", 8}, {"EXO8", 8}, {"OKTA", 8}, {"OCTA", 8}, {"CD81", 8}, {"CD61", 6},
};

// The tag takes bytes 1080 to 1083, the last four that a FileStart has room for; a shorter capture
// leaves nothing to test.
bool isProtracker(const HeldBytes& bytes) {
    const std::optional<std::string_view> tag = bytes.raw(1080, 4);
    return tag && protrackerTagChannels(*tag);
}

// "MTM", then a version byte and a channel count that a real file can have.
bool isMultitracker(const HeldBytes& bytes) {
    // A version below 32 is no printable character, so plain text that happens to begin with these
    // three letters does not pass.
    const auto version = bytes.byte(3);
    const auto channels = bytes.byte(33);
    return bytes.startsWith(0, "MTM") && version && *version < 32 && channels && *channels >= 1 &&
           *channels <= 32;
}

// Scream Tracker 2 songs and modules, and the tools that wrote its format; a "SCRM" at 60 is a
// Scream Tracker Music Interface Kit file instead.
bool isScreamTracker2(const HeldBytes& bytes) {
    constexpr std::string_view kTrackers[] = {"!Scream!", "BMOD2STM", "WUZAMOD!", "SWavePro"};
    const bool tracker = std::any_of(std::begin(kTrackers), std::end(kTrackers),
                                     [&](std::string_view name) { return bytes.startsWith(20, name); });
    const auto type = bytes.byte(29);
    return tracker && type && (*type == 1 || *type == 2) && !bytes.startsWith(60, "SCRM");
}

// MMD0 to MMD3 pass; a later digit or another character does not.
bool isMed(const HeldBytes& bytes) {
    const auto digit = readings::digitAt(bytes, 3);
    return bytes.startsWith(0, "MMD") && digit && *digit <= 3;
}

// FORM opens every IFF file, so the type at 8, after the four-byte size, has to tell this kind
// from 8SVX.
bool isAiff(const HeldBytes& bytes) {
    return bytes.startsWith(0, "FORM") && (bytes.startsWith(8, "AIFF") || bytes.startsWith(8, "AIFC"));
}

bool is8svx(const HeldBytes& bytes) { return bytes.startsWith(0, "FORM") && bytes.startsWith(8, "8SVX"); }

bool isFlac(const HeldBytes& bytes) { return bytes.startsWith(0, "fLaC"); }

bool isOgg(const HeldBytes& bytes) {
    const auto version = bytes.byte(4);
    return bytes.startsWith(0, "OggS") && version && *version == 0;
}

// The order is the order of trying. The MPEG test stands last, so it sees only files that none of
// the signatures above claimed.
constexpr CommonKind kCommonKinds[] = {
    {"protracker-module", "ProTracker Module", isProtracker},
    {"multitracker-module", "MultiTracker Module", isMultitracker},
    {"scream-tracker-2-module", "Scream Tracker 2 Module", isScreamTracker2},
    {"med-module", "MED Module", isMed},
    {"aiff-file", "AIFF File", isAiff},
    {"iff-8svx-file", "8SVX Sample", is8svx},
    {"flac-file", "FLAC Audio", isFlac},
    {"ogg-file", "Ogg Audio", isOgg},
    {"mp3-file", "MPEG Audio", isMpegAudio},
};

}  // namespace

// Looks for the tag among the fixed ones first, then among the patterns that spell the count in
// digits: 6CHN gives 6, TDZ2 gives 2 and FA08 gives 8.
std::optional<int> protrackerTagChannels(std::string_view tag) {
    // With the length settled here, the indexing and substr calls below cannot run past the tag.
    if (tag.size() != 4) return std::nullopt;
    for (const FixedTag& fixed : kFixedTags) {
        if (tag == fixed.tag) return fixed.channels;
    }
    const std::string_view tail = tag.substr(1);
    if (tag[0] >= '1' && tag[0] <= '9' && tail == "CHN") return digitOf(tag[0]);
    const std::string_view letters = tag.substr(2);
    // The first digit may not be 0, so these tags give 10 to 99: 32CH is 3 * 10 + 2.
    if (tag[0] >= '1' && tag[0] <= '9' && isDigit(tag[1]) && (letters == "CH" || letters == "CN")) {
        return digitOf(tag[0]) * 10 + digitOf(tag[1]);
    }
    if (tag.substr(0, 3) == "TDZ" && tag[3] >= '1' && tag[3] <= '3') return digitOf(tag[3]);
    if (tag.substr(0, 3) == "FA0" && tag[3] >= '4' && tag[3] <= '8') return digitOf(tag[3]);
    return std::nullopt;
}

std::span<const CommonKind> commonKinds() { return kCommonKinds; }

// The result points into the constant table, so it stays valid for the whole run and nobody frees
// it.
const CommonKind* commonKindOf(const HeldBytes& bytes) {
    for (const CommonKind& kind : kCommonKinds) {
        if (kind.matches(bytes)) return &kind;
    }
    return nullptr;
}

}  // namespace modpeek
