// Every kind of file that the viewer or the collection scan names, one descriptor each: its
// identifier, its format text, its signature and the layout of its header. Each family of
// formats defines its kinds' descriptors in its own file, under formats/modules, formats/sound
// and formats/archives; the table keeps only the order they are tried in. The viewer's kinds
// come first, in the order its identification tests them; the kinds that only the scan names
// follow, tried only where none of the viewer's signatures matched.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "formats/file_reader.h"
#include "formats/held_bytes.h"
#include "formats/layout.h"
#include "formats/music.h"

namespace modpeek {

// A signature of the viewer's: the probe of one of its capture groups, equal byte for byte,
// letter case included. Group 0 is no probe.
struct Probe {
    char group = 0;
    std::string_view bytes = {};
};

// A signature of the scan's: the bytes held, and where the signature reaches past them the
// file's reader, are of the kind, and what it decoded on the way.
using SignatureTest = std::optional<SignatureFacts> (*)(const HeldBytes& bytes, FileReader& reader);

// What the kind's published layout makes certain past a viewer's signature, as the catalogue
// checks it before it names the kind: a signature of two letters, or a word that any text may
// begin with, is where the check begins, not its verdict.
using StructureTest = bool (*)(const HeldBytes& bytes);

struct KindDescriptor {
    // A stable identifier: lowercase letters, digits and hyphens.
    std::string_view kind;
    // The text the report shows after "Format: ", and that the scan's summary counts.
    std::string_view format;
    // The viewer's signature: its probe, and for a kind that a second capture tells from another,
    // the probe that must match after it. None for a kind that only the scan names.
    Probe probe = {};
    Probe thenProbe = {};
    // The scan's signature of a kind that the viewer does not name.
    SignatureTest test = nullptr;
    Layout layout = {};
    // The catalogue's check after the viewer's signature; none where the signature is enough.
    StructureTest holdsStructure = nullptr;
    // The bytes of a module's music alone, for `music_hash`; none for a kind that defines none.
    MusicReader music = nullptr;

    bool viewerNames() const { return probe.group != 0; }
};

// The whole table, in its order; the unknown kind is not in it.
std::span<const KindDescriptor* const> kindTable();

// What a file that matches no signature is.
const KindDescriptor& unknownKind();

// Whether the kind is an archive or a compressed file, whose members the scan may open.
bool holdsMembers(const KindDescriptor& kind);


}  // namespace modpeek
