// The AdLib formats that the AdLib player tells by their names alone.
#pragma once

#include <span>
#include <string_view>

#include "formats/kinds.h"

namespace modpeek {

// The kinds that the AdLib player reads and no signature names, each by its extension.
std::span<const KindDescriptor* const> adlibNamedKinds();

// The kind that a file of this name is where the AdLib player loads it ("intro.hsc"); none for
// a name that none of them has.
const KindDescriptor* adlibKindOfName(std::string_view name);

}  // namespace modpeek
