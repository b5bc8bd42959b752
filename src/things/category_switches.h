#pragma once

namespace morvane {

enum class Category { kMonsters, kArmor, kAmmo, kPowerUps };

// The four category switches, named like the window's check boxes. All four
// are on by default, as the window starts with every box ticked.
struct CategorySwitches {
  bool m = true;   // monsters
  bool ar = true;  // armor and health
  bool am = true;  // ammunition
  bool p = true;   // power-ups

  static constexpr CategorySwitches None() { return {false, false, false, false}; }

  constexpr bool Enabled(Category category) const {
    switch (category) {
      case Category::kMonsters:
        return m;
      case Category::kArmor:
        return ar;
      case Category::kAmmo:
        return am;
      case Category::kPowerUps:
        return p;
    }
    return false;
  }

  friend constexpr bool operator==(const CategorySwitches&, const CategorySwitches&) = default;
};

}  // namespace morvane
