#include "rules/thing_changer.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "mods/umapinfo.h"
#include "rules/change_thing.h"
#include "rules/playable_rules.h"
#include "support/expected_groups.h"

namespace morvane {
namespace {

using testing::AllSwitchSets;

// Maps under each kind of rule: none, boss defaults, Doom 1 narrowing, both,
// and UMAPINFO lists that name grouped, ungrouped and out-of-range types.
struct RuleCase {
  const char* map;
  bool with_umapinfo;
};
constexpr RuleCase kRuleCases[] = {
    {"MAP01", false}, {"MAP07", false}, {"E1M1", false}, {"E1M8", false}, {"E3M8", false},
    {"E5M8", false},  {"MAP07", true},  {"E2M8", true},  {"MAP02", true}, {"E4M8", true},
};

const Umapinfo& TestUmapinfo() {
  static const Umapinfo umapinfo = [] {
    Umapinfo u;
    u.maps["MAP07"].boss_types = std::vector<ThingType>{3003, 9, 9};
    u.maps["E2M8"].boss_types = std::vector<ThingType>{65, 2011, 7, 5000, 0};
    u.maps["MAP02"].boss_types = std::vector<ThingType>{};
    u.maps["E4M8"].boss_types = std::vector<ThingType>{84, 2013};
    return u;
  }();
  return umapinfo;
}

PlayableMapRules RulesOf(const RuleCase& c) {
  return PlayableMapRules::ForMap(c.map, c.with_umapinfo ? &TestUmapinfo() : nullptr);
}

// Types below the groups' table bound, just past it, and at the very top.
std::vector<ThingType> TypesToTry() {
  std::vector<ThingType> types;
  for (std::uint32_t t = 0; t < detail::kTypeBound + 8; ++t)
    types.push_back(static_cast<ThingType>(t));
  for (std::uint32_t t : {16383, 16384, 32768, 65534, 65535})
    types.push_back(static_cast<ThingType>(t));
  return types;
}

constexpr std::uint32_t kStates[] = {0, 1, 0x9E3779B9u, 0xFFFFFFFFu, 0x80000000u};

TEST(ThingChanger, GivesWhatChangeThingPlayablyGivesForEveryType) {
  for (const RuleCase& c : kRuleCases) {
    const PlayableMapRules rules = RulesOf(c);
    for (const CategorySwitches& switches : AllSwitchSets()) {
      ThingChanger changer(switches, rules);
      std::array<std::int64_t, 4> outcomes{};
      for (ThingType type : TypesToTry()) {
        for (std::uint32_t state : kStates) {
          RandomSource expected, got;
          expected.RandomState = got.RandomState = state;
          PlayableOutcome outcome;
          const ThingType want = ChangeThingPlayably(type, switches, expected, rules, outcome);
          ASSERT_EQ(changer.Change(type, got), want)
              << c.map << (c.with_umapinfo ? " (UMAPINFO)" : "") << " type " << type;
          ASSERT_EQ(got.RandomState, expected.RandomState) << c.map << " type " << type;
          if (FindThingGroup(type) && switches.Enabled(FindThingGroup(type)->category)) {
            ++outcomes[static_cast<std::size_t>(outcome)];
          }
        }
      }
      for (auto outcome : {PlayableOutcome::kKeptBoss, PlayableOutcome::kNarrowed,
                           PlayableOutcome::kKeptNoDoom1Choice}) {
        EXPECT_EQ(changer.Count(outcome), outcomes[static_cast<std::size_t>(outcome)]) << c.map;
      }
    }
  }
}

TEST(ThingChanger, GivesWhatChangeThingGivesOnThePlainLists) {
  for (const CategorySwitches& switches : AllSwitchSets()) {
    ThingChanger changer(switches);
    for (ThingType type : TypesToTry()) {
      for (std::uint32_t state : kStates) {
        RandomSource expected, got;
        expected.RandomState = got.RandomState = state;
        ASSERT_EQ(changer.Change(type, got), ChangeThing(type, switches, expected)) << type;
        ASSERT_EQ(got.RandomState, expected.RandomState) << type;
      }
    }
    EXPECT_EQ(changer.Count(PlayableOutcome::kKeptBoss), 0);
    EXPECT_EQ(changer.Count(PlayableOutcome::kNarrowed), 0);
  }
}

// Records of `stride` bytes with the type field at `type_offset`: every
// grouped type, its neighbours and large ones, in a scrambled order, the other
// bytes a pattern of their own.
std::vector<std::byte> Records(std::size_t stride, std::size_t type_offset,
                               std::vector<ThingType>& types) {
  types.clear();
  for (std::uint32_t i = 0; i < 3000; ++i) {
    const std::uint32_t t = (i * 2654435761u) >> 20;  // 0 to 4095, scrambled
    types.push_back(static_cast<ThingType>(i % 7 == 0 ? 65535 - i : t));
    for (const ThingGroup& group : ThingGroups()) {
      if (i % 13 == 0) types.push_back(group.inputs[i / 13 % group.inputs.size()]);
    }
  }
  std::vector<std::byte> bytes(types.size() * stride);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::byte>(i * 31 + 7);
  for (std::size_t r = 0; r < types.size(); ++r) {
    bytes[r * stride + type_offset] = static_cast<std::byte>(types[r]);
    bytes[r * stride + type_offset + 1] = static_cast<std::byte>(types[r] >> 8);
  }
  return bytes;
}

TEST(ThingChanger, ChangesRecordFieldsAsThingByThingAndNoOtherByte) {
  struct Layout {
    std::size_t stride, type_offset;
  };
  for (const Layout layout : {Layout{10, 6}, Layout{20, 10}}) {
    for (const RuleCase& c : kRuleCases) {
      const PlayableMapRules rules = RulesOf(c);
      for (const CategorySwitches& switches : AllSwitchSets()) {
        for (bool exact : {false, true}) {
          std::vector<ThingType> types;
          std::vector<std::byte> bytes = Records(layout.stride, layout.type_offset, types);
          std::vector<std::byte> expected = bytes;
          RandomSource by_thing, by_block;
          by_thing.RandomState = by_block.RandomState = 0x2545F491u;
          std::int64_t changed = 0;
          std::array<std::int64_t, 4> outcomes{};
          for (std::size_t r = 0; r < types.size(); ++r) {
            PlayableOutcome outcome = PlayableOutcome::kAsUsual;
            const ThingType after =
                exact ? ChangeThing(types[r], switches, by_thing)
                      : ChangeThingPlayably(types[r], switches, by_thing, rules, outcome);
            ++outcomes[static_cast<std::size_t>(outcome)];
            changed += after != types[r];
            expected[r * layout.stride + layout.type_offset] = static_cast<std::byte>(after);
            expected[r * layout.stride + layout.type_offset + 1] =
                static_cast<std::byte>(after >> 8);
          }
          std::optional<ThingChanger> changer;
          if (exact) {
            changer.emplace(switches);
          } else {
            changer.emplace(switches, rules);
          }
          // In two calls, split at an odd record, as blocks are.
          const std::size_t split = 1001;
          std::byte* first = bytes.data() + layout.type_offset;
          std::int64_t got = changer->ChangeFields(first, split, layout.stride, by_block);
          got += changer->ChangeFields(first + split * layout.stride, types.size() - split,
                                       layout.stride, by_block);
          SCOPED_TRACE(::testing::Message()
                       << c.map << " stride " << layout.stride << (exact ? " exact" : ""));
          ASSERT_EQ(bytes, expected);
          EXPECT_EQ(got, changed);
          EXPECT_EQ(by_block.RandomState, by_thing.RandomState);
          for (auto outcome : {PlayableOutcome::kKeptBoss, PlayableOutcome::kNarrowed,
                               PlayableOutcome::kKeptNoDoom1Choice}) {
            EXPECT_EQ(changer->Count(outcome), outcomes[static_cast<std::size_t>(outcome)]);
          }
        }
      }
    }
  }
}

// The types of maps of each game, as far as the judge can tell them, with
// numbers above the groups' table among them.
TEST(ThingChanger, JudgesInTheSamePassAsTypeByType) {
  const std::vector<std::vector<ThingType>> maps = {
      {},
      {1, 2, 3, 4, 11},
      {1, 9, 3001, 2011, 2048},
      {1, 7, 9, 2035, 5, 6, 1200},        // Heretic's
      {1, 10000, 8000, 3000, 254, 9100},  // Hexen's
      {1, 10000},
      {1, 128, 200, 2014, 3001},  // Strife's
      {1, 9, 16000, 16384, 65535},
      {5000, 9100, 9, 3004},
  };
  const PlayableMapRules rules = PlayableMapRules::ForMap("MAP01", nullptr);
  for (const std::vector<ThingType>& types : maps) {
    std::vector<std::byte> bytes(types.size() * 10 + 2);
    for (std::size_t r = 0; r < types.size(); ++r) {
      bytes[r * 10 + 6] = static_cast<std::byte>(types[r]);
      bytes[r * 10 + 7] = static_cast<std::byte>(types[r] >> 8);
    }
    GameJudge by_type, in_pass;
    for (ThingType type : types) by_type.Add(type);
    ThingChanger changer({}, rules);
    RandomSource random;
    changer.ChangeFields(bytes.data() + 6, types.size(), 10, random, &in_pass);
    for (MapFormat format : {MapFormat::kDoom, MapFormat::kHexen, MapFormat::kUdmf}) {
      EXPECT_EQ(in_pass.Judge(format), by_type.Judge(format))
          << ::testing::PrintToString(types) << " format " << static_cast<int>(format);
    }
  }
}

}  // namespace
}  // namespace morvane
