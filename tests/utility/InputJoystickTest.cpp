/*
 * Drives the joystick functions against pads simulated by the headless back end. A test attaches
 * pads or sets raw axes, hats and buttons through input(), then reads the result back from a
 * JoystickList or JoystickState. Order matters: pads are attached before joystickEnumerate fills
 * the list, and that list, with its use flags, goes through joystickInit and joystickAcquire
 * before a poll can succeed. The joystick module keeps its state between calls, so the fixture's
 * TearDown has to shut it down.
 */
#include "InputFixture.h"

#include <string>

namespace input_joystick_test {

namespace {

using platform::dinput::AcquireVerdict;
using platform::dinput::kAxisRawMax;
using platform::dinput::kAxisRawMin;
using platform::dinput::kHatDown;
using platform::dinput::kHatLeft;
using platform::dinput::kHatRight;
using platform::dinput::kHatUp;

class InputJoystickTest : public InputTest {
 protected:
  // Names count from 1 and indexes from 0, so entry 0 is "Pad 1". The numbers are axes, buttons
  // and hats, in that order.
  void attachPads(int count) {
    for (int i = 0; i < count; ++i) {
      input().attachPad("Pad " + std::to_string(i + 1), "Test pad", 8, 20, 2);
    }
  }
  // Enumerates and starts every pad found, as the game's start-up does.
  void startPads(JoystickList& list) {
    // A failed ASSERT leaves only this helper; the calling test carries on.
    ASSERT_TRUE(joystickEnumerate(window(), list));
    // Flags past list.count stay false, because a flag set for an entry without a pad makes
    // joystickInit fail.
    bool use[MAX_JOYSTICKS] = {};
    for (int i = 0; i < list.count; ++i) use[i] = true;
    ASSERT_TRUE(joystickInit(window(), list, use, nullptr));
    ASSERT_TRUE(joystickAcquire(-1));
  }
};

TEST_F(InputJoystickTest, EnumerationKeepsTheFirstFourPadsWithTheirCapabilities) {
  attachPads(4);
  input().attachPad("Small pad", "Small", 2, 4, 1);  // the fifth is not listed
  JoystickList list;
  ASSERT_TRUE(joystickEnumerate(window(), list));
  ASSERT_EQ(list.count, 4);
  EXPECT_STREQ(list.entries[0].instanceName, "Pad 1");
  EXPECT_STREQ(list.entries[3].instanceName, "Pad 4");
  EXPECT_STREQ(list.entries[3].productName, "Test pad");
  // The pads share one product name, so the instance GUID has to tell them apart.
  EXPECT_TRUE(list.entries[0].guidInstance != list.entries[1].guidInstance);

  // Eight axes, two hats, buttons 0 to 15 (16 to 19 have no bit); bit 0 never.
  const CBitSet& caps = list.capabilities[0];
  EXPECT_FALSE(caps.test(0));
  for (int bit = JOYCAP_X_AXIS; bit <= JOYCAP_SLIDER_1; ++bit) EXPECT_TRUE(caps.test(bit)) << bit;
  EXPECT_TRUE(caps.test(JOYCAP_POV_0));
  EXPECT_TRUE(caps.test(JOYCAP_POV_0 + 1));
  EXPECT_FALSE(caps.test(JOYCAP_POV_0 + 2));
  for (int bit = JOYCAP_BUTTON_0; bit < JOYCAP_BUTTON_0 + 16; ++bit) EXPECT_TRUE(caps.test(bit)) << bit;
  // Buttons start at bit 13, so 13 + 16 = 29 is the first bit after button 15.
  EXPECT_FALSE(caps.test(29));
  EXPECT_EQ(platform::com::liveObjectCount(), baseline_);  // enumeration keeps nothing
}

TEST_F(InputJoystickTest, SmallPadReportsOnlyWhatItHas) {
  input().attachPad("Small pad", "Small", 2, 4, 1);
  JoystickList list;
  ASSERT_TRUE(joystickEnumerate(window(), list));
  // X, Y (bits 1, 2); hat 0 (bit 9); buttons 0 to 3 (bits 13 to 16).
  const std::uint8_t expected[4] = {0x06, 0xE2, 0x01, 0x00};
  // Bit n sits in byte n / 8 at position n % 8: bits 9 and 13 to 15 give 0x02 + 0xE0 = 0xE2, and
  // bit 16 opens the third byte.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(list.capabilities[0].bytes()[i], expected[i]) << i;
}

TEST_F(InputJoystickTest, NoPadAttached) {
  JoystickList list;
  EXPECT_FALSE(joystickEnumerate(window(), list));
  EXPECT_EQ(list.count, 0);
  bool use[MAX_JOYSTICKS] = {};
  EXPECT_FALSE(joystickInit(window(), list, use, nullptr));
  EXPECT_TRUE(joystickAcquire(-1));  // nothing in use
  JoystickState state;
  EXPECT_FALSE(joystickPoll(0, &state));
  EXPECT_EQ(platform::com::liveObjectCount(), baseline_);  // no interface kept for no pads
}

TEST_F(InputJoystickTest, FourPadsGiveShapedAxesHatsAndButtons) {
  attachPads(4);
  JoystickList list;
  startPads(list);

  const std::int32_t hats[4] = {kHatUp, kHatUp | kHatRight, kHatDown, kHatLeft};
  // Hundredths of a degree, clockwise from up.
  const DWORD povs[4] = {0, 4500, 18000, 27000};
  for (int pad = 0; pad < 4; ++pad) {
    input().setPadAxis(pad, 0, pad * 8000);     // X: dead zone and saturation
    input().setPadAxis(pad, 2, pad * 8000);     // Z: range only
    input().setPadAxis(pad, 1, kAxisRawMin);
    input().setPadHat(pad, 0, hats[pad]);
    // Each pad holds a different button, so a record mixed up with another pad's would show.
    input().setPadButton(pad, pad, true);
    input().setPadButton(pad, 17, true);        // beyond the 16 the record holds
  }
  const LONG shapedX[4] = {0, 85, 228, 372};    // (r - 0.1) / 0.85 of 500 for r = 0.244, 0.488, 0.732
  // Without a dead zone the value is r * 500, so 0.244 gives 122 where X gives 85.
  const LONG plainZ[4] = {0, 122, 244, 366};
  for (int pad = 0; pad < 4; ++pad) {
    JoystickState state;
    ASSERT_TRUE(joystickPoll(pad, &state)) << pad;
    EXPECT_EQ(state.lX, shapedX[pad]) << pad;
    EXPECT_EQ(state.lZ, plainZ[pad]) << pad;
    EXPECT_EQ(state.lY, -500) << pad;
    EXPECT_EQ(state.lRx, 0) << pad;
    EXPECT_EQ(state.rgdwPOV[0], povs[pad]) << pad;
    // The second hat exists but was never moved; this is the centred value, distinct from 0, which
    // means up.
    EXPECT_EQ(state.rgdwPOV[1], 0xFFFFFFFFu) << pad;
    for (int button = 0; button < 16; ++button) {
      EXPECT_EQ(state.rgbButtons[button], button == pad ? 0x80 : 0) << pad << " " << button;
    }
  }

  input().setPadAxis(2, 0, kAxisRawMax);
  input().setPadHat(2, 0, kHatDown | kHatLeft);
  JoystickState state;
  ASSERT_TRUE(joystickPoll(2, &state));
  // At r = 1 the formula gives 0.9 / 0.85 * 500 = 529, which saturation holds to 500.
  EXPECT_EQ(state.lX, 500);
  EXPECT_EQ(state.rgdwPOV[0], 22500u);
}

TEST_F(InputJoystickTest, PadIndexesOutsideTheTableAreRefused) {
  attachPads(1);
  JoystickList list;
  startPads(list);
  JoystickState state;
  for (int index : {-2, -1, 4, 5, 1000}) {
    EXPECT_FALSE(joystickPoll(index, &state)) << index;
    // For joystickAcquire -1 means all pads in use; joystickPoll has no such meaning and refuses
    // it.
    if (index != -1) {
      EXPECT_FALSE(joystickAcquire(index)) << index;
    }
  }
  EXPECT_FALSE(joystickPoll(1, &state));  // in range, not in use
  EXPECT_FALSE(joystickAcquire(1));
  EXPECT_TRUE(joystickPoll(0, &state));
  EXPECT_TRUE(joystickAcquire(0));
}

TEST_F(InputJoystickTest, FailedSetUpReleasesThePadsAlreadyCreated) {
  attachPads(2);
  JoystickList list;
  ASSERT_TRUE(joystickEnumerate(window(), list));
  const bool use[MAX_JOYSTICKS] = {true, true, true, false};  // entry 2 names no pad
  EXPECT_FALSE(joystickInit(window(), list, use, nullptr));
  EXPECT_EQ(platform::com::liveObjectCount(), baseline_);
  EXPECT_TRUE(joystickAcquire(-1));  // nothing left in use
  JoystickState state;
  EXPECT_FALSE(joystickPoll(0, &state));

  // Same with a shared interface: the interface stays, the pads go.
  ASSERT_TRUE(keyboardInit(window(), 10, nullptr));
  // Counted with the keyboard's interface alive, so equality later shows that the pads went and
  // the interface stayed.
  const long withKeyboard = platform::com::liveObjectCount();
  EXPECT_FALSE(joystickInit(nullptr, list, use, keyboardDirectInput()));  // no window for exclusive pads
  EXPECT_EQ(platform::com::liveObjectCount(), withKeyboard);
}

TEST_F(InputJoystickTest, LostPadIsReacquiredOrReportedAbsent) {
  attachPads(2);
  JoystickList list;
  startPads(list);
  input().setPadAxis(1, 0, kAxisRawMax);
  JoystickState state;
  ASSERT_TRUE(joystickPoll(1, &state));
  ASSERT_TRUE(joystickPoll(0, &state));  // the scratch record now holds pad 0

  input().loseDevice(input().padDeviceId(1));
  // No joystickAcquire comes between the loss and this call: the poll itself must get the pad
  // back.
  ASSERT_TRUE(joystickPoll(1, &state));
  // Pad 0 is centred, so a stale record would give 0 here.
  EXPECT_EQ(state.lX, 500);  // pad 1's own reading, not the scratch record's

  input().detachPad(1);
  EXPECT_FALSE(joystickPoll(1, &state));
  EXPECT_TRUE(joystickPoll(0, &state));
}

TEST_F(InputJoystickTest, DisabledPads) {
  attachPads(1);
  JoystickList list;
  startPads(list);
  // Set after a successful start, so the refusals come from the flag and not from a missing pad.
  joystickDisabled = true;
  JoystickState state;
  EXPECT_FALSE(joystickPoll(0, &state));
  EXPECT_FALSE(joystickAcquire(-1));
  EXPECT_FALSE(joystickEnumerate(window(), list));
}

}  // namespace

}  // namespace input_joystick_test
