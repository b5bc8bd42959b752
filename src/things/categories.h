#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace morvane {

enum class Category : std::uint8_t { kMonsters, kArmor, kAmmo, kPowerUps };

// What each category is called where the user meets it: --only's word, the
// window's check box and its name.
struct CategoryInfo {
  Category category;
  std::string_view option_name;
  const char* caption;      // UTF-8
  const char* object_name;  // the check box's
};

// The one table of the categories, in the order of the window's check boxes
// (m, ar, am, p), which is also the order of --only's words.
inline constexpr CategoryInfo kCategories[] = {
    {Category::kMonsters, "monsters", "Монстры", "m"},
    {Category::kArmor, "armor", "Броня", "ar"},  // and health
    {Category::kAmmo, "ammo", "Патроны", "am"},
    {Category::kPowerUps, "powerups", "Поверапы", "p"},
};
inline constexpr std::size_t kCategoryCount = std::size(kCategories);

constexpr bool CategoriesInTheirOrder() {
  for (std::size_t i = 0; i < kCategoryCount; ++i) {
    if (static_cast<std::size_t>(kCategories[i].category) != i) return false;
  }
  return true;
}
static_assert(CategoriesInTheirOrder(), "kCategories is indexed by Category");

// --only's words, joined by `separator`: "monsters,armor,ammo,powerups".
inline std::string CategoryNames(std::string_view separator) {
  std::string names;
  for (const CategoryInfo& info : kCategories) {
    if (!names.empty()) names += separator;
    names += info.option_name;
  }
  return names;
}

// The same, made when the program is built, for texts that are.
template <std::size_t N>
struct JoinedNames {
  char text[N] = {};
  std::size_t size = 0;
  constexpr std::string_view view() const { return {text, size}; }
};
constexpr JoinedNames<64> CategoryNamesJoined(char separator) {
  JoinedNames<64> joined;
  for (const CategoryInfo& info : kCategories) {
    if (joined.size > 0) joined.text[joined.size++] = separator;
    for (const char c : info.option_name) joined.text[joined.size++] = c;
  }
  return joined;
}

// The four category switches. All four are on by default, as the window
// starts with every box ticked.
class CategorySwitches {
 public:
  constexpr CategorySwitches() = default;
  static constexpr CategorySwitches None() {
    CategorySwitches none;
    none.on_.fill(false);
    return none;
  }

  constexpr bool Enabled(Category category) const {
    return on_[static_cast<std::size_t>(category)];
  }
  constexpr void Set(Category category, bool on) { on_[static_cast<std::size_t>(category)] = on; }

  friend constexpr bool operator==(const CategorySwitches&, const CategorySwitches&) = default;

 private:
  static constexpr std::array<bool, kCategoryCount> AllOn() {
    std::array<bool, kCategoryCount> on{};
    on.fill(true);
    return on;
  }

  std::array<bool, kCategoryCount> on_ = AllOn();
};

}  // namespace morvane
