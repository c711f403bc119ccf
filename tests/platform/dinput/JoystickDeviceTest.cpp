// Pads through DirectInput: objects at their DIJOYSTATE offsets, shaped axes,
// hats, buttons, polling and loss.
#include "DInputFixture.h"

#include <cstddef>
#include <vector>

namespace joystick_device_test {

namespace {

class JoystickDeviceTest : public DInputTest {
 protected:
  // Scans the backend's device list for the record whose id matches the pad's, because the device
  // is created by that record's instance GUID. Acquire is left to the test, so properties can be
  // set first. With no match it records a failure and returns null.
  IDirectInputDevice7A* pad(int number) {
    const std::uint32_t id = input().padDeviceId(number);
    const platform::dinput::BackendDevice* hardware = nullptr;
    for (int i = 0; i < input().deviceCount(); ++i) {
      if (input().deviceAt(i)->id == id) hardware = input().deviceAt(i);
    }
    EXPECT_NE(hardware, nullptr);
    if (hardware == nullptr) return nullptr;
    return makeDevice(hardware->instanceGuid, c_dfDIJoystick, DISCL_EXCLUSIVE | DISCL_FOREGROUND);
  }
};

// Two parallel lists: index i in both describes the same enumerated object.
struct Objects {
  std::vector<DWORD> offsets;
  std::vector<DWORD> types;
};

// The ref pointer carries the Objects to fill. It has to return DIENUM_CONTINUE, since DIENUM_STOP
// would end the list after the first object.
BOOL collectObject(LPCDIDEVICEOBJECTINSTANCEA object, LPVOID ref) {
  auto* objects = static_cast<Objects*>(ref);
  objects->offsets.push_back(object->dwOfs);
  objects->types.push_back(object->dwType);
  return DIENUM_CONTINUE;
}

TEST_F(JoystickDeviceTest, ObjectsReportTheirJoystateOffsets) {
  input().attachPad("Pad", "Pad", 8, 4, 2);
  IDirectInputDevice7A* device = pad(0);
  Objects all;
  ASSERT_EQ(device->EnumObjects(collectObject, &all, DIDFT_AXIS | DIDFT_BUTTON | DIDFT_POV), DI_OK);
  // The vectors are compared whole, so the order counts too. Each object is four bytes wide up to
  // the hats and one byte wide from the buttons on. This pad has two hats, so the hat slots at 40
  // and 44 are not listed and the offsets jump from 36 to 48.
  const std::vector<DWORD> expected = {0,  4,  8,  12, 16, 20, 24, 28,  // axes and sliders
                                       32, 36,                          // hats
                                       48, 49, 50, 51};                 // buttons
  EXPECT_EQ(all.offsets, expected);

  Objects axesAndHats;
  device->EnumObjects(collectObject, &axesAndHats, DIDFT_AXIS | DIDFT_POV);
  EXPECT_EQ(axesAndHats.offsets.size(), 10u);
  Objects buttons;
  device->EnumObjects(collectObject, &buttons, DIDFT_BUTTON);
  EXPECT_EQ(buttons.offsets, (std::vector<DWORD>{48, 49, 50, 51}));
}

TEST_F(JoystickDeviceTest, AxesAreShapedByRangeDeadZoneAndSaturation) {
  input().attachPad("Pad", "Pad", 8, 16, 1);
  IDirectInputDevice7A* device = pad(0);
  // The range goes to the whole device, while the dead zone and saturation below go only to the
  // object at offset 0, the X axis. Both are in ten-thousandths of the travel from the centre:
  // 1000 is 10 % and 9500 is 95 %.
  EXPECT_EQ(setRange(device, DIPH_DEVICE, 0, -500, 500), DI_OK);
  EXPECT_EQ(setDword(device, DIPROP_DEADZONE, DIPH_BYOFFSET, 0, 1000), DI_OK);
  EXPECT_EQ(setDword(device, DIPROP_SATURATION, DIPH_BYOFFSET, 0, 9500), DI_OK);
  ASSERT_EQ(device->Acquire(), DI_OK);

  input().setPadAxis(0, 0, 3000);   // X inside its dead zone
  input().setPadAxis(0, 1, 3000);   // Y has none
  input().setPadAxis(0, 2, 16384);
  input().setPadAxis(0, 6, platform::dinput::kAxisRawMin);
  DIJOYSTATE state{};
  ASSERT_EQ(device->GetDeviceState(sizeof(state), &state), DI_OK);
  // 3000 of 32767.5 is about 9.2 % of the travel, under the 10 % dead zone, so X reads as the
  // centre of the range.
  EXPECT_EQ(state.lX, 0);
  EXPECT_EQ(state.lY, 46);  // 3000 / 32767.5 of 500
  EXPECT_EQ(state.lZ, 250);
  EXPECT_EQ(state.lRx, 0);
  // Axis 6 is the first slider, and its raw minimum maps exactly to the lower end of the range.
  EXPECT_EQ(state.rglSlider[0], -500);

  input().setPadAxis(0, 0, 16384);
  input().setPadAxis(0, 0, 31500);  // only the latest position counts
  ASSERT_EQ(device->GetDeviceState(sizeof(state), &state), DI_OK);
  // 31500 is about 96 % of the travel, past the 95 % saturation point, so X is already at full
  // range. Without saturation it would read about 481.
  EXPECT_EQ(state.lX, 500);

  // Offset 12 is the lRx axis, which was never set by itself, so reading -500 to 500 here proves
  // that the device-wide range reached it.
  DIPROPRANGE range{{sizeof(DIPROPRANGE), sizeof(DIPROPHEADER), 12, DIPH_BYOFFSET}, 0, 0};
  ASSERT_EQ(device->GetProperty(DIPROP_RANGE, &range.diph), DI_OK);
  EXPECT_EQ(range.lMin, -500);
  EXPECT_EQ(range.lMax, 500);
  DIPROPDWORD deadZone{{sizeof(DIPROPDWORD), sizeof(DIPROPHEADER), 0, DIPH_BYOFFSET}, 0};
  ASSERT_EQ(device->GetProperty(DIPROP_DEADZONE, &deadZone.diph), DI_OK);
  EXPECT_EQ(deadZone.dwData, 1000u);
}

TEST_F(JoystickDeviceTest, PropertyErrors) {
  input().attachPad("Pad", "Pad", 2, 4, 1);
  IDirectInputDevice7A* device = pad(0);
  // A range needs a minimum below its maximum; equal ends are refused.
  EXPECT_EQ(setRange(device, DIPH_BYOFFSET, 0, 10, 10), DIERR_INVALIDPARAM);
  EXPECT_EQ(setRange(device, DIPH_BYOFFSET, 8, -1, 1), DIERR_OBJECTNOTFOUND);  // no Z axis on this pad
  EXPECT_EQ(setRange(device, DIPH_BYOFFSET, 48, -1, 1), DIERR_UNSUPPORTED);    // a button
  // With DIPH_DEVICE the object field must be 0, so the 4 is refused although an axis does sit at
  // that offset.
  EXPECT_EQ(setRange(device, DIPH_DEVICE, 4, -1, 1), DIERR_INVALIDPARAM);
  // Saturation stops at 10000, the full travel, so this is one step too far.
  EXPECT_EQ(setDword(device, DIPROP_SATURATION, DIPH_BYOFFSET, 0, 10001), DIERR_INVALIDPARAM);
  // DIPH_BYID names an object by type and instance number instead of by offset; instance 1 is the
  // pad's second axis.
  EXPECT_EQ(setDword(device, DIPROP_DEADZONE, DIPH_BYID, DIDFT_ABSAXIS | DIDFT_MAKEINSTANCE(1), 500), DI_OK);
  DIPROPDWORD wrongSize{{sizeof(DIPROPRANGE), sizeof(DIPROPHEADER), 0, DIPH_BYOFFSET}, 0};
  EXPECT_EQ(device->SetProperty(DIPROP_DEADZONE, &wrongSize.diph), DIERR_INVALIDPARAM);
  // The same wrong size gives a different error here: an unknown property is turned down before
  // its size is looked at.
  EXPECT_EQ(device->SetProperty(DIPROP_AUTOCENTER, &wrongSize.diph), DIERR_UNSUPPORTED);
}

TEST_F(JoystickDeviceTest, HatsButtonsAndMissingHats) {
  input().attachPad("Pad", "Pad", 2, 16, 2);
  IDirectInputDevice7A* device = pad(0);
  ASSERT_EQ(device->Acquire(), DI_OK);
  input().setPadHat(0, 0, platform::dinput::kHatDown | platform::dinput::kHatLeft);
  input().setPadButton(0, 0, true);
  input().setPadButton(0, 15, true);
  // DI_NOEFFECT says the device needs no polling. The axis test above reads fresh positions
  // without calling Poll at all.
  EXPECT_EQ(device->Poll(), DI_NOEFFECT);
  DIJOYSTATE state{};
  ASSERT_EQ(device->GetDeviceState(sizeof(state), &state), DI_OK);
  // Hats report hundredths of a degree clockwise from up: down is 18000 and left is 27000, so the
  // diagonal between them is 22500.
  EXPECT_EQ(state.rgdwPOV[0], 22500u);
  EXPECT_EQ(state.rgdwPOV[1], 0xFFFFFFFFu);  // present, centred
  EXPECT_EQ(state.rgdwPOV[2], 0xFFFFFFFFu);  // absent
  EXPECT_EQ(state.rgdwPOV[3], 0xFFFFFFFFu);
  EXPECT_EQ(state.rgbButtons[0], 0x80);
  EXPECT_EQ(state.rgbButtons[1], 0);
  // Button 15 is the last of this pad's sixteen, so index 16 below has no button behind it and
  // stays 0.
  EXPECT_EQ(state.rgbButtons[15], 0x80);
  EXPECT_EQ(state.rgbButtons[16], 0);
  EXPECT_EQ(state.lX, 32768);  // default range 0..65535, centred
}

TEST_F(JoystickDeviceTest, UnpluggedPadIsLostAndCannotBeReacquired) {
  input().attachPad("Pad", "Pad");
  IDirectInputDevice7A* device = pad(0);
  ASSERT_EQ(device->Acquire(), DI_OK);
  input().detachPad(0);
  // The first call after the loss reports it and leaves the device unacquired, which is why the
  // second Poll gets a different error. Acquire fails as well, because the hardware is gone.
  EXPECT_EQ(device->Poll(), DIERR_INPUTLOST);
  EXPECT_EQ(device->Poll(), DIERR_NOTACQUIRED);
  EXPECT_EQ(device->Acquire(), DIERR_INPUTLOST);
}

}  // namespace

}  // namespace joystick_device_test
