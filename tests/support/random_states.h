#pragma once

// States of the random source picked for what they draw next, so a test can
// ask for each candidate of a list in turn, or spread its draws over the
// whole range.

#include <cstdint>

#include "random/random_source.h"

namespace morvane::testing {

// The state whose next step is `next`.
constexpr std::uint32_t StateBefore(std::uint32_t next) {
  constexpr std::uint32_t kInverseMultiplier = 0xD94FA8CDu;
  static_assert(kInverseMultiplier * RandomSource::kMultiplier == 1u);
  return (next - RandomSource::kIncrement) * kInverseMultiplier;
}

// A state whose next draw below n is k.
constexpr std::uint32_t StateDrawing(std::uint32_t k, std::uint32_t n) {
  const std::uint64_t next = ((std::uint64_t{k} << 32) + n - 1) / n;  // ceil(k * 2^32 / n)
  return StateBefore(static_cast<std::uint32_t>(next));
}

// The i-th of a run of states spread over the whole 32-bit range.
constexpr std::uint32_t SpreadState(std::uint32_t i) { return i * 0x9E3779B9u; }

}  // namespace morvane::testing
