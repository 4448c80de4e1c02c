// MED and OctaMED: "MMD" and a version digit, and the expansion structure its names lie in.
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

// MED's expansion structure, which the header's pointer at 32 names, holds pointers to the
// texts: the annotation's at 12 and its length at 16, the instruments' names at 20 (how many
// at 24, each entry's size at 26), and the song's name at 44 and its length at 48.
constexpr std::uint64_t kMedExpansion = 52;

std::optional<HeldBytes> medExpansion(const Examined& file) {
    const auto at = file.bytes().be32(32);
    if (!at || *at == 0) return std::nullopt;
    return file.reader().bytes(*at, kMedExpansion);
}

// The text that a pointer and a length in the expansion give; none where either is zero.
std::optional<HeldBytes> medText(const Examined& file, std::uint64_t pointerAt, std::uint64_t lengthAt) {
    const std::optional<HeldBytes> expansion = file.part(medExpansion);
    if (!expansion) return std::nullopt;
    const std::uint64_t at = *expansion->be32(pointerAt);
    const std::uint64_t length = *expansion->be32(lengthAt);
    if (at == 0 || length == 0) return std::nullopt;
    return file.reader().bytes(at, length);
}

// MED: the song's name, its annotation and its instruments' names, where the expansion
// structure points; the program that wrote its version of the format.
Value medTitle(const Examined& file) {
    const std::optional<HeldBytes> name = medText(file, 44, 48);
    if (!name) return {};
    return valueOf(name->text(0, name->size()));
}

Value medAnnotation(const Examined& file) {
    const std::optional<HeldBytes> text = medText(file, 12, 16);
    if (!text) return {};
    return textLines(*text->raw(0, text->size()));
}

// Each entry begins with a name of up to 40 bytes; an entry may be shorter than that.
Value medInstrumentNames(const Examined& file) {
    constexpr std::uint64_t kName = 40;
    const std::optional<HeldBytes> expansion = file.part(medExpansion);
    if (!expansion) return {};
    const std::uint64_t at = *expansion->be32(20);
    const std::uint64_t count = *expansion->be16(24);
    const std::uint64_t entrySize = *expansion->be16(26);
    if (at == 0 || entrySize == 0) return {};
    const std::optional<HeldBytes> list = file.reader().bytes(at, count * entrySize);
    if (!list) return {};
    return namesInList(*list, entrySize, 0, std::min(entrySize, kName));
}

// Each new version of the format came with a new program: the version digit after "MMD"
// names the first that wrote it.
Value medTracker(const HeldBytes& bytes) {
    constexpr std::string_view kPrograms[] = {"MED or OctaMED", "OctaMED Professional", "OctaMED Professional 5",
                                              "OctaMED SoundStudio"};
    const auto digit = digitAt(bytes, 3);
    if (!digit || *digit >= std::size(kPrograms)) return {};
    return std::string(kPrograms[*digit]);
}

// "MMD" and the version digit, 0 to 3.
std::optional<SignatureFacts> medSignature(const HeldBytes& bytes, FileReader&) {
    const auto digit = digitAt(bytes, 3);
    if (!bytes.startsWith(0, "MMD") || !digit || *digit > 3) return std::nullopt;
    SignatureFacts facts;
    facts.version = *digit;
    return facts;
}

constexpr Field kMedModule[] = {
    combinedField("format_version", signatureVersion),
    combinedField("title", medTitle),
    combinedField("instrument_names", medInstrumentNames),
    combinedField("message", medAnnotation),
    computedField("tracker", medTracker),
};

}  // namespace

namespace kinds {

extern const KindDescriptor medModule = {
    .kind = "med-module",
    .format = "MED Module",
    .test = medSignature,
    .layout = kMedModule,
    .playerTypes = "med",
};

}  // namespace kinds
}  // namespace modpeek
