#include "things/thing_groups.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace morvane {
namespace {

using enum Category;

// Monsters.
constexpr ThingType kSmallIn[] = {9, 65, 84, 3001, 3004, 3006};
constexpr ThingType kSmallOut[] = {3004, 9, 3001, 65, 3006, 84};
constexpr ThingType kDemonIn[] = {58, 3002};
constexpr ThingType kDemonOut[] = {3002, 58};
constexpr ThingType kKnightIn[] = {66, 69, 3003};
constexpr ThingType kKnightOut[] = {66, 69, 3003};
constexpr ThingType kMancubusIn[] = {67};
constexpr ThingType kMancubusOut[] = {66, 69, 3003, 67};
constexpr ThingType kArachnotronIn[] = {68};
constexpr ThingType kArachnotronOut[] = {67, 68};
constexpr ThingType kFlyerIn[] = {71, 3005};
constexpr ThingType kFlyerOut[] = {3005, 71};
constexpr ThingType kMastermindIn[] = {7};
constexpr ThingType kMastermindOut[] = {7, 16};
// Armor and health.
constexpr ThingType kHealthIn[] = {2011, 2012};
constexpr ThingType kHealthOut[] = {2011, 2012};
constexpr ThingType kBonusIn[] = {2014, 2015};
constexpr ThingType kBonusOut[] = {2014, 2015};
constexpr ThingType kArmorIn[] = {2018, 2019};
constexpr ThingType kArmorOut[] = {2018, 2019};
// Ammunition.
constexpr ThingType kAmmoIn[] = {17, 2007, 2008, 2010, 2046, 2047, 2048, 2049};
constexpr ThingType kAmmoOut[] = {2007, 2048, 2046, 2049, 2047, 2008, 2010, 17};
// Power-ups.
constexpr ThingType kSphereIn[] = {83, 2013};
constexpr ThingType kSphereOut[] = {83, 2013};
constexpr ThingType kPowerIn[] = {2023, 2024, 2026, 2045};
constexpr ThingType kPowerOut[] = {2023, 2026, 2024, 2045};

}  // namespace

// Step order: monsters, armor, ammunition, power-ups.
constexpr std::array<ThingGroup, detail::kGroupCount> detail::kThingGroups = {{
    {kMonsters, kSmallIn, kSmallOut},
    {kMonsters, kDemonIn, kDemonOut},
    {kMonsters, kKnightIn, kKnightOut},
    {kMonsters, kMancubusIn, kMancubusOut},
    {kMonsters, kArachnotronIn, kArachnotronOut},
    {kMonsters, kFlyerIn, kFlyerOut},
    {kMonsters, kMastermindIn, kMastermindOut},
    {kArmor, kHealthIn, kHealthOut},
    {kArmor, kBonusIn, kBonusOut},
    {kArmor, kArmorIn, kArmorOut},
    {kAmmo, kAmmoIn, kAmmoOut},
    {kPowerUps, kSphereIn, kSphereOut},
    {kPowerUps, kPowerIn, kPowerOut},
}};

namespace {

using detail::kNoGroup;
using detail::kThingGroups;
using detail::kTypeBound;

constexpr std::array<std::int8_t, kTypeBound> BuildIndex() {
  std::array<std::int8_t, kTypeBound> index{};
  index.fill(kNoGroup);
  for (std::size_t g = 0; g < kThingGroups.size(); ++g) {
    for (ThingType type : kThingGroups[g].inputs) index[type] = static_cast<std::int8_t>(g);
  }
  return index;
}

}  // namespace

constexpr std::array<std::int8_t, kTypeBound> detail::kGroupOfType = BuildIndex();

namespace {

// The properties the rules rest on, checked when the program is built.
constexpr bool TablesAreSound() {
  std::size_t inputs = 0;
  for (const ThingGroup& group : kThingGroups) {
    inputs += group.inputs.size();
    for (ThingType type : group.inputs) {
      if (type >= kTypeBound) return false;
      // Each candidate list holds its own inputs.
      if (std::find(group.candidates.begin(), group.candidates.end(), type) ==
          group.candidates.end())
        return false;
    }
    for (ThingType type : group.candidates) {
      if (type == 0) return false;
    }
  }
  // No type is an input of two groups: the index then holds every input.
  std::size_t indexed = 0;
  for (std::int8_t g : detail::kGroupOfType) indexed += g != kNoGroup;
  return indexed == inputs;
}
static_assert(TablesAreSound());

}  // namespace

std::span<const ThingGroup> ThingGroups() { return detail::kThingGroups; }

bool IsListedType(ThingType type) {
  if (type >= kTypeBound) return false;
  if (detail::kGroupOfType[type] != kNoGroup) return true;
  for (const ThingGroup& group : kThingGroups) {
    if (std::find(group.candidates.begin(), group.candidates.end(), type) != group.candidates.end())
      return true;
  }
  return false;
}

}  // namespace morvane
