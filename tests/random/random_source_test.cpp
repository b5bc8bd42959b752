#include "random/random_source.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "support/random_states.h"

namespace morvane {
namespace {

using testing::StateBefore;

struct Step {
  std::uint32_t result;
  std::uint32_t state_after;
};

struct Sequence {
  const char* start_name;
  std::optional<std::uint32_t> start;  // none: as the source is constructed
  std::uint32_t n;
  std::vector<Step> steps;
};

TEST(RandomSource, EachDrawFollowsFromTheStateBeforeIt) {
  const std::vector<Sequence> sequences = {
      {"state 1",
       1,
       6,
       {{0, 134775814u}, {5, 3698175007u}, {1, 870078620u}, {1, 1172187917u}, {4, 2884733762u}}},
      // A new source starts at 0, and its first draw leaves 1.
      {"a new source", std::nullopt, 6, {{0, 1u}, {0, 134775814u}, {5, 3698175007u}}},
      // Below one is always 0, and the state still advances.
      {"state 1, below one", 1, 1, {{0, 134775814u}, {0, 3698175007u}}},
  };
  for (const Sequence& sequence : sequences) {
    SCOPED_TRACE(sequence.start_name);
    RandomSource random;
    if (sequence.start) {
      random.RandomState = *sequence.start;
    } else {
      EXPECT_EQ(random.RandomState, 0u);
    }
    for (std::size_t i = 0; i < sequence.steps.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(random.RandomBelow(sequence.n), sequence.steps[i].result);
      EXPECT_EQ(random.RandomState, sequence.steps[i].state_after);
    }
  }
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

TEST(RandomSource, GoingBackToAMarkDrawsTheSameAgain) {
  RandomSource random;
  random.SeedFromCounter(4242);
  random.RandomBelow(10);
  const RandomSource::Mark mark = random.Here();
  std::vector<std::uint32_t> first;
  for (std::uint32_t n = 2; n < 40; ++n) first.push_back(random.RandomBelow(n));
  const RandomSource::Mark end = random.Here();
  EXPECT_NE(end, mark);
  random.GoTo(mark);
  EXPECT_EQ(random.Here(), mark);
  std::vector<std::uint32_t> again;
  for (std::uint32_t n = 2; n < 40; ++n) again.push_back(random.RandomBelow(n));
  EXPECT_EQ(again, first);
  EXPECT_EQ(random.Here(), end);
  // On, as well as back: a mark the stream has not reached yet.
  random.GoTo(mark);
  random.GoTo(end);
  EXPECT_EQ(random.RandomState, end.state);
}

}  // namespace
}  // namespace morvane
