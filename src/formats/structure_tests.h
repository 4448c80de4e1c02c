// What each kind's published layout makes certain past the viewer's signature: the catalogue
// names a kind only where the bytes held also pass its test. A test reads only the bytes held;
// where a field it needs lies past them, the file does not hold the structure.
#pragma once

#include "formats/held_bytes.h"

namespace modpeek::structures {

bool farandole(const HeldBytes& bytes);
bool creativeMusic(const HeldBytes& bytes);
bool delusion(const HeldBytes& bytes);
bool digitrakker(const HeldBytes& bytes);
bool wave(const HeldBytes& bytes);
bool au(const HeldBytes& bytes);
bool midi(const HeldBytes& bytes);
bool funkTracker(const HeldBytes& bytes);
bool disorderTracker(const HeldBytes& bytes);
bool fsm(const HeldBytes& bytes);
bool composer669(const HeldBytes& bytes);
bool fastTrackerInstrument(const HeldBytes& bytes);
bool fastTrackerModule(const HeldBytes& bytes);
bool creativeVoice(const HeldBytes& bytes);
bool liquid(const HeldBytes& bytes);
bool ultraTracker(const HeldBytes& bytes);
bool screamTracker3(const HeldBytes& bytes);

}  // namespace modpeek::structures
