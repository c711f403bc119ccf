/*
 * Checks the arithmetic that turns raw axis readings and hat bits into DirectInput values. Plain
 * functions are called with tables of inputs, so no device or COM set-up is needed.
 */
#include "platform/dinput/AxisShaping.h"
#include "platform/dinput/InputBackend.h"

#include <gtest/gtest.h>

namespace axis_shaping_test {

using namespace platform::dinput;

TEST(AxisShapingTest, RangeDeadZoneAndSaturationShapeTheValue) {
  // Low, high, dead zone and saturation, the last two in ten-thousandths of the travel. For 16384,
  // (0.5 - 0.1) / 0.85 * 500 = 235.3, which gives 235.
  const AxisShape game{-500, 500, 1000, 9500};
  struct Case {
    std::int32_t raw;
    LONG expected;
  };
  const Case cases[] = {
      {0, 0},          {3000, 0},        {-3000, 0},  // inside the 10 % dead zone
      {16384, 235},    {-16384, -235},               // half way: (0.5 - 0.1) / 0.85 of the half-range
      {31130, 500},    {-31130, -500},               // past 95 %: saturated
      {kAxisRawMax, 500}, {kAxisRawMin, -500},
  };
  for (const Case& c : cases) EXPECT_EQ(shapeAxis(c.raw, game), c.expected) << "raw " << c.raw;
}

TEST(AxisShapingTest, DefaultShapeIsTheWholeUnsignedRange) {
  const AxisShape plain;
  EXPECT_EQ(shapeAxis(kAxisRawMin, plain), 0);
  EXPECT_EQ(shapeAxis(kAxisRawMax, plain), 65535);
  // The exact middle of 0 to 65535 is 32767.5, so the centre lands on the upper neighbour.
  EXPECT_EQ(shapeAxis(0, plain), 32768);
}

TEST(AxisShapingTest, DegenerateSaturationBelowDeadZoneIsAStep) {
  // 10000 is about 31 % of the travel: past the 20 % saturation but inside the 50 % dead zone, and
  // the dead zone wins. 20000, about 61 %, jumps straight to the end.
  const AxisShape step{-100, 100, 5000, 2000};
  EXPECT_EQ(shapeAxis(10000, step), 0);
  EXPECT_EQ(shapeAxis(20000, step), 100);
  EXPECT_EQ(shapeAxis(-20000, step), -100);
}

TEST(AxisShapingTest, HatDirectionsBecomePointOfViewAngles) {
  struct Case {
    std::int32_t directions;
    DWORD pov;
  };
  // Angles are hundredths of a degree clockwise from up. Opposite directions cancel, so up with
  // down reads as centred, and adding left leaves just left.
  const Case cases[] = {
      {0, 0xFFFFFFFFu},
      {kHatUp, 0},
      {kHatUp | kHatRight, 4500},
      {kHatRight, 9000},
      {kHatDown | kHatRight, 13500},
      {kHatDown, 18000},
      {kHatDown | kHatLeft, 22500},
      {kHatLeft, 27000},
      {kHatUp | kHatLeft, 31500},
      {kHatUp | kHatDown, 0xFFFFFFFFu},
      {kHatUp | kHatDown | kHatLeft, 27000},
  };
  for (const Case& c : cases) EXPECT_EQ(povFromHat(c.directions), c.pov) << "directions " << c.directions;
}

}  // namespace axis_shaping_test
