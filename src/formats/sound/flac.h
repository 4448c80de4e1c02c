// FLAC's STREAMINFO block, which Ogg FLAC's first packet carries too.
#pragma once

#include "formats/kinds.h"

namespace modpeek::readings {

Value streamInfoRate(const HeldBytes& info);
Value streamInfoChannels(const HeldBytes& info);

}  // namespace modpeek::readings
