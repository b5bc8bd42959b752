#include "random/random_source.h"

#include <chrono>

namespace morvane {

void RandomSource::SeedRandom() {
  const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
  SeedFromCounter(static_cast<std::uint64_t>(ticks));
}

}  // namespace morvane
