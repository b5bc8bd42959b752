#pragma once

// The replacement tables written out a second time, apart from the program's
// own, so a slip in either copy shows, and the results of a run of draws.

#include <cstdint>
#include <vector>

#include "things/categories.h"

namespace morvane::testing {

struct ExpectedGroup {
  Category category;
  std::vector<std::uint16_t> inputs;
  std::vector<std::uint16_t> candidates;  // in order
};

inline const std::vector<ExpectedGroup>& ExpectedGroups() {
  using enum Category;
  static const std::vector<ExpectedGroup> groups = {
      {kMonsters, {9, 65, 84, 3001, 3004, 3006}, {3004, 9, 3001, 65, 3006, 84}},
      {kMonsters, {58, 3002}, {3002, 58}},
      {kMonsters, {66, 69, 3003}, {66, 69, 3003}},
      {kMonsters, {67}, {66, 69, 3003, 67}},
      {kMonsters, {68}, {67, 68}},
      {kMonsters, {71, 3005}, {3005, 71}},
      {kMonsters, {7}, {7, 16}},
      {kArmor, {2011, 2012}, {2011, 2012}},
      {kArmor, {2014, 2015}, {2014, 2015}},
      {kArmor, {2018, 2019}, {2018, 2019}},
      {kAmmo,
       {17, 2007, 2008, 2010, 2046, 2047, 2048, 2049},
       {2007, 2048, 2046, 2049, 2047, 2008, 2010, 17}},
      {kPowerUps, {83, 2013}, {83, 2013}},
      {kPowerUps, {2023, 2024, 2026, 2045}, {2023, 2026, 2024, 2045}},
  };
  return groups;
}

// Nine types, the cyberdemon (16) and 0 among them, which no list takes, and
// what they become when drawn in turn from state 1 with every switch on.
using TypeList = std::vector<std::uint16_t>;
inline const TypeList kStateOneTypes{9, 16, 2011, 17, 2023, 3005, 2014, 67, 0};
inline const TypeList kStateOneResults{3004, 16, 2012, 2048, 2026, 71, 2014, 66, 0};

inline const ExpectedGroup* ExpectedGroupOf(std::uint16_t type) {
  for (const ExpectedGroup& group : ExpectedGroups()) {
    for (std::uint16_t input : group.inputs) {
      if (input == type) return &group;
    }
  }
  return nullptr;
}

inline CategorySwitches OnlySwitch(Category category) {
  CategorySwitches switches = CategorySwitches::None();
  switches.Set(category, true);
  return switches;
}

// The switches with each category on or off, in the order of the window's
// boxes.
inline CategorySwitches SwitchesOf(bool monsters, bool armor, bool ammo, bool power_ups) {
  CategorySwitches switches;
  switches.Set(Category::kMonsters, monsters);
  switches.Set(Category::kArmor, armor);
  switches.Set(Category::kAmmo, ammo);
  switches.Set(Category::kPowerUps, power_ups);
  return switches;
}

// Every combination of the four switches.
inline std::vector<CategorySwitches> AllSwitchSets() {
  std::vector<CategorySwitches> sets;
  for (int bits = 0; bits < 16; ++bits) {
    sets.push_back(SwitchesOf((bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0, (bits & 8) != 0));
  }
  return sets;
}

}  // namespace morvane::testing
