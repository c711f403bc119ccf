// The mouse through DirectInput: relative motion, wheel, buttons, exclusivity.
#include "DInputFixture.h"

namespace mouse_device_test {

namespace {

class MouseDeviceTest : public DInputTest {
 protected:
  // Returns a device that is already acquired and holds the mouse exclusively, in the format with
  // eight buttons.
  IDirectInputDevice7A* mouse() {
    IDirectInputDevice7A* device = makeDevice(GUID_SysMouse, c_dfDIMouse2, DISCL_EXCLUSIVE | DISCL_FOREGROUND);
    EXPECT_EQ(device->Acquire(), DI_OK);
    return device;
  }
};

TEST_F(MouseDeviceTest, MotionAddsUpUntilRead) {
  IDirectInputDevice7A* device = mouse();
  input().moveMouse(5, -3);
  input().moveMouse(2, 1, 120);
  input().setMouseButton(0, true);
  input().setMouseButton(4, true);

  DIMOUSESTATE2 state{};
  ASSERT_EQ(device->GetDeviceState(sizeof(state), &state), DI_OK);
  // The two moves are summed for each axis: 5 + 2 = 7 and -3 + 1 = -2, with the wheel at 0 + 120.
  EXPECT_EQ(state.lX, 7);
  EXPECT_EQ(state.lY, -2);
  EXPECT_EQ(state.lZ, 120);
  EXPECT_EQ(state.rgbButtons[0], 0x80);
  EXPECT_EQ(state.rgbButtons[1], 0);
  EXPECT_EQ(state.rgbButtons[4], 0x80);

  input().setMouseButton(0, false);
  // Reading used up the motion, so the axes start again from 0. Buttons are levels, not changes,
  // so button 4 still reads as held.
  ASSERT_EQ(device->GetDeviceState(sizeof(state), &state), DI_OK);
  EXPECT_EQ(state.lX, 0);  // nothing moved since the last read
  EXPECT_EQ(state.lY, 0);
  EXPECT_EQ(state.lZ, 0);
  EXPECT_EQ(state.rgbButtons[0], 0);
  EXPECT_EQ(state.rgbButtons[4], 0x80);

  DIMOUSESTATE oldState{};
  // DIMOUSESTATE has four buttons and is smaller than the DIMOUSESTATE2 this device was set up
  // for, so its size is refused.
  EXPECT_EQ(device->GetDeviceState(sizeof(oldState), &oldState), DIERR_INVALIDPARAM);
}

TEST_F(MouseDeviceTest, MotionWhileUnacquiredIsNotReported) {
  IDirectInputDevice7A* device = mouse();
  device->Unacquire();
  input().moveMouse(40, 40);
  ASSERT_EQ(device->Acquire(), DI_OK);
  input().moveMouse(1, 0);
  DIMOUSESTATE2 state{};
  ASSERT_EQ(device->GetDeviceState(sizeof(state), &state), DI_OK);
  EXPECT_EQ(state.lX, 1);
  EXPECT_EQ(state.lY, 0);
}

TEST_F(MouseDeviceTest, OnlyOneExclusiveOwner) {
  // The pointer is not needed here; the device stays acquired and keeps its exclusive claim, which
  // is what blocks the second one.
  mouse();
  IDirectInputDevice7A* second = makeDevice(GUID_SysMouse, c_dfDIMouse2, DISCL_EXCLUSIVE | DISCL_FOREGROUND);
  EXPECT_EQ(second->Acquire(), DIERR_OTHERAPPHASPRIO);
  // A nonexclusive device may be acquired beside the exclusive owner and receives the motion too.
  IDirectInputDevice7A* shared = makeDevice(GUID_SysMouse, c_dfDIMouse, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND);
  EXPECT_EQ(shared->Acquire(), DI_OK);
  input().moveMouse(3, 4);
  DIMOUSESTATE state{};
  ASSERT_EQ(shared->GetDeviceState(sizeof(state), &state), DI_OK);
  EXPECT_EQ(state.lX, 3);
}

TEST_F(MouseDeviceTest, RangeIsNotAMouseProperty) {
  IDirectInputDevice7A* device = mouse();
  device->Unacquire();
  EXPECT_EQ(setRange(device, DIPH_BYOFFSET, 0, -10, 10), DIERR_UNSUPPORTED);
  // Offset 2 lies inside the four bytes of lX, where no object begins. The object lookup fails
  // before the property itself is judged.
  EXPECT_EQ(setRange(device, DIPH_BYOFFSET, 2, -10, 10), DIERR_OBJECTNOTFOUND);
}

}  // namespace

}  // namespace mouse_device_test
