#pragma once

#include "random/random_source.h"
#include "things/category_switches.h"
#include "things/thing_groups.h"

namespace morvane {

// The type to write back for a thing of `type`: a candidate drawn from its
// group's list when the group's category is switched on, else `type` itself.
// Draws from `random` exactly once for a replaced type and never otherwise.
ThingType ChangeThing(ThingType type, const CategorySwitches& switches, RandomSource& random);

}  // namespace morvane
