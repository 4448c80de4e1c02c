// Delusion Digital Music Files of X-Tracker: "DDMF" and their chunks.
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

// X-Tracker's file versions run from 1 to 10.
bool delusionStructure(const HeldBytes& bytes) { return byteIn(bytes, 4, 1, 10); }

// The chunks after the 66-byte header, walked once a record through the file.
ChunkList delusionChunks(const Examined& file) { return walkChunks(file.reader(), 66, kDelusionChunks); }

// The "CMSG" chunk: a byte before the text, then lines of 40 characters with nothing between.
Value delusionMessage(const Examined& file) {
    const WalkedChunk* place = file.parsed(delusionChunks).first("CMSG");
    if (place == nullptr || place->size <= 1) return {};
    const std::optional<HeldBytes> text = file.reader().bytes(place->data + 1, place->size - 1);
    if (!text) return {};
    return fixedWidthLines(*text->raw(0, text->size()), 40);
}

constexpr Field kDelusionDigitalMusicFile[] = {
    byteField("format_version", 4),
    textField("tracker_name", 5, 8),
    textField("title", 13, 30),
    textField("composer", 43, 20),
    combinedField("message", delusionMessage),
};

}  // namespace

namespace kinds {

extern const KindDescriptor delusionDigitalMusicFile = {
    .kind = "delusion-digital-music-file",
    .format = "Delusion Digital Music File",
    .probe = Probe::at(0, "DDMF"),
    .holdsStructure = delusionStructure,
    .layout = kDelusionDigitalMusicFile,
    .playerTypes = "dmf",
};

}  // namespace kinds
}  // namespace modpeek
