#pragma once

#include <cstdint>

namespace morvane {

// The system's high-resolution counter, for seeding the random source.
std::uint64_t HighResolutionCounter();

}  // namespace morvane
