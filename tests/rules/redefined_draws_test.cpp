// The draws of maps whose file redefines some types, against a walk of the
// rule written out apart from the program's.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "mods/dehacked.h"
#include "mods/redefined_types.h"
#include "rules/change_thing.h"
#include "rules/playable_rules.h"
#include "rules/thing_changer.h"
#include "support/expected_groups.h"
#include "support/playable_reference.h"

namespace morvane {
namespace {

using testing::ExpectedGroup;
using testing::Reference;

struct MapCase {
  const char* map;
  std::vector<std::uint16_t> bosses;
  bool doom1;
};

const std::vector<MapCase> kMaps = {
    {"MAP01", {}, false},
    {"MAP07", {67, 68}, false},
    {"E1M1", {}, true},
    {"E1M8", {3003}, true},
};

struct PatchCase {
  const char* what;
  std::string dehacked;
  std::vector<std::uint16_t> redefined;  // what the patch should give, listed types or not
  bool unreadable = false;
};

const std::vector<PatchCase>& Patches() {
  static const std::vector<PatchCase> patches = {
      {"the imp", "Thing 12\nHit points = 100\n", {3001}},
      // Four of the six small monsters: a Doom 1 map has one left, and
      // keeps them all.
      {"small monsters",
       "Thing 12\nSpeed = 1\n\nThing 2\nID # = 9\n\nThing 11\nSpeed = 3\n",
       {3001, 3004, 9, 65}},
      {"the demon's frames, shared with the spectre", "Frame 480\nDuration = 3\n", {3002, 58}},
      {"the stimpack: the medikit has no other to draw", "Thing 54\nSpeed = 1\n", {2011}},
      {"the cyberdemon, which only the mastermind draws", "Thing 22\nMass = 1\n", {16}},
      {"three of the ammunition",
       "Thing 65\nWidth = 1\n\nThing 71\nWidth = 1\n\nThing 69\nWidth = 1\n",
       {2048, 2049, 17}},
      {"a boss and a power-up: the boss rules still keep first",
       "Thing 16\nSpeed = 1\n\nMisc 0\nMegasphere Health = 100\n",
       {3003, 83}},
      {"unreadable", std::string("Thing 12\n") + '\0', {}, true},
  };
  return patches;
}

using testing::AllSwitchSets;

constexpr std::uint32_t kStates[] = {0, 1, 0x9E3779B9u, 0xFFFFFFFFu, 0x80000000u, 12345};

TEST(RedefinedDraws, TheirPatchesGiveTheSetsTheRowsName) {
  for (const PatchCase& patch : Patches()) {
    RedefinedTypes redefined;
    ReadDehacked(patch.dehacked, "DEHACKED", redefined);
    std::vector<std::uint16_t> got;
    for (const Redefinition& r : redefined.redefinitions()) got.push_back(r.type);
    EXPECT_EQ(got, patch.redefined) << patch.what;
    EXPECT_EQ(redefined.unreadable(), patch.unreadable) << patch.what;
  }
}

TEST(RedefinedDraws, EqualAnIndependentWalkOfTheRule) {
  for (const PatchCase& patch : Patches()) {
    RedefinedTypes redefined;
    ReadDehacked(patch.dehacked, "DEHACKED", redefined);
    for (const MapCase& map : kMaps) {
      const Reference reference{map.bosses, map.doom1, patch.redefined, patch.unreadable};
      const PlayableMapRules rules = PlayableMapRules::ForMap(map.map, nullptr, &redefined);
      for (const CategorySwitches& switches : AllSwitchSets()) {
        SCOPED_TRACE(::testing::Message()
                     << patch.what << ", " << map.map << ", switches "
                     << switches.Enabled(Category::kMonsters) << switches.Enabled(Category::kArmor)
                     << switches.Enabled(Category::kAmmo) << switches.Enabled(Category::kPowerUps));
        ThingChanger changer(switches, rules);
        std::int64_t kept_redefined = 0;
        std::int64_t kept_too_few = 0;
        for (std::uint32_t t = 0; t < 4200; ++t) {
          const auto type = static_cast<ThingType>(t);
          for (std::uint32_t state : kStates) {
            RandomSource expected, by_changer, by_thing;
            expected.RandomState = by_changer.RandomState = by_thing.RandomState = state;
            KeptRule kept;
            const std::uint16_t want = reference.Change(type, switches, expected, kept);
            kept_redefined += kept == KeptRule::kRedefined;
            kept_too_few += kept == KeptRule::kTooFewLeft;
            ASSERT_EQ(changer.Change(type, by_changer), want) << "type " << t;
            ASSERT_EQ(by_changer.RandomState, expected.RandomState) << "type " << t;
            PlayableOutcome outcome;
            ASSERT_EQ(ChangeThingPlayably(type, switches, by_thing, rules, outcome), want);
            ASSERT_EQ(by_thing.RandomState, expected.RandomState) << "type " << t;
            ASSERT_EQ(outcome == PlayableOutcome::kKeptRedefined, kept == KeptRule::kRedefined)
                << "type " << t;
            ASSERT_EQ(outcome == PlayableOutcome::kKeptTooFewLeft, kept == KeptRule::kTooFewLeft)
                << "type " << t;
          }
        }
        EXPECT_EQ(changer.Count(PlayableOutcome::kKeptRedefined), kept_redefined);
        EXPECT_EQ(changer.Count(PlayableOutcome::kKeptTooFewLeft), kept_too_few);
      }
    }
  }
}

// Maps that share a THINGS lump draw once, as one map with every one's
// bosses, Doom 1's narrowing where any is a Doom 1 map, and the file's
// redefined types.
TEST(RedefinedDraws, JoinedRulesOfMapsThatShareALumpDrawAsTheRuleOfThemAll) {
  for (const PatchCase& patch : Patches()) {
    RedefinedTypes redefined;
    ReadDehacked(patch.dehacked, "DEHACKED", redefined);
    for (const MapCase& a : kMaps) {
      for (const MapCase& b : kMaps) {
        Reference reference{a.bosses, a.doom1 || b.doom1, patch.redefined, patch.unreadable};
        reference.bosses.insert(reference.bosses.end(), b.bosses.begin(), b.bosses.end());
        JoinedMapRules joined(PlayableMapRules::ForMap(a.map, nullptr, &redefined));
        joined.Add(PlayableMapRules::ForMap(b.map, nullptr, &redefined));
        ThingChanger changer({}, joined.rules());
        for (std::uint32_t t = 0; t < 4200; ++t) {
          const auto type = static_cast<ThingType>(t);
          for (std::uint32_t state : kStates) {
            RandomSource expected, by_changer;
            expected.RandomState = by_changer.RandomState = state;
            KeptRule kept;
            ASSERT_EQ(changer.Change(type, by_changer), reference.Change(type, {}, expected, kept))
                << patch.what << ", " << a.map << " and " << b.map << ", type " << t;
            ASSERT_EQ(by_changer.RandomState, expected.RandomState) << "type " << t;
          }
        }
      }
    }
  }
}

// Records of a THINGS lump, changed in blocks, draw as thing by thing.
TEST(RedefinedDraws, AreTheSameInTheRecordPass) {
  std::vector<ThingType> types;
  for (const ExpectedGroup& group : testing::ExpectedGroups()) {
    for (int round = 0; round < 5; ++round) {
      for (std::uint16_t t : group.inputs) types.push_back(t);
    }
  }
  for (ThingType t : std::vector<ThingType>{1, 16, 64, 2035, 9, 3001, 0, 65535}) types.push_back(t);
  for (const PatchCase& patch : Patches()) {
    RedefinedTypes redefined;
    ReadDehacked(patch.dehacked, "DEHACKED", redefined);
    for (const MapCase& map : kMaps) {
      const Reference reference{map.bosses, map.doom1, patch.redefined, patch.unreadable};
      std::vector<std::byte> records(types.size() * 10);
      std::vector<std::byte> expected = records;
      RandomSource by_reference, by_block;
      by_reference.RandomState = by_block.RandomState = 0x2545F491u;
      std::int64_t kept_redefined = 0;
      std::int64_t kept_too_few = 0;
      for (std::size_t r = 0; r < types.size(); ++r) {
        records[r * 10 + 6] = static_cast<std::byte>(types[r]);
        records[r * 10 + 7] = static_cast<std::byte>(types[r] >> 8);
        KeptRule kept;
        const std::uint16_t after = reference.Change(types[r], {}, by_reference, kept);
        kept_redefined += kept == KeptRule::kRedefined;
        kept_too_few += kept == KeptRule::kTooFewLeft;
        expected[r * 10 + 6] = static_cast<std::byte>(after);
        expected[r * 10 + 7] = static_cast<std::byte>(after >> 8);
      }
      ThingChanger changer({}, PlayableMapRules::ForMap(map.map, nullptr, &redefined));
      changer.ChangeFields(records.data() + 6, types.size(), 10, by_block);
      EXPECT_EQ(records, expected) << patch.what << ", " << map.map;
      EXPECT_EQ(by_block.RandomState, by_reference.RandomState) << patch.what << ", " << map.map;
      EXPECT_EQ(changer.Count(PlayableOutcome::kKeptRedefined), kept_redefined)
          << patch.what << ", " << map.map;
      EXPECT_EQ(changer.Count(PlayableOutcome::kKeptTooFewLeft), kept_too_few)
          << patch.what << ", " << map.map;
    }
  }
}

// A file whose patches redefine nothing draws as one without patches, outcome
// counts and all.
TEST(RedefinedDraws, NoneRedefinedIsAsWithoutPatches) {
  RedefinedTypes none;
  ReadDehacked(
      "Thing 12\nAlert sound = 3\n\nFrame 442\nSprite subnumber = 32773\n\nText 4 4\n"
      "BOSSBOS2\n\n[STRINGS]\nGOTARMOR = Armor!\n",
      "DEHACKED", none);
  ASSERT_TRUE(none.empty());
  for (const MapCase& map : kMaps) {
    const PlayableMapRules plain = PlayableMapRules::ForMap(map.map, nullptr);
    const PlayableMapRules with = PlayableMapRules::ForMap(map.map, nullptr, &none);
    for (const CategorySwitches& switches : AllSwitchSets()) {
      ThingChanger a(switches, plain), b(switches, with);
      for (std::uint32_t t = 0; t < 4200; ++t) {
        for (std::uint32_t state : kStates) {
          RandomSource ra, rb;
          ra.RandomState = rb.RandomState = state;
          ASSERT_EQ(a.Change(static_cast<ThingType>(t), ra),
                    b.Change(static_cast<ThingType>(t), rb));
          ASSERT_EQ(ra.RandomState, rb.RandomState);
        }
      }
      for (std::size_t o = 0; o < ThingChanger::kOutcomeCount; ++o) {
        EXPECT_EQ(a.Count(static_cast<PlayableOutcome>(o)),
                  b.Count(static_cast<PlayableOutcome>(o)));
      }
      EXPECT_EQ(b.Count(PlayableOutcome::kKeptRedefined), 0);
    }
  }
}

}  // namespace
}  // namespace morvane
