#pragma once

#include <cstdint>
#include <span>

#include "things/category_switches.h"

namespace morvane {

using ThingType = std::uint16_t;

// One group of like thing types: any of `inputs` is replaced by an entry of
// `candidates` drawn at random. The order of `candidates` matters: the drawn
// index picks the entry at that position.
struct ThingGroup {
  Category category;
  std::span<const ThingType> inputs;
  std::span<const ThingType> candidates;
};

// All thirteen groups, monsters first, then armor, ammunition, power-ups.
std::span<const ThingGroup> ThingGroups();

// The group whose inputs hold `type`, or nullptr. No type is in two groups.
const ThingGroup* FindThingGroup(ThingType type);

}  // namespace morvane
