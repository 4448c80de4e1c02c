// Every kind of file that the viewer or the collection scan names, one descriptor each, holding
// every fact of the kind that the programs use: its identifier and format text, its signature,
// the layout of its header and the length that implies, its music, the player's names of it and
// the viewer's screen. Each family of formats defines its kinds' descriptors in its own file,
// under formats/modules, formats/sound and formats/archives; the table keeps only the order they
// are tried in. The viewer's kinds come first, in the order its identification tests them; the
// kinds that only the scan names follow, tried only where none of the viewer's signatures matched.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "formats/file_reader.h"
#include "formats/held_bytes.h"
#include "formats/layout.h"
#include "formats/music.h"

namespace modpeek {

// The viewer's capture groups: each capture compares the bytes at one place, of one length.
struct CaptureGroup {
    char name;
    std::uint32_t offset;
    std::uint32_t width;
};
inline constexpr CaptureGroup kCaptureGroups[] = {
    {'A', 0, 4}, {'B', 0, 3}, {'C', 0, 2}, {'D', 0, 8}, {'E', 0, 17}, {'F', 44, 4},
};

// A signature of the viewer's: bytes at a place, equal byte for byte, letter case included. The
// place and the length name the capture group it is read from; one that no group captures does
// not compile.
struct Probe {
    char group = 0;  // 0: no probe
    std::uint32_t offset = 0;
    std::string_view bytes = {};

    template <std::size_t N>
    static consteval Probe at(std::uint32_t offset, const char (&bytes)[N]) {
        const std::string_view text(bytes, N - 1);
        for (const CaptureGroup& group : kCaptureGroups) {
            if (group.offset == offset && group.width == text.size()) return {group.name, offset, text};
        }
        throw "no capture group holds a probe of this place and length";
    }
};

// A signature of the scan's: the bytes held, and where the signature reaches past them the
// file's reader, are of the kind, and what it decoded on the way.
using SignatureTest = std::optional<SignatureFacts> (*)(const HeldBytes& bytes, FileReader& reader);

// What the kind's published layout makes certain past a viewer's signature, as the catalogue
// checks it before it names the kind: a signature of two letters, or a word that any text may
// begin with, is where the check begins, not its verdict.
using StructureTest = bool (*)(const HeldBytes& bytes);

// The screen the viewer paints for a kind.
enum class ViewerReport {
    Generic,
    Unknown,
    ImpulseTrackerModule,
    ImpulseTrackerSample,
    ImpulseTrackerInstrument,
    FastTrackerModule,
    FastTrackerInstrument,
};

struct KindDescriptor {
    // A stable identifier: lowercase letters, digits and hyphens.
    std::string_view kind;
    // The text the report shows after "Format: ", and that the scan's summary counts.
    std::string_view format;
    // What the record's format text adds after it from the header, such as a tracker's version.
    std::string (*formatDetail)(const HeaderRecord& header) = nullptr;
    // The viewer's signature: its probe, and for a kind that a second capture tells from another,
    // the probe that must match after it. None for a kind that only the scan names.
    Probe probe = {};
    Probe thenProbe = {};
    // The scan's signature of a kind that the viewer does not name.
    SignatureTest test = nullptr;
    // The catalogue's check after the viewer's signature; none where the signature is enough.
    StructureTest holdsStructure = nullptr;
    Layout layout = {};
    // The length the header implies, where it implies one: the record then gives it as
    // `expected_size` and whether the file is shorter as `truncated`, unless `truncated` decides
    // that otherwise (a file of chunks is cut where a chunk is).
    LeastLengthOf leastLength = nullptr;
    Value (*truncated)(const Examined& file) = nullptr;
    // The bytes of a module's music alone, for `music_hash`; none for a kind that defines none.
    MusicReader music = nullptr;
    // The module player's names of the kind, its "type" metadata, a blank between two; and where
    // another kind shares a type, how this one's long type begins.
    std::string_view playerTypes = {};
    std::string_view playerLongTypeBegins = {};
    // Where the player reads a module of the kind, its `tracker` is the program the player names
    // (from the file's traits, where the kind's own reading has only a stored text, or none).
    bool playerNamesTracker = false;
    // The game music emulator plays the kind: its system, texts and tracks follow the layout's.
    bool emulatorPlays = false;
    // The SID player reads the kind's songs, whose lengths the collection's table gives.
    bool sidPlayerPlays = false;
    // The AdLib player plays the kind, given the file under this name, by whose extension it
    // goes: its reading follows the layout's (its play time alone where the layout has a title).
    std::string_view adlibName = {};
    // Where the kind's player misreads a file of the kind that fails this (reading on past its
    // end, as if zeros or the bytes after it followed, or memory it never wrote), it is not
    // handed the file.
    bool (*playerMayRead)(const Examined& file) = nullptr;
    ViewerReport report = ViewerReport::Generic;

    bool viewerNames() const { return probe.group != 0; }
    bool playerPlays() const { return !playerTypes.empty(); }
};

// The keys a record gives after the layout's where the kind's header implies a least length.
inline constexpr std::string_view kExpectedSizeKey = "expected_size";
inline constexpr std::string_view kTruncatedKey = "truncated";

// Every value of the kind's record, in its order, handed to `visit` with its key.
template <typename Visit>
void readValues(const KindDescriptor& kind, const Examined& file, Visit&& visit) {
    for (const Field& field : kind.layout) visit(field.key, readField(field, file));
    if (kind.leastLength == nullptr) return;
    const std::optional<LeastLength> least = kind.leastLength(file);
    visit(kExpectedSizeKey, least && least->exact ? Value(static_cast<std::int64_t>(least->bytes)) : Value());
    if (kind.truncated != nullptr) {
        visit(kTruncatedKey, kind.truncated(file));
    } else {
        visit(kTruncatedKey, least ? Value(file.bytes().fileSize() < least->bytes) : Value());
    }
}

// Every key of the kind's record that its values give, in the same order.
template <typename Visit>
void forEachKey(const KindDescriptor& kind, Visit&& visit) {
    for (const Field& field : kind.layout) visit(field.key);
    if (kind.leastLength == nullptr) return;
    visit(kExpectedSizeKey);
    visit(kTruncatedKey);
}

bool hasKey(const KindDescriptor& kind, std::string_view key);

// The record's format text: the kind's, and what its header adds.
std::string formatText(const KindDescriptor& kind, const HeaderRecord& header);

// The whole table, in its order; the unknown kind is not in it.
std::span<const KindDescriptor* const> kindTable();

// The kind of that identifier ("impulse-tracker-module"); none for any other text.
const KindDescriptor* kindNamed(std::string_view kind);

// What a file that matches no signature is.
const KindDescriptor& unknownKind();

// Whether the kind is an archive or a compressed file, whose members the scan may open.
bool holdsMembers(const KindDescriptor& kind);


}  // namespace modpeek
