#include "rules/playable_rules.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "rules/change_thing.h"
#include "support/random_states.h"

namespace morvane {
namespace {

using testing::SpreadState;
using testing::StateDrawing;

struct PlayableCase {
  const char* map;
  ThingType type;
  PlayableOutcome outcome;
  std::vector<ThingType> possible;  // in draw order; one entry and no draw when kept
  bool boss_rule_acts = false;      // the output differs from that of the map without kept types
};

// What the rules write and draw from a spread of states: (result, state
// after) pairs.
std::vector<std::pair<ThingType, std::uint32_t>> Behaviour(ThingType type,
                                                           const PlayableMapRules& rules) {
  std::vector<std::pair<ThingType, std::uint32_t>> out;
  for (std::uint32_t s = 0; s < 64; ++s) {
    RandomSource random;
    random.RandomState = SpreadState(s);
    PlayableOutcome outcome;
    const ThingType result = ChangeThingPlayably(type, {}, random, rules, outcome);
    out.emplace_back(result, random.RandomState);
  }
  return out;
}

void ExpectCases(const std::vector<PlayableCase>& cases, const Umapinfo* umapinfo) {
  const CategorySwitches all;
  for (const PlayableCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.map << " type " << c.type);
    const PlayableMapRules rules = PlayableMapRules::ForMap(c.map, umapinfo);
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
    PlayableMapRules without_bosses = rules;
    without_bosses.kept = {};
    EXPECT_EQ(Behaviour(c.type, rules) != Behaviour(c.type, without_bosses), c.boss_rule_acts);
  }
}

TEST(PlayableRules, KeepOrNarrowAsTheMapNeeds) {
  using enum PlayableOutcome;
  constexpr bool kActs = true;
  const std::vector<PlayableCase> cases = {
      // The boss maps. Several rows keep a type that the Doom 1 rule would
      // keep anyway (no other Doom 1 type in its list), so the boss rule
      // only names the reason there. 16 is in no list: the E2M8 and E4M6
      // rows never act.
      {"MAP07", 67, kKeptBoss, {67}, kActs},
      {"MAP07", 68, kKeptBoss, {68}, kActs},
      {"MAP07", 3003, kAsUsual, {66, 69, 3003}},
      {"MAP07", 9, kAsUsual, {3004, 9, 3001, 65, 3006, 84}},
      {"E1M8", 3003, kKeptBoss, {3003}},
      {"E1M8", 7, kAsUsual, {7, 16}},
      {"E2M8", 16, kAsUsual, {16}},
      {"E2M8", 7, kAsUsual, {7, 16}},  // cyberdemons stay; a mastermind may join
      {"E4M6", 16, kAsUsual, {16}},
      {"E3M8", 7, kKeptBoss, {7}, kActs},
      {"E3M8", 3003, kKeptNoDoom1Choice, {3003}},
      {"E4M8", 7, kKeptBoss, {7}, kActs},
      {"E5M8", 67, kKeptBoss, {67}},
      {"E5M8", 68, kKeptBoss, {68}},
      {"E5M8", 3003, kKeptBoss, {3003}},
      {"E5M8", 7, kKeptBoss, {7}, kActs},
      {"E5M8", 16, kAsUsual, {16}},
      {"E5M8", 9, kNarrowed, {3004, 9, 3001, 3006}},
      {"E6M8", 7, kKeptBoss, {7}, kActs},
      {"E7M8", 7, kKeptBoss, {7}, kActs},
      {"E8M8", 7, kKeptBoss, {7}, kActs},
      {"E9M8", 7, kKeptBoss, {7}, kActs},
      {"E5M7", 7, kAsUsual, {7, 16}},
      {"MAP08", 67, kAsUsual, {66, 69, 3003, 67}},
      {"map07", 67, kAsUsual, {66, 69, 3003, 67}},
      // Doom 1 maps draw over the Doom 1 types of a list, in its order.
      {"E1M1", 9, kNarrowed, {3004, 9, 3001, 3006}},
      {"E3M4", 2023, kAsUsual, {2023, 2026, 2024, 2045}},
      {"E1M1", 3005, kKeptNoDoom1Choice, {3005}},  // cacodemon: no pain elemental
      {"E1M1", 2013, kKeptNoDoom1Choice, {2013}},  // soul sphere: no megasphere
      {"E2M2", 3003, kKeptNoDoom1Choice, {3003}},
      {"E1M1", 7, kAsUsual, {7, 16}},
      {"E9M9", 3001, kNarrowed, {3004, 9, 3001, 3006}},
      // E, digits, M, digits: UMAPINFO's longer Doom 1 names, whose boss
      // rows go by episode and map number.
      {"E1M10", 9, kNarrowed, {3004, 9, 3001, 3006}},
      {"E2M12", 3005, kKeptNoDoom1Choice, {3005}},
      {"E0M1", 9, kNarrowed, {3004, 9, 3001, 3006}},
      {"E03M008", 7, kKeptBoss, {7}, kActs},
      {"E05M08", 7, kKeptBoss, {7}, kActs},
      {"E10M8", 7, kAsUsual, {7, 16}},
      {"E3M18", 7, kAsUsual, {7, 16}},
      {"E1234567890M8", 9, kNarrowed, {3004, 9, 3001, 3006}},
      {"E1000001M8", 7, kAsUsual, {7, 16}},
      // Doom II maps, and names that only look like Doom 1's, take every type.
      {"MAP01", 9, kAsUsual, {3004, 9, 3001, 65, 3006, 84}},
      {"E1M", 9, kAsUsual, {3004, 9, 3001, 65, 3006, 84}},
      {"EM1", 9, kAsUsual, {3004, 9, 3001, 65, 3006, 84}},
      {"E1M1B", 9, kAsUsual, {3004, 9, 3001, 65, 3006, 84}},
      {"E1X1", 9, kAsUsual, {3004, 9, 3001, 65, 3006, 84}},
      {"e1m1", 3005, kAsUsual, {3005, 71}},
  };
  ExpectCases(cases, nullptr);
  EXPECT_FALSE(PlayableMapRules::ForMap("MAP07", nullptr).from_umapinfo);
}

TEST(PlayableRules, UmapinfoBossListsReplaceTheDefaults) {
  using enum PlayableOutcome;
  constexpr bool kActs = true;
  const Umapinfo umapinfo = ParseUmapinfo(R"(
    MAP MAP07 { bossaction = BaronOfHell, 23, 1 }
    MAP E4M8 { bossaction = clear }
    MAP E2M8 { bossaction = CommanderKeen, 23, 1 }
    MAP MAP01 { levelname = "No bosses named" }
  )");
  const std::vector<PlayableCase> cases = {
      {"MAP07", 67, kAsUsual, {66, 69, 3003, 67}},
      {"MAP07", 68, kAsUsual, {67, 68}},
      {"MAP07", 3003, kKeptBoss, {3003}, kActs},
      {"E4M8", 7, kAsUsual, {7, 16}},  // cleared: the mastermind is drawn
      {"E4M8", 9, kNarrowed, {3004, 9, 3001, 3006}},
      {"E2M8", 72, kAsUsual, {72}},        // the Keen is kept: no list holds it
      {"E3M8", 7, kKeptBoss, {7}, kActs},  // not in the lump: defaults
      {"MAP01", 9, kAsUsual, {3004, 9, 3001, 65, 3006, 84}},
  };
  ExpectCases(cases, &umapinfo);

  const PlayableMapRules map07 = PlayableMapRules::ForMap("MAP07", &umapinfo);
  EXPECT_TRUE(map07.from_umapinfo);
  EXPECT_EQ(std::vector<ThingType>(map07.kept.begin(), map07.kept.end()),
            std::vector<ThingType>{3003});
  EXPECT_TRUE(PlayableMapRules::ForMap("E4M8", &umapinfo).from_umapinfo);
  EXPECT_TRUE(PlayableMapRules::ForMap("E4M8", &umapinfo).kept.empty());
  EXPECT_TRUE(PlayableMapRules::ForMap("E4M8", &umapinfo).doom1_only);
  EXPECT_EQ(PlayableMapRules::ForMap("E2M8", &umapinfo).kept.size(), 1u);
  EXPECT_FALSE(PlayableMapRules::ForMap("MAP01", &umapinfo).from_umapinfo);
  EXPECT_FALSE(PlayableMapRules::ForMap("E3M8", &umapinfo).from_umapinfo);
}

// Maps that share a THINGS lump: every map's kept types, Doom 1's narrowing
// from any, and UMAPINFO's clearing said only where no map keeps a boss.
TEST(PlayableRules, JoinedRulesKeepWhatAnyMapKeeps) {
  const Umapinfo umapinfo = ParseUmapinfo(R"(
    MAP MAP02 { bossaction = clear }
    MAP MAP03 { bossaction = BaronOfHell, 23, 1 }
  )");
  struct Case {
    std::vector<const char*> maps;
    std::vector<ThingType> kept;
    bool doom1_only, from_umapinfo, umapinfo_cleared;
  };
  const Case cases[] = {
      {{"MAP07", "MAP01"}, {67, 68}, false, false, false},
      {{"MAP01", "MAP07", "MAP07"}, {67, 68}, false, false, false},
      {{"E1M8", "MAP07"}, {3003, 67, 68}, true, false, false},
      {{"MAP07", "MAP03"}, {67, 68, 3003}, false, true, false},
      {{"MAP07", "MAP02"}, {67, 68}, false, true, false},
      {{"MAP01", "MAP02"}, {}, false, true, true},
      {{"E2M2", "MAP01"}, {}, true, false, false},
  };
  for (const Case& c : cases) {
    JoinedMapRules joined(PlayableMapRules::ForMap(c.maps[0], &umapinfo));
    for (std::size_t i = 1; i < c.maps.size(); ++i) {
      joined.Add(PlayableMapRules::ForMap(c.maps[i], &umapinfo));
    }
    const PlayableMapRules rules = joined.rules();
    SCOPED_TRACE(std::string(c.maps[0]) + " and " + c.maps[1]);
    EXPECT_EQ(std::vector<ThingType>(rules.kept.begin(), rules.kept.end()), c.kept);
    EXPECT_EQ(rules.doom1_only, c.doom1_only);
    EXPECT_EQ(rules.from_umapinfo, c.from_umapinfo);
    EXPECT_EQ(rules.umapinfo_cleared, c.umapinfo_cleared);
  }
}

TEST(PlayableRules, NeverYieldADoom2TypeInADoom1Map) {
  const PlayableMapRules rules = PlayableMapRules::ForMap("E2M5", nullptr);
  for (std::uint32_t t = 0; t < 4096; ++t) {
    if (IsDoom2OnlyType(static_cast<ThingType>(t))) continue;
    for (std::uint32_t s = 0; s < 50; ++s) {
      RandomSource random;
      random.RandomState = SpreadState(s);
      PlayableOutcome outcome;
      const ThingType result =
          ChangeThingPlayably(static_cast<ThingType>(t), {}, random, rules, outcome);
      ASSERT_FALSE(IsDoom2OnlyType(result)) << t << " became " << result;
    }
  }
}

TEST(PlayableRules, AreTheUsualRulesElsewhereAndWithSwitchesOff) {
  const PlayableMapRules rules = PlayableMapRules::ForMap("MAP01", nullptr);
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
                                PlayableMapRules::ForMap("MAP07", nullptr), outcome),
            67);
  EXPECT_EQ(outcome, PlayableOutcome::kAsUsual);  // not kept by the rules: not replaced at all
}

}  // namespace
}  // namespace morvane
