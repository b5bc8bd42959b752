#pragma once

namespace morvane {

enum class Category { kMonsters, kArmor, kAmmo, kPowerUps };

// The four category switches, in the order of the window's check boxes (m,
// ar, am, p). All four are on by default, as the window starts with every box
// ticked.
struct CategorySwitches {
  bool monsters = true;
  bool armor = true;  // and health
  bool ammo = true;
  bool power_ups = true;

  static constexpr CategorySwitches None() { return {false, false, false, false}; }

  constexpr bool Enabled(Category category) const {
    switch (category) {
      case Category::kMonsters:
        return monsters;
      case Category::kArmor:
        return armor;
      case Category::kAmmo:
        return ammo;
      case Category::kPowerUps:
        return power_ups;
    }
    return false;
  }

  friend constexpr bool operator==(const CategorySwitches&, const CategorySwitches&) = default;
};

}  // namespace morvane
