#include "random/random_source.h"

#include <gtest/gtest.h>

#include <vector>

namespace morvane {
namespace {

// The state whose next step is `next`.
constexpr std::uint32_t StateBefore(std::uint32_t next) {
  constexpr std::uint32_t kInverseMultiplier = 0xD94FA8CDu;
  static_assert(kInverseMultiplier * RandomSource::kMultiplier == 1u);
  return (next - RandomSource::kIncrement) * kInverseMultiplier;
}

struct Step {
  std::uint32_t state_after;
  std::uint32_t result;
};

TEST(RandomSource, FollowsTheWorkedSequenceFromOne) {
  const std::vector<Step> steps = {
      {134775814u, 0}, {3698175007u, 5}, {870078620u, 1}, {1172187917u, 1}, {2884733762u, 4}};
  RandomSource random;
  random.RandomState = 1;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(random.RandomBelow(6), steps[i].result);
    EXPECT_EQ(random.RandomState, steps[i].state_after);
  }
}

TEST(RandomSource, StartsAtZeroAndItsFirstDrawLeavesOne) {
  RandomSource random;
  EXPECT_EQ(random.RandomState, 0u);
  EXPECT_EQ(random.RandomBelow(6), 0u);
  EXPECT_EQ(random.RandomState, 1u);
  EXPECT_EQ(random.RandomBelow(6), 0u);
  EXPECT_EQ(random.RandomBelow(6), 5u);
}

TEST(RandomSource, BelowOneIsZeroAndStillAdvances) {
  RandomSource random;
  random.RandomState = 1;
  EXPECT_EQ(random.RandomBelow(1), 0u);
  EXPECT_EQ(random.RandomState, 134775814u);
}

TEST(RandomSource, TakesTheHighBitsOfTheState) {
  // A remainder would give 0xFFFFFFFF % 2 == 1 and 2 % 4 == 2 here.
  RandomSource random;
  struct Case {
    std::uint32_t next_state, n, expected;
  };
  for (const Case& c : {Case{0xFFFFFFFFu, 2, 1}, Case{0x00000002u, 4, 0}, Case{0x80000000u, 3, 1},
                        Case{0xC0000000u, 8, 6}, Case{0xFFFFFFFFu, 0x7FFFFFFFu, 0x7FFFFFFEu}}) {
    random.RandomState = StateBefore(c.next_state);
    EXPECT_EQ(random.RandomBelow(c.n), c.expected) << "state " << c.next_state << " n " << c.n;
    EXPECT_EQ(random.RandomState, c.next_state);
  }
}

TEST(RandomSource, SeedsFromTheLowBitsOfTheCounter) {
  RandomSource random;
  random.SeedFromCounter(0x123456789ABCDEF0ull);
  EXPECT_EQ(random.RandomState, 0x9ABCDEF0u);
}

TEST(RandomSource, SeedRandomTakesTheLowBitsOfTheClock) {
  RandomSource random([] { return std::uint64_t{0xABCD00000001ull}; });
  random.RandomState = 99;
  random.SeedRandom();
  EXPECT_EQ(random.RandomState, 1u);
  EXPECT_EQ(random.RandomBelow(6), 0u);  // and draws continue as from state 1
  EXPECT_EQ(random.RandomBelow(6), 5u);
}

TEST(RandomSource, SameSeedGivesTheSameDraws) {
  RandomSource a, b;
  a.SeedFromCounter(987654321);
  b.SeedFromCounter(987654321);
  for (std::uint32_t n = 1; n < 200; ++n) ASSERT_EQ(a.RandomBelow(n), b.RandomBelow(n));
}

}  // namespace
}  // namespace morvane
