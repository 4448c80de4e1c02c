// The modules that a player library plays, by the type it names each one: the kinds this
// program reads itself, whose descriptors name their types, and the kinds that only the player
// reads, which have a descriptor here (an identifier, a format text and the player's types) but
// no signature and no layout of ours.
#pragma once

#include <span>
#include <string_view>

#include "formats/kinds.h"

namespace modpeek {

// The kind of a module that the player names `type` ("it", "dbm"); `typeLong` ("ASYLUM Music
// Format") tells apart two formats that share one type. None for a type not in the table.
const KindDescriptor* kindOfPlayerType(std::string_view type, std::string_view typeLong);

// The kinds that only the player reads, in the table's order.
std::span<const KindDescriptor* const> playerOnlyKinds();

}  // namespace modpeek
