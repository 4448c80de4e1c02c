// FSM modules: "FSM", 0xFE, a name, and the one sample's length, loop and type.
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

// FSM.
Value fsmBitsPerSample(const HeldBytes& bytes) {
    const auto type = bytes.byte(53);
    if (!type) return {};
    return std::int64_t{(*type & 1) != 0 ? 16 : 8};
}

// "FSM" and 0xFE, the name, then a line break and an end-of-file mark.
bool fsmStructure(const HeldBytes& bytes) { return bytes.startsWith(3, "\xFE") && bytes.startsWith(36, "\n\r\x1A"); }

constexpr Field kFsmModule[] = {
    textField("name", 4, 32),
    le32Field("length", 39),
    le32Field("loop_start", 45),
    le32Field("loop_end", 49),
    computedField("bits_per_sample", fsmBitsPerSample),
    computedField("looped", byteBit<54, 3>),
};

}  // namespace

namespace kinds {

extern const KindDescriptor fsmModule = {
    .kind = "fsm-module",
    .format = "FSM Module",
    .probe = Probe::at(0, "FSM"),
    .holdsStructure = fsmStructure,
    .layout = kFsmModule,
};

}  // namespace kinds
}  // namespace modpeek
