// Quellor: the tap of a Wex server.
#pragma once

#include "tap/engine/TapTraits.h"

extern const TapTraits kQuellorTraits;
