// The kinds a collection is full of that the screen's identification does not name: tried
// after it, in this order, on the bytes the file holds.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "formats/held_bytes.h"

namespace modpeek {

struct CommonKind {
    std::string_view kind;
    std::string_view format;  // the display text, as the scan's summary counts it
    bool (*matches)(const HeldBytes& bytes);
};

std::span<const CommonKind> commonKinds();

// The first common kind whose signature the bytes hold; none when they hold no signature.
const CommonKind* commonKindOf(const HeldBytes& bytes);

// The channels that a ProTracker-style tag at 1080 stands for; none for a tag that is no such
// one.
std::optional<int> protrackerTagChannels(std::string_view tag);

}  // namespace modpeek
