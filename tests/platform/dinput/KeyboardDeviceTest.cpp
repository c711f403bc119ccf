// The keyboard through DirectInput: state array, buffered records, loss.
#include "DInputFixture.h"

#include <array>

namespace keyboard_device_test {

namespace {

class KeyboardDeviceTest : public DInputTest {
 protected:
  // The buffer size has to be set before Acquire, because an acquired device refuses the change
  // with DIERR_ACQUIRED. A size of 0 gives a device without buffered records.
  IDirectInputDevice7A* keyboard(DWORD bufferSize) {
    IDirectInputDevice7A* device = makeDevice(GUID_SysKeyboard, c_dfDIKeyboard);
    EXPECT_EQ(setDword(device, DIPROP_BUFFERSIZE, DIPH_DEVICE, 0, bufferSize), DI_OK);
    EXPECT_EQ(device->Acquire(), DI_OK);
    return device;
  }
  // The array starts zeroed, and a failed read is recorded as a test failure without stopping the
  // caller.
  static std::array<BYTE, 256> state(IDirectInputDevice7A* device) {
    std::array<BYTE, 256> keys{};
    EXPECT_EQ(device->GetDeviceState(256, keys.data()), DI_OK);
    return keys;
  }
};

TEST_F(KeyboardDeviceTest, StateShowsKeysHeldNow) {
  IDirectInputDevice7A* device = keyboard(10);
  input().pressKey(DIK_A);
  input().pressKey(DIK_RCONTROL);
  // Pressed and released before the read, so the state array shows nothing of it. Only buffered
  // records can show such a tap, as the next test checks.
  input().tapKey(DIK_B);
  auto keys = state(device);
  EXPECT_EQ(keys[DIK_A], 0x80);
  EXPECT_EQ(keys[DIK_RCONTROL], 0x80);
  EXPECT_EQ(keys[DIK_B], 0);
  input().releaseKey(DIK_A);
  keys = state(device);
  EXPECT_EQ(keys[DIK_A], 0);
  EXPECT_EQ(keys[DIK_RCONTROL], 0x80);
  std::array<BYTE, 256> small{};
  // The size must be that of the device's data format, here 256 bytes; a smaller buffer is
  // refused, not partly filled.
  EXPECT_EQ(device->GetDeviceState(100, small.data()), DIERR_INVALIDPARAM);
}

TEST_F(KeyboardDeviceTest, BufferKeepsAShortPressInOrder) {
  IDirectInputDevice7A* device = keyboard(10);
  input().tapKey(DIK_SPACE);
  input().pressKey(DIK_W);

  DIDEVICEOBJECTDATA records[10];
  // On the way in the count is the room in the array, on the way out the number of records
  // written.
  DWORD count = 10;
  ASSERT_EQ(device->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), records, &count, 0), DI_OK);
  // The tap makes two records, down (0x80) and up (0), and the press of W makes the third.
  ASSERT_EQ(count, 3u);
  EXPECT_EQ(records[0].dwOfs, DIK_SPACE);
  EXPECT_EQ(records[0].dwData, 0x80u);
  EXPECT_EQ(records[1].dwOfs, DIK_SPACE);
  EXPECT_EQ(records[1].dwData, 0u);
  EXPECT_EQ(records[2].dwOfs, DIK_W);
  EXPECT_LT(records[0].dwSequence, records[1].dwSequence);
  EXPECT_LT(records[1].dwSequence, records[2].dwSequence);

  // The call above replaced the count with 3, so the capacity has to be set again before each
  // read.
  count = 10;
  EXPECT_EQ(device->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), records, &count, 0), DI_OK);
  EXPECT_EQ(count, 0u);  // taken by the first read
}

TEST_F(KeyboardDeviceTest, PeekLeavesRecordsAndAFullBufferReportsOverflow) {
  IDirectInputDevice7A* device = keyboard(2);
  // Three events go into a buffer of two: 1 down, 1 up, 2 down. The first is pushed out, so the
  // oldest record left is the release of 1.
  input().tapKey(DIK_1);
  input().pressKey(DIK_2);

  DIDEVICEOBJECTDATA records[4];
  DWORD count = 4;
  // A peek removes neither the records nor the overflow mark, so the read after it returns the
  // same two records and reports the overflow again.
  EXPECT_EQ(device->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), records, &count, DIGDD_PEEK), DI_BUFFEROVERFLOW);
  EXPECT_EQ(count, 2u);
  count = 4;
  EXPECT_EQ(device->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), records, &count, 0), DI_BUFFEROVERFLOW);
  ASSERT_EQ(count, 2u);
  // The oldest record made room for the newest.
  EXPECT_EQ(records[0].dwOfs, DIK_1);
  EXPECT_EQ(records[0].dwData, 0u);
  EXPECT_EQ(records[1].dwOfs, DIK_2);
  count = 4;
  // The removing read also cleared the overflow, so an empty buffer now reads as plain DI_OK with
  // a count of 0.
  EXPECT_EQ(device->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), records, &count, 0), DI_OK);
  EXPECT_EQ(count, 0u);

  // The record size is checked against the structure, and the count pointer is required even when
  // an array is given.
  EXPECT_EQ(device->GetDeviceData(12, records, &count, 0), DIERR_INVALIDPARAM);
  EXPECT_EQ(device->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), records, nullptr, 0), DIERR_INVALIDPARAM);
}

