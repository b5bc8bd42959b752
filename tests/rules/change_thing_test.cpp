#include "rules/change_thing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "support/expected_groups.h"
#include "support/random_states.h"

namespace morvane {
namespace {

using testing::ExpectedGroupOf;
using testing::ExpectedGroups;
using testing::OnlySwitch;
using testing::SpreadState;
using testing::StateDrawing;

const CategorySwitches kAll;
const CategorySwitches kOnlyMonsters = OnlySwitch(Category::kMonsters);
const CategorySwitches kOnlyArmor = OnlySwitch(Category::kArmor);

struct Sequence {
  const char* name;
  CategorySwitches switches;
  std::vector<std::uint16_t> in;
  std::vector<std::uint16_t> out;
};

class ChangeThingSequence : public ::testing::TestWithParam<Sequence> {};

TEST_P(ChangeThingSequence, DrawsTheseResultsInTurnFromStateOne) {
  const Sequence& s = GetParam();
  RandomSource random;
  random.RandomState = 1;
  ASSERT_EQ(s.in.size(), s.out.size());
  for (std::size_t i = 0; i < s.in.size(); ++i) {
    EXPECT_EQ(ChangeThing(s.in[i], s.switches, random), s.out[i]) << "thing " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    FromStateOne, ChangeThingSequence,
    ::testing::Values(Sequence{"AllSwitches", kAll, testing::kStateOneTypes,
                               testing::kStateOneResults},
                      Sequence{"OnlyMonsters", kOnlyMonsters, {9, 2011, 3001}, {3004, 2011, 84}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ChangeThing, EveryListedTypeCanBecomeEachCandidateInOrder) {
  for (const auto& group : ExpectedGroups()) {
    const auto n = static_cast<std::uint32_t>(group.candidates.size());
    for (std::uint16_t input : group.inputs) {
      for (std::uint32_t k = 0; k < n; ++k) {
        RandomSource random;
        random.RandomState = StateDrawing(k, n);
        EXPECT_EQ(ChangeThing(input, OnlySwitch(group.category), random), group.candidates[k])
            << "type " << input << " draw " << k << " of " << n;
      }
    }
  }
}

// For every 16-bit type and every single switch: a type of an enabled group
// costs one draw, any other type none and comes back as it was.
TEST(ChangeThing, DrawsOnlyForTypesOfEnabledGroups) {
  using enum Category;
  for (Category category : {kMonsters, kArmor, kAmmo, kPowerUps}) {
    const CategorySwitches switches = OnlySwitch(category);
    for (std::uint32_t t = 0; t <= 0xFFFF; ++t) {
      const auto type = static_cast<std::uint16_t>(t);
      const auto* group = ExpectedGroupOf(type);
      const bool replaced = group != nullptr && group->category == category;
      RandomSource random;
      random.RandomState = 12345;
      RandomSource expected_after = random;
      if (replaced) expected_after.RandomBelow(1);
      const std::uint16_t result = ChangeThing(type, switches, random);
      ASSERT_EQ(random.RandomState, expected_after.RandomState) << "type " << t;
      if (!replaced) {
        ASSERT_EQ(result, type) << "type " << t;
      }
    }
  }
}

TEST(ChangeThing, WithEverySwitchClearedChangesNothingAndNeverDraws) {
  RandomSource random;
  random.RandomState = 777;
  for (std::uint32_t t = 0; t <= 0xFFFF; ++t) {
    ASSERT_EQ(ChangeThing(static_cast<std::uint16_t>(t), CategorySwitches::None(), random), t);
  }
  EXPECT_EQ(random.RandomState, 777u);
}

struct Outcome {
  std::uint16_t type;
  CategorySwitches switches;
  std::vector<std::uint16_t> possible;  // one entry: returned unchanged
};

TEST(ChangeThing, NotableTypesStayWithinTheirOutcomes) {
  const std::vector<Outcome> cases = {
      {16, kAll, {16}},            // cyberdemon: in no group
      {64, kAll, {64}},            // arch-vile: in no group
      {7, kAll, {7, 16}},          // spider mastermind may become a cyberdemon
      {2013, kOnlyArmor, {2013}},  // soul sphere is a power-up, not armor
      {2013, OnlySwitch(Category::kPowerUps), {83, 2013}},
      {2016, kAll, {2016}},  // between the armor types, in no group
      {2017, kAll, {2017}},
      {2011, kOnlyArmor, {2011, 2012}},
      {3001, kOnlyArmor, {3001}},
      {32768 + 9, kAll, {32768 + 9}},  // high bit set: matches nothing
  };
  for (const Outcome& c : cases) {
    std::vector<bool> seen(c.possible.size());
    for (std::uint32_t state = 0; state < 64; ++state) {
      RandomSource random;
      random.RandomState = SpreadState(state);
      const std::uint16_t result = ChangeThing(c.type, c.switches, random);
      const auto at = std::find(c.possible.begin(), c.possible.end(), result);
      ASSERT_NE(at, c.possible.end()) << "type " << c.type << " became " << result;
      seen[at - c.possible.begin()] = true;
    }
    for (std::size_t i = 0; i < seen.size(); ++i) {
      EXPECT_TRUE(seen[i]) << "type " << c.type << " never became " << c.possible[i];
    }
  }
}

}  // namespace
}  // namespace morvane
