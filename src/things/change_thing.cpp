#include "things/change_thing.h"

namespace morvane {

ThingType ChangeThing(ThingType type, const CategorySwitches& switches, RandomSource& random) {
  const ThingGroup* group = FindThingGroup(type);
  if (group == nullptr || !switches.Enabled(group->category)) return type;
  const auto n = static_cast<std::uint32_t>(group->candidates.size());
  return group->candidates[random.RandomBelow(n)];
}

}  // namespace morvane
