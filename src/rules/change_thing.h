#pragma once

#include "random/random_source.h"
#include "things/categories.h"
#include "things/thing_groups.h"

namespace morvane {

// The type to write back for a thing of `type`: a candidate drawn from its
// group's list when the group's category is switched on, else `type` itself.
// Draws from `random` exactly once for a replaced type and never otherwise.
// Inline: the walk calls it once for every thing.
inline ThingType ChangeThing(ThingType type, const CategorySwitches& switches,
                             RandomSource& random) {
  const ThingGroup* group = FindThingGroup(type);
  if (group == nullptr || !switches.Enabled(group->category)) return type;
  const auto n = static_cast<std::uint32_t>(group->candidates.size());
  return group->candidates[random.RandomBelow(n)];
}

}  // namespace morvane
