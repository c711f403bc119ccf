/*
 * Pins two scalar helpers with tables of inputs and expected results, streaming the input into the
 * failure text so that a broken row names itself.
 */
#include "utility/vectormath.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace rounding_test {

TEST(Rounding, RoundToIntTakesHalvesAwayFromZero) {
  struct Case {
    float x;
    std::int32_t expected;
  };
  // 0.49999997 is the float just below 0.5; adding 0.5 in float gives exactly 1, so plain
  // add-and-truncate would fail that row. Out-of-range values saturate.
  const Case cases[] = {
      {0.0f, 0},           {-0.0f, 0},           {0.4999999701976776f, 0}, {0.5f, 1},
      {1.5f, 2},           {2.5f, 3},            {-0.5f, -1},              {-2.5f, -3},
      {-2.4f, -2},         {7.7f, 8},            {-7.7f, -8},              {16777216.0f, 16777216},
      {3e9f, std::numeric_limits<std::int32_t>::max()},
      {-3e9f, std::numeric_limits<std::int32_t>::min()},
      {std::numeric_limits<float>::quiet_NaN(), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(roundToInt(c.x), c.expected) << c.x;
}

TEST(Rounding, FractionalPartKeepsTheSignOfItsArgument) {
  struct Case {
    float x;
    float expected;
  };
  // EXPECT_FLOAT_EQ treats -0 and +0 as equal, so the -5 row accepts either zero.
  const Case cases[] = {
      {0.0f, 0.0f}, {2.75f, 0.75f}, {-2.75f, -0.75f}, {5.0f, 0.0f}, {-5.0f, 0.0f}, {0.25f, 0.25f}, {-0.25f, -0.25f},
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(fractionalPart(c.x), c.expected) << c.x;
}

}  // namespace rounding_test
