// The one check that some bytes lie wholly inside their file.

#include "io/extent.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace morvane {
namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

struct FitCase {
  const char* what;
  Extent extent;
  std::int64_t file_size;
  ExtentFit fit;
};

class ExtentFitRow : public ::testing::TestWithParam<FitCase> {};

TEST_P(ExtentFitRow, IsJudgedWithoutOverflow) {
  const FitCase& row = GetParam();
  EXPECT_EQ(FitIn(row.extent, row.file_size), row.fit);
  EXPECT_EQ(LiesInside(row.extent, row.file_size), row.fit == ExtentFit::kInside);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ExtentFitRow,
    ::testing::Values(
        FitCase{"the whole file", {0, 100}, 100, ExtentFit::kInside},
        FitCase{"inside", {10, 20}, 100, ExtentFit::kInside},
        FitCase{"up to the last byte", {90, 10}, 100, ExtentFit::kInside},
        FitCase{"no bytes at the end", {100, 0}, 100, ExtentFit::kInside},
        FitCase{"no bytes at the start of an empty file", {0, 0}, 0, ExtentFit::kInside},
        FitCase{"one byte past the end", {91, 10}, 100, ExtentFit::kPastTheEnd},
        FitCase{"no bytes past the end", {101, 0}, 100, ExtentFit::kPastTheEnd},
        FitCase{"starting past the end", {200, 1}, 100, ExtentFit::kPastTheEnd},
        FitCase{"a negative offset", {-1, 10}, 100, ExtentFit::kNegativeOffset},
        FitCase{
            "a negative offset before a negative size", {-1, -1}, 100, ExtentFit::kNegativeOffset},
        FitCase{"a negative size", {10, -1}, 100, ExtentFit::kNegativeSize},
        FitCase{"the largest size", {1, kMax}, kMax, ExtentFit::kPastTheEnd},
        FitCase{"the largest offset and size", {kMax, kMax}, kMax, ExtentFit::kPastTheEnd},
        FitCase{"the largest offset, no bytes", {kMax, 0}, kMax, ExtentFit::kInside},
        FitCase{"the smallest offset", {kMin, kMax}, kMax, ExtentFit::kNegativeOffset},
        FitCase{"the smallest size", {0, kMin}, kMax, ExtentFit::kNegativeSize},
        FitCase{"32-bit fields that would wrap",
                {0x7FFFFFFF, 0x7FFFFFFF},
                std::int64_t{1} << 31,
                ExtentFit::kPastTheEnd}),
    [](const ::testing::TestParamInfo<FitCase>& info) {
      std::string name;
      for (const char* c = info.param.what; *c; ++c) name += std::isalnum(*c) ? *c : '_';
      return name;
    });

// Usable where the compiler judges: the check is a constant expression.
static_assert(FitIn({4, 8}, 12) == ExtentFit::kInside);
static_assert(FitIn({4, 9}, 12) == ExtentFit::kPastTheEnd);

}  // namespace
}  // namespace morvane
