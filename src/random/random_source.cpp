#include "random/random_source.h"

#include <chrono>

namespace morvane {

std::uint64_t RandomSource::SteadyClock() {
  return static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
}

}  // namespace morvane
