// Pellith: the tap of a Vorn server.
#pragma once

#include "tap/engine/TapTraits.h"

extern const TapTraits kPellithTraits;
