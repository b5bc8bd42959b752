#include "things/playable_rules.h"

#include <gtest/gtest.h>

#include <set>

#include "things/change_thing.h"

namespace morvane {
namespace {

// A state whose next draw below n is k.
std::uint32_t StateDrawing(std::uint32_t k, std::uint32_t n) {
  const std::uint64_t next = ((std::uint64_t{k} << 32) + n - 1) / n;
  return (static_cast<std::uint32_t>(next) - 1u) * 0xD94FA8CDu;
}

struct PlayableCase {
  const char* map;
  ThingType type;
  PlayableOutcome outcome;
  std::vector<ThingType> possible;  // in draw order; one entry and no draw when kept
};

TEST(PlayableRules, KeepOrNarrowAsTheMapNeeds) {
  const std::vector<PlayableCase> cases = {
      {"MAP07", 67, PlayableOutcome::kKeptBoss, {67}},
      {"MAP07", 68, PlayableOutcome::kKeptBoss, {68}},
      {"MAP07", 9, PlayableOutcome::kAsUsual, {3004, 9, 3001, 65, 3006, 84}},
      {"E1M8", 3003, PlayableOutcome::kKeptBoss, {3003}},
      {"E2M8", 7, PlayableOutcome::kAsUsual, {7, 16}},  // cyberdemons stay; a mastermind may join
      {"E3M8", 7, PlayableOutcome::kKeptBoss, {7}},
      {"E4M8", 7, PlayableOutcome::kKeptBoss, {7}},
      // Doom 1 maps draw over the Doom 1 types of a list, in its order.
      {"E1M1", 9, PlayableOutcome::kNarrowed, {3004, 9, 3001, 3006}},
      {"E3M4", 2023, PlayableOutcome::kAsUsual, {2023, 2026, 2024, 2045}},
      {"E1M1", 3005, PlayableOutcome::kKeptNoDoom1Choice, {3005}},  // cacodemon: no pain elemental
      {"E1M1", 2013, PlayableOutcome::kKeptNoDoom1Choice, {2013}},  // soul sphere: no megasphere
      {"E2M2", 3003, PlayableOutcome::kKeptNoDoom1Choice, {3003}},
      {"E1M1", 7, PlayableOutcome::kAsUsual, {7, 16}},
      // Doom II maps, and names that only look like Doom 1's, take every type.
      {"MAP01", 9, PlayableOutcome::kAsUsual, {3004, 9, 3001, 65, 3006, 84}},
      {"E1M10", 9, PlayableOutcome::kAsUsual, {3004, 9, 3001, 65, 3006, 84}},
      {"e1m1", 3005, PlayableOutcome::kAsUsual, {3005, 71}},
  };
  const CategorySwitches all;
  for (const PlayableCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.map << " type " << c.type);
    const PlayableMapRules rules = PlayableMapRules::ForMap(c.map);
    const auto n = static_cast<std::uint32_t>(c.possible.size());
    for (std::uint32_t k = 0; k < n; ++k) {
      RandomSource playable, plain;
      playable.RandomState = plain.RandomState = StateDrawing(k, n);
      PlayableOutcome outcome;
      const ThingType result = ChangeThingPlayably(c.type, all, playable, rules, outcome);
      EXPECT_EQ(outcome, c.outcome);
      EXPECT_EQ(result, c.possible[k]) << "draw " << k;
      const bool drew = playable.RandomState != plain.RandomState;
      EXPECT_EQ(drew, n > 1) << "a kept thing must not draw";
    }
  }
}

TEST(PlayableRules, NeverYieldADoom2TypeInADoom1Map) {
  const PlayableMapRules rules = PlayableMapRules::ForMap("E2M5");
  for (std::uint32_t t = 0; t < 4096; ++t) {
    if (IsDoom2OnlyType(static_cast<ThingType>(t))) continue;
    for (std::uint32_t s = 0; s < 50; ++s) {
      RandomSource random;
      random.RandomState = s * 0x9E3779B9u;
      PlayableOutcome outcome;
      const ThingType result =
          ChangeThingPlayably(static_cast<ThingType>(t), {}, random, rules, outcome);
      ASSERT_FALSE(IsDoom2OnlyType(result)) << t << " became " << result;
    }
  }
}

TEST(PlayableRules, AreTheUsualRulesElsewhereAndWithSwitchesOff) {
  const PlayableMapRules rules = PlayableMapRules::ForMap("MAP01");
  for (std::uint32_t t = 0; t < 4096; ++t) {
    RandomSource a, b;
    a.RandomState = b.RandomState = t * 7919u;
    PlayableOutcome outcome;
    ASSERT_EQ(ChangeThingPlayably(static_cast<ThingType>(t), {}, a, rules, outcome),
              ChangeThing(static_cast<ThingType>(t), {}, b));
    ASSERT_EQ(a.RandomState, b.RandomState);
  }
  RandomSource random;
  PlayableOutcome outcome;
  EXPECT_EQ(ChangeThingPlayably(67, CategorySwitches::None(), random,
                                PlayableMapRules::ForMap("MAP07"), outcome),
            67);
  EXPECT_EQ(outcome, PlayableOutcome::kAsUsual);  // not kept by the rules: not replaced at all
}

}  // namespace
}  // namespace morvane
