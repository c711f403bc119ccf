// The trigger at 50 ms frames: which frames fire for each trigger set-up and press pattern,
// and the charge it builds.
#include "support/AssertCapture.h"
#include "weapons/ElementTrigger.h"

#include <gtest/gtest.h>

#include <string>

namespace element_trigger_test {

namespace {

constexpr std::uint32_t FRAME = 50;

struct Timeline {
  const char* name;
  bool press, release, autoRepeat;
  std::uint32_t repeatDelay, minHold;
  const char* presses;  // one character a frame: 'x' pressed in that frame, '.' not
  const char* fires;    // the fire signal after that frame's update
};

std::string run(ElementTrigger& t, const char* presses) {
  std::string fires;
  for (const char* p = presses; *p; ++p) {
    if (*p == 'x') t.press();
    t.update(FRAME);
    fires += t.getFireSignal() ? '1' : '0';
  }
  return fires;
}

TEST(ElementTrigger, FramesThatFireForEachSetUp) {
  const Timeline cases[] = {
      {"press, held ten frames: once", true, false, false, 0, 0, "xxxxxxxxxx", "1000000000"},
      {"press twice with a gap: twice", true, false, false, 0, 0, "x..x..", "100100"},
      // holdTime 300 is not above the delay; from 350 every held frame fires.
      {"auto-repeat 300", true, false, true, 300, 0, "xxxxxxxxxx", "1000000111"},
      {"auto-repeat stops at the release", true, false, true, 300, 0, "xxxxxxxxx..", "10000001100"},
      {"release, min 200, held three frames", false, true, false, 0, 200, "xxx...", "000000"},
      {"release, min 200, held four frames", false, true, false, 0, 200, "xxxx...", "0000000"},
      {"release, min 200, held five frames", false, true, false, 0, 200, "xxxxx...", "00000100"},
      {"both, held long enough: at the press and the release", true, true, false, 0, 200, "xxxxx..", "1000010"},
      {"both, released early: at the press only", true, true, false, 0, 200, "xx...", "10000"},
  };
  for (const Timeline& c : cases) {
    SCOPED_TRACE(c.name);
    ElementTrigger t;
    t.pressTrigger = c.press;
    t.releaseTrigger = c.release;
    t.AutoRepeat = c.autoRepeat;
    t.RepeatDelay = c.repeatDelay;
    t.MinLockOnChargeTime = c.minHold;
    EXPECT_EQ(run(t, c.presses), c.fires);
  }
}

TEST(ElementTrigger, APressRightAfterAReleaseKeepsCountingTheHold) {
  ElementTrigger t;
  run(t, "xx.");  // phase 2 after the third update
  ASSERT_EQ(t.buttonPhase, ElementTrigger::JUST_RELEASED);
  t.press();
  EXPECT_EQ(t.buttonPhase, ElementTrigger::JUST_PRESSED);
  EXPECT_EQ(t.holdTime, 150u);
  // reset returns to idle: the next press starts the hold from 0.
  t.reset();
  EXPECT_EQ(t.buttonPhase, ElementTrigger::IDLE);
  EXPECT_EQ(t.runningTime, 0u);
  t.press();
  EXPECT_EQ(t.holdTime, 0u);
  EXPECT_EQ(run(t, ""), "");
  t.update(FRAME);
  EXPECT_EQ(t.getFireSignal(), 1);
}

// Holds the trigger for holdMs (in 50 ms frames) and leaves it held.
ElementTrigger heldFor(std::uint32_t holdMs) {
  ElementTrigger t;
  t.releaseTrigger = 1;
  t.MinLockOnChargeTime = 500;
  t.MaxLockOnChargeTime = 1500;
  t.MinChargeDamageMultiplier = 1.0f;
  t.MaxChargeDamageMultiplier = 3.0f;
  for (std::uint32_t held = 0; held < holdMs; held += FRAME) {
    t.press();
    t.update(FRAME);
  }
  t.press();  // still held in the frame being read
  return t;
}

TEST(ElementTrigger, TheChargeMultiplierAndRemainderFollowTheHoldTime) {
  struct Case {
    std::uint32_t holdMs;
    float multiplier, remainder;
  };
  for (const Case& c : {Case{100, 1.0f, 1.0f}, Case{400, 1.0f, 1.0f}, Case{1000, 2.0f, 0.5f}, Case{2000, 3.0f, 0.0f},
                        Case{5000, 3.0f, 0.0f}}) {
    SCOPED_TRACE(c.holdMs);
    ElementTrigger t = heldFor(c.holdMs);
    ASSERT_EQ(t.holdTime, c.holdMs);
    EXPECT_FLOAT_EQ(t.getChargeMultiplier(), c.multiplier);
    EXPECT_FLOAT_EQ(t.getChargeRemainder(), c.remainder);
  }
  // Not held: the remainder is 1.0 whatever the hold was.
  ElementTrigger released = heldFor(1000);
  released.update(FRAME);
  released.update(FRAME);
  EXPECT_FLOAT_EQ(released.getChargeRemainder(), 1.0f);
  // Equal times give the maximum multiplier; no release trigger always 1.0.
  ElementTrigger equal = heldFor(100);
  equal.MinLockOnChargeTime = equal.MaxLockOnChargeTime = 800;
  EXPECT_FLOAT_EQ(equal.getChargeMultiplier(), 3.0f);
  ElementTrigger pressOnly = heldFor(1000);
  pressOnly.releaseTrigger = 0;
  EXPECT_FLOAT_EQ(pressOnly.getChargeMultiplier(), 1.0f);
}

TEST(ElementTrigger, EqualLimitsOfTheChargeFractionAreReportedAndGiveOne) {
  ElementTrigger t = heldFor(1000);
  testing_support::AssertCapture asserts;
  EXPECT_FLOAT_EQ(t.getChargeFractionBetween(700.0f, 700.0f), 1.0f);
  EXPECT_TRUE(asserts.sawMessage("Charging Multi Weapon can not have the same max and min hold times"));
  EXPECT_TRUE(asserts.sawExpression("max!=min"));
  EXPECT_FLOAT_EQ(t.getChargeFractionBetween(1500.0f, 500.0f), 0.5f);
}

}  // namespace

}  // namespace element_trigger_test
