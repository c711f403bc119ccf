/*
 * Checks the profiler's life from construction through start, stop and restart. Start records a
 * time, a tick count and its argument; calling start or stop out of turn reports a failed
 * expression, which AssertCapture collects in place of ending the test.
 */
#include "Profiler/Profiler.h"
#include "platform/win32/Win32Kernel.h"
#include "support/AssertCapture.h"
#include "support/ScratchDir.h"
#include "utility/CpuInfo.h"

#include <gtest/gtest.h>

#include <string>

namespace profiler_test {

using testing_support::AssertCapture;
using testing_support::ScratchDir;

namespace {

TEST(Profiler, StartsWithOneCategoryAndNotRunning) {
  const Profiler profiler;
  EXPECT_FALSE(profiler.isStarted());
  EXPECT_EQ(profiler.getNumCategories(), 1);
  EXPECT_EQ(std::string(profiler.getCategoryName(0)), "OTHER     ");
  EXPECT_EQ(profiler.getCategoryTicks(0), 0u);
  EXPECT_EQ(theProfiler.isStarted(), false);
}

TEST(Profiler, StartRecordsTheMomentAndTheArgument) {
  ScratchDir dir;
  AssertCapture capture;
  Profiler profiler;
  std::uint64_t ticksBefore = 0, ticksAfter = 0;
  const DWORD timeBefore = timeGetTime();
  // Both clocks are read on either side of start, so the recorded values must fall between the
  // readings. Equality is allowed because a clock may not advance between two calls.
  readTimeStampCounter(ticksBefore);
  profiler.start(1000);
  readTimeStampCounter(ticksAfter);
  const DWORD timeAfter = timeGetTime();

  EXPECT_TRUE(profiler.isStarted());
  EXPECT_EQ(profiler.getRunning(), 1u);
  EXPECT_EQ(profiler.getStartArgument(), 1000u);
  EXPECT_GE(profiler.getStartTime(), timeBefore);
  EXPECT_LE(profiler.getStartTime(), timeAfter);
  EXPECT_GE(profiler.getStartTicks(), ticksBefore);
  EXPECT_LE(profiler.getStartTicks(), ticksAfter);
  EXPECT_EQ(capture.count(), 0u);
}

TEST(Profiler, StartTwiceOrStopTwiceOnlyLogs) {
  ScratchDir dir;
  AssertCapture capture;
  Profiler profiler;
  profiler.start(1000);
  // The misplaced second start is reported yet still takes effect: the argument goes from 1000 to
  // 5.
  profiler.start(5);
  EXPECT_TRUE(capture.sawExpression("!Started"));
  EXPECT_TRUE(profiler.isStarted());
  EXPECT_EQ(profiler.getStartArgument(), 5u);

  capture.clear();
  profiler.stop();
  EXPECT_EQ(capture.count(), 0u);
  // This stop finds nothing running and leaves the state as it was.
  profiler.stop();
  EXPECT_EQ(capture.count(), 1u);
  EXPECT_TRUE(capture.sawExpression("Started"));
  EXPECT_FALSE(profiler.isStarted());

  // A stopped profiler starts again without complaint.
  capture.clear();
  profiler.start(1000);
  EXPECT_EQ(capture.count(), 0u);
}

}  // namespace

}  // namespace profiler_test
