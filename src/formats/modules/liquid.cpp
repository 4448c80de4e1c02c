// Liquid Tracker: "Liquid Module:".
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

// Version 0.00 stores the header's size where later versions keep the order count.
Value liquidOrders(const HeldBytes& bytes) {
    const auto version = bytes.le16(85);
    // Not just 0.00: every version below 0x100 yields no order count, so 0x00FF gives nothing
    // while 0x0100 goes on to the word at 105. A version that can't be read yields nothing too.
    if (!version || *version < 0x100) return {};
    return valueOf(bytes.le16(105));
}

// All 14 bytes must match, colon included, so the title starts right after them at 14.
bool liquidStructure(const HeldBytes& bytes) { return bytes.startsWith(0, "Liquid Module:"); }

// The text fields skip byte 64: the composer fills 44 to 63 and the tracker's name starts at 65.
constexpr Field kLiquidModule[] = {
    textField("title", 14, 30),
    textField("composer", 44, 20),
    textField("tracker_name", 65, 20),
    le16Field("format_version", 85),
    le16Field("initial_speed", 87),
    le16Field("initial_tempo", 89),
    le16Field("channels", 95),
    le16Field("patterns", 101),
    le16Field("instruments", 103),
    computedField("orders", liquidOrders),
};

}  // namespace

namespace kinds {

extern const KindDescriptor liquidModule = {
    .kind = "liquid-module",
    .format = "Liquid Module",
    .probe = Probe::at(0, "Liquid M"),
    .holdsStructure = liquidStructure,
    .layout = kLiquidModule,
};

}  // namespace kinds
}  // namespace modpeek
