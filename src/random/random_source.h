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

  // Seeds from the monotonic high-resolution clock (its low 32 bits).
  void SeedRandom();

  // Seeds as SeedRandom would from a clock reading of `counter`.
  void SeedFromCounter(std::uint64_t counter) {
    RandomState = static_cast<std::uint32_t>(counter);
  }

  // Returns k with 0 <= k < n and advances the state by one step. The state
  // is advanced before use and k comes from its high bits, not a remainder.
  std::uint32_t RandomBelow(std::uint32_t n) {
    RandomState = RandomState * kMultiplier + kIncrement;
    return static_cast<std::uint32_t>((std::uint64_t{RandomState} * n) >> 32);
  }

  std::uint32_t RandomState = 0;
};

}  // namespace morvane
