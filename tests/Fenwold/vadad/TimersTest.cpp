// Countdown timer, linear ramp and ground-type table.
#include "Fenwold/vadad/CountdownTimer.h"
#include "Fenwold/vadad/GroundTypeTable.h"
#include "Fenwold/vadad/LinearRamp.h"

#include "support/AssertCapture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace timers_test {

namespace {

using testing_support::AssertCapture;

TEST(CountdownTimer, ExpiresOnTheUpdateThatReachesZeroAndRestarts) {
  struct Step {
    bool restart;
    int elapsed;
    bool running;
    int remaining;
    int expired;
  };
  // Period 100 throughout.
  const Step steps[] = {
      {false, 40, false, 100, 0},  // not running: no time passes
      {false, 60, true, 40, 0},    {false, 40, true, 0, 1},  // exactly zero expires
      {false, 10, true, -10, 1},   // still expired while it runs on
      {false, 10, false, -10, 0},  // a stopped update clears the report
      {true, 100, true, 100, 0},   // restart: full, not expired, no time taken
      {false, 100, true, 0, 1},
  };
  CCountdownTimer timer;
  timer.set(100);
  for (const Step& s : steps) {
    timer.update(s.restart, s.elapsed, s.running);
    EXPECT_EQ(timer.remaining, s.remaining);
    EXPECT_EQ(timer.expired, s.expired);
  }
  timer.restart();
  EXPECT_EQ(timer.remaining, 100);
  EXPECT_EQ(timer.expired, 0);
  timer.clear();
  EXPECT_EQ(timer.period, 0);
  // Weeks of running do not wrap it back to a positive count.
  timer.set(1);
  for (int i = 0; i < 4; ++i) timer.update(false, 0x7FFFFFFF, true);
  EXPECT_LT(timer.remaining, 0);
  EXPECT_EQ(timer.expired, 1);
}

TEST(LinearRamp, ArrivesOneUpdateEarlyAndHoldsItsEnd) {
  struct Case {
    float from, to;
    int duration;
    int steps[4];
    float values[4];
    int done[4];
  };
  const Case cases[] = {
      // 0 to 10 over 100 ms: the first 50 ms cover 10 x 50 / 50 = 10, done at once.
      {0.0f, 10.0f, 100, {50, 50, 10, 0}, {10.0f, 10.0f, 10.0f, 10.0f}, {1, 1, 1, 1}},
      // Time used up exactly: no move on that update; after that, the end is held.
      {0.0f, 10.0f, 100, {25, 75, 10, 0}, {10.0f / 3.0f, 10.0f / 3.0f, 10.0f, 10.0f}, {0, 0, 1, 1}},
      // A falling ramp, and one that overshoots in time.
      {5.0f, -5.0f, 200, {50, 50, 200, 0}, {5.0f - 10.0f / 3.0f, 5.0f - 20.0f / 3.0f, -5.0f, -5.0f}, {0, 0, 1, 1}},
      // A flat ramp is done on its first update.
      {2.0f, 2.0f, 100, {30, 30, 30, 30}, {2.0f, 2.0f, 2.0f, 2.0f}, {1, 1, 1, 1}},
  };
  for (const Case& c : cases) {
    CLinearRamp ramp;
    ramp.start(c.duration, c.from, c.to);
    EXPECT_EQ(ramp.current, c.from);
    EXPECT_EQ(ramp.done, 0);
    for (int i = 0; i < 4; ++i) {
      ramp.advance(c.steps[i]);
      EXPECT_NEAR(ramp.current, c.values[i], 1e-4f) << c.from << "->" << c.to << " step " << i;
      EXPECT_EQ(ramp.done, c.done[i]) << c.from << "->" << c.to << " step " << i;
    }
  }
}

TEST(LinearRamp, AFallingRampMatchesTheSteppedFormulaUntilItsEnd) {
  // Independent stepping of the same rule in double precision.
  CLinearRamp ramp;
  ramp.start(300, 3.14159f, 0.0f);
  double progress = 0.0, current = 3.14159, range = -3.14159;
  int remaining = 300;
  for (int i = 0; i < 12; ++i) {
    ramp.advance(33);
    remaining -= 33;
    if (remaining < 0) {
      current = 0.0;
    } else {
      const double step = remaining == 0 ? 0.0 : (range - progress) * 33.0 / remaining;
      progress += step;
      current = progress >= range ? current + step : 0.0;
    }
    EXPECT_NEAR(ramp.current, current, 1e-4) << i;
  }
  EXPECT_EQ(ramp.done, 1);
  EXPECT_EQ(ramp.current, 0.0f);
}

TEST(GroundTypeTable, FactorsByGroundAndMoveModeAndBadIndicesReported) {
  CGroundTypeTable table;
  const float expected[3][3] = {{1.0f, 1.0f, 1.0f}, {0.15f, 0.0015f, 0.5f}, {0.15f, 0.0015f, 0.5f}};
  for (int type = 0; type < 3; ++type) {
    table.setGroundType(type);
    for (int mode = 0; mode < 3; ++mode) EXPECT_EQ(table.getFactor(mode), expected[type][mode]);
  }
  AssertCapture capture;
  table.setGroundType(1);
  table.setGroundType(3);
  table.setGroundType(-1);
  EXPECT_EQ(table.getGroundType(), 1);
  EXPECT_TRUE(capture.sawExpression("gt < NUM_GROUND_TYPES") || capture.sawMessage("gt < NUM_GROUND_TYPES"));
  EXPECT_EQ(table.getFactor(3), 1.0f);
  EXPECT_EQ(table.getFactor(-7), 1.0f);
  EXPECT_EQ(capture.count(), 4u);
}

}  // namespace

}  // namespace timers_test
