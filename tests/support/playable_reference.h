#pragma once

// The playable rules written out apart from the program's, thing by thing,
// to check its draws against.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "random/random_source.h"
#include "run/map_result.h"
#include "support/expected_groups.h"
#include "things/categories.h"

namespace morvane::testing {

// The rule as a player would state it: a thing whose type a ticked list
// holds is kept when its map's exit waits for it or a patch redefines it;
// else it draws from its list's entries that are not redefined (and, in a
// Doom 1 map, that Doom 1 has), and is kept when fewer than two remain.
struct Reference {
  std::vector<std::uint16_t> bosses;
  bool doom1 = false;
  std::vector<std::uint16_t> redefined;
  bool all_redefined = false;  // an unreadable patch: every listed type

  bool Redefined(std::uint16_t type) const {
    if (all_redefined) return true;
    return std::find(redefined.begin(), redefined.end(), type) != redefined.end();
  }

  static bool Doom2Only(std::uint16_t type) {
    static const std::vector<std::uint16_t> kDoom2 = {64, 65, 66, 67, 68, 69, 71, 84, 88, 89, 83};
    return std::find(kDoom2.begin(), kDoom2.end(), type) != kDoom2.end();
  }

  // The new type, and the rule that kept the thing, if one did.
  std::uint16_t Change(std::uint16_t type, const CategorySwitches& switches, RandomSource& random,
                       KeptRule& kept) const {
    kept = KeptRule::kNone;
    const ExpectedGroup* group = ExpectedGroupOf(type);
    if (group == nullptr || !switches.Enabled(group->category)) return type;
    if (std::find(bosses.begin(), bosses.end(), type) != bosses.end()) {
      kept = KeptRule::kBoss;
      return type;
    }
    if (Redefined(type)) {
      kept = KeptRule::kRedefined;
      return type;
    }
    std::vector<std::uint16_t> doom1_ones, remaining;
    for (std::uint16_t c : group->candidates) {
      if (doom1 && Doom2Only(c)) continue;
      doom1_ones.push_back(c);
      if (!Redefined(c)) remaining.push_back(c);
    }
    if (remaining.size() < 2) {
      // Doom 1 alone may keep it.
      kept = doom1_ones.size() >= 2 ? KeptRule::kTooFewLeft : KeptRule::kDoom1;
      return type;
    }
    return remaining[random.RandomBelow(static_cast<std::uint32_t>(remaining.size()))];
  }
};

}  // namespace morvane::testing
