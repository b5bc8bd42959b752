#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "things/categories.h"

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

namespace detail {
// Every listed type is below this bound, so a flat table answers lookups.
inline constexpr std::size_t kTypeBound = 4096;
inline constexpr std::int8_t kNoGroup = -1;
inline constexpr std::size_t kGroupCount = 13;
extern const std::array<ThingGroup, kGroupCount> kThingGroups;
// For each type below kTypeBound, the index of its group or kNoGroup.
extern const std::array<std::int8_t, kTypeBound> kGroupOfType;
}  // namespace detail

// The group whose inputs hold `type`, or nullptr. No type is in two groups.
// Inline: the walk asks once for every thing.
inline const ThingGroup* FindThingGroup(ThingType type) {
  if (type >= detail::kTypeBound) return nullptr;
  const std::int8_t group = detail::kGroupOfType[type];
  return group == detail::kNoGroup ? nullptr
                                   : &detail::kThingGroups[static_cast<std::size_t>(group)];
}

// True when an input or a candidate of some group is `type`: the types that a
// draw reads or writes.
bool IsListedType(ThingType type);

}  // namespace morvane
