#pragma once

#include <cstdint>

namespace morvane {

// Some bytes of a file: where they start and how many there are, as a
// directory gives them, so either may be negative in a damaged file.
struct Extent {
  std::int64_t offset = 0;
  std::int64_t size = 0;
};

// Whether an extent lies wholly inside a file, and if not, the first thing
// wrong with it.
enum class ExtentFit : std::uint8_t { kInside, kNegativeOffset, kNegativeSize, kPastTheEnd };

// The one check that some bytes lie wholly inside their file, for every
// format. A negative offset is judged before a negative size. No bytes at an
// offset up to the end lie inside, and nothing here can overflow.
constexpr ExtentFit FitIn(Extent extent, std::int64_t file_size) {
  if (extent.offset < 0) return ExtentFit::kNegativeOffset;
  if (extent.size < 0) return ExtentFit::kNegativeSize;
  if (extent.size > file_size - extent.offset) return ExtentFit::kPastTheEnd;
  return ExtentFit::kInside;
}

constexpr bool LiesInside(Extent extent, std::int64_t file_size) {
  return FitIn(extent, file_size) == ExtentFit::kInside;
}

}  // namespace morvane