TEST_F(KeyboardDeviceTest, BufferSizeRulesAndUnbufferedDevice) {
  IDirectInputDevice7A* device = keyboard(0);
  DIDEVICEOBJECTDATA record;
  DWORD count = 1;
  // The device is acquired, so this error comes from the buffer size of 0 alone.
  EXPECT_EQ(device->GetDeviceData(sizeof(record), &record, &count, 0), DIERR_NOTBUFFERED);
  EXPECT_EQ(setDword(device, DIPROP_BUFFERSIZE, DIPH_DEVICE, 0, 8), DIERR_ACQUIRED);
  device->Unacquire();
  // The buffer belongs to the whole device, so naming a single object is an error even while the
  // device is unacquired.
  EXPECT_EQ(setDword(device, DIPROP_BUFFERSIZE, DIPH_BYOFFSET, 0, 8), DIERR_INVALIDPARAM);
  EXPECT_EQ(setDword(device, DIPROP_BUFFERSIZE, DIPH_DEVICE, 0, 8), DI_OK);
  DIPROPDWORD size{{sizeof(DIPROPDWORD), sizeof(DIPROPHEADER), 0, DIPH_DEVICE}, 0};
  EXPECT_EQ(device->GetProperty(DIPROP_BUFFERSIZE, &size.diph), DI_OK);
  EXPECT_EQ(size.dwData, 8u);
  EXPECT_EQ(setDword(device, DIPROP_DEADZONE, DIPH_DEVICE, 0, 100), DIERR_UNSUPPORTED);  // no axes
}

TEST_F(KeyboardDeviceTest, EventsWhileUnacquiredAreNotBuffered) {
  IDirectInputDevice7A* device = keyboard(10);
  device->Unacquire();
  input().tapKey(DIK_Q);
  input().pressKey(DIK_E);
  // Both keys were struck between Unacquire and this call. They leave no records, but E is still
  // down and so appears in the state array.
  ASSERT_EQ(device->Acquire(), DI_OK);
  DIDEVICEOBJECTDATA records[4];
  DWORD count = 4;
  EXPECT_EQ(device->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), records, &count, 0), DI_OK);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(state(device)[DIK_E], 0x80);  // the state still follows the hardware
}

TEST_F(KeyboardDeviceTest, LostDeviceReportsOnceAndComesBackWhenReacquired) {
  IDirectInputDevice7A* device = keyboard(10);
  std::array<BYTE, 256> keys{};
  input().loseDevice(platform::dinput::HeadlessInput::kKeyboardId);
  // The loss is reported by one call only. That call leaves the device unacquired, so the next one
  // returns DIERR_NOTACQUIRED until Acquire succeeds.
  EXPECT_EQ(device->GetDeviceState(256, keys.data()), DIERR_INPUTLOST);
  EXPECT_EQ(device->GetDeviceState(256, keys.data()), DIERR_NOTACQUIRED);

  // The verdict sets how the backend answers Acquire: OtherOwner becomes DIERR_OTHERAPPHASPRIO and
  // Unavailable becomes DIERR_INPUTLOST. Neither refusal spoils the device, since the same pointer
  // works again once the verdict is Granted.
  input().setAcquireVerdict(platform::dinput::HeadlessInput::kKeyboardId, platform::dinput::AcquireVerdict::OtherOwner);
  EXPECT_EQ(device->Acquire(), DIERR_OTHERAPPHASPRIO);
  input().setAcquireVerdict(platform::dinput::HeadlessInput::kKeyboardId, platform::dinput::AcquireVerdict::Unavailable);
  EXPECT_EQ(device->Acquire(), DIERR_INPUTLOST);
  input().setAcquireVerdict(platform::dinput::HeadlessInput::kKeyboardId, platform::dinput::AcquireVerdict::Granted);
  EXPECT_EQ(device->Acquire(), DI_OK);
  input().pressKey(DIK_Z);
  EXPECT_EQ(state(device)[DIK_Z], 0x80);
}

TEST_F(KeyboardDeviceTest, FocusLossTakesForegroundDevicesOnly) {
  IDirectInputDevice7A* foreground = keyboard(10);
  // A second device on the same keyboard. Both can be acquired together, so the focus change below
  // acts on the two at the same moment.
  IDirectInputDevice7A* background = makeDevice(GUID_SysKeyboard, c_dfDIKeyboard, DISCL_NONEXCLUSIVE | DISCL_BACKGROUND);
  ASSERT_EQ(background->Acquire(), DI_OK);

  input().setFocus(false);
  std::array<BYTE, 256> keys{};
  EXPECT_EQ(foreground->GetDeviceState(256, keys.data()), DIERR_INPUTLOST);
  EXPECT_EQ(background->GetDeviceState(256, keys.data()), DI_OK);
  // Without focus a foreground device cannot be taken back; the same call succeeds once focus
  // returns.
  EXPECT_EQ(foreground->Acquire(), DIERR_OTHERAPPHASPRIO);
  input().setFocus(true);
  EXPECT_EQ(foreground->Acquire(), DI_OK);
}

}  // namespace

}  // namespace keyboard_device_test
