// MulDiv: the rounding every scaled size in the layer goes through.
#include <gtest/gtest.h>

#include <climits>

#include "platform/win32/kernel/kernel.h"

namespace {

struct MulDivCase {
  int number, numerator, denominator, expected;
};

TEST(MulDiv, RoundsHalvesAwayFromZeroAndFailsWithMinusOne) {
  const MulDivCase cases[] = {
      {8, 96, 72, 11},          // 8 points at 96 DPI: 10.67
      {9, 144, 72, 18},         {23, 144, 96, 35},  // 34.5 rounds up
      {-23, 144, 96, -35},      {23, -144, 96, -35}, {23, 144, -96, -35},
      {-23, -144, -96, -35},    {1, 1, 2, 1},       {-1, 1, 2, -1},
      {5, 1, 3, 2},             {INT_MAX, INT_MAX, INT_MAX, INT_MAX},
      {INT_MAX, 2, 1, -1},      // does not fit
      {7, 3, 0, -1},            // no denominator
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.number << " * " << c.numerator << " / " << c.denominator);
    EXPECT_EQ(MulDiv(c.number, c.numerator, c.denominator), c.expected);
  }
}

}  // namespace
