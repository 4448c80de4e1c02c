// The pan setting of an Impulse Tracker module's first sixteen channels, as a 4 by 4 grid.
#pragma once

#include <array>
#include <cstdint>

#include "formats/modules/impulse_tracker.h"
#include "screen/text_screen.h"

namespace modpeek {

// Writes the cells on rows 18 to 21 from columns 3, 23, 43 and 63, channel 1 first.
void showChannelPanning(TextScreen& screen, const std::array<std::uint8_t, kPannedChannels>& pan);

}  // namespace modpeek
