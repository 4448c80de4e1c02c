// Fast Tracker 2's kinds, which the viewer gives screens of their own.
#pragma once

#include "formats/kinds.h"

namespace modpeek::kinds {

extern const KindDescriptor fastTrackerModule;
extern const KindDescriptor fastTrackerInstrument;

}  // namespace modpeek::kinds
