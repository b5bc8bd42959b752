#pragma once

#include <cstdint>

namespace morvane {

// The program's one source of randomness: a 32-bit linear congruential
// generator. A given seed, file and set of switches always give the same
// result, so the generator is fixed and must never change.
class RandomSource {
 public:
  static constexpr std::uint32_t kMultiplier = 0x08088405u;  // 134775813
  static constexpr std::uint32_t kIncrement = 1u;

  // A reading of a high-resolution counter.
  using Clock = std::uint64_t (*)();
  // The monotonic clock of the standard library, in its own ticks.
  static std::uint64_t SteadyClock();

  explicit RandomSource(Clock clock = SteadyClock) : clock_(clock) {}

  // Seeds from the clock's reading (its low 32 bits).
  void SeedRandom() { SeedFromCounter(clock_()); }

  // Seeds as SeedRandom would from a clock reading of `counter`.
  void SeedFromCounter(std::uint64_t counter) { RandomState = static_cast<std::uint32_t>(counter); }

  // Returns k with 0 <= k < n and advances the state by one step. The state
  // is advanced before use and k comes from its high bits, not a remainder.
  std::uint32_t RandomBelow(std::uint32_t n) {
    RandomState = RandomState * kMultiplier + kIncrement;
    return static_cast<std::uint32_t>((std::uint64_t{RandomState} * n) >> 32);
  }

  // A place in the stream, to come back to.
  struct Mark {
    std::uint32_t state = 0;
    friend bool operator==(Mark, Mark) = default;
  };
  Mark Here() const { return {RandomState}; }
  // Back (or on) to `mark`: besides seeding and RandomBelow, the one write
  // of the state.
  void GoTo(Mark mark) { RandomState = mark.state; }

  std::uint32_t RandomState = 0;

 private:
  Clock clock_;
};

}  // namespace morvane
