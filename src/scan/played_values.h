// A record's values from the player: how long a module of ours plays, and the whole reading of
// a module that only the player reads.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "formats/byte_source.h"
#include "formats/kinds.h"
#include "scan/json_line.h"
#include "scan/player.h"

namespace modpeek {

// The whole file in memory for the player, from the bytes held and the rest of the file; none
// where it is larger than the player takes, the player's probe turns it down, or it cannot be
// read whole.
std::optional<std::vector<std::uint8_t>> fileToPlay(std::span<const std::uint8_t> held, std::uint64_t fileSize,
                                                    ByteSource* rest);

// `duration_seconds`, `subsongs`, and `channels` where the kind's own layout has none; null
// where the player did not load the module.
void addPlayTime(JsonLine& line, const KindDescriptor& kind, const std::optional<PlayerReading>& played);

// Every value of a module that only the player reads, and `packing`.
void addPlayerReading(JsonLine& line, const PlayerReading& played);

}  // namespace modpeek
