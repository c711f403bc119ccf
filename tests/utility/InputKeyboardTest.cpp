/*
 * Drives the keyboard functions against a headless input device and checks what they report for
 * held keys, short taps, a lost device and failed starts. A test presses keys through input() and
 * reads them back in one of three ways: a snapshot with keyboardGetState, buffered presses with
 * keyboardReadBuffer, or keyboardIsKeyDown, which answers from an array kept between calls. Its
 * second argument asks for that array to be refreshed first, so the order of refreshing and plain
 * calls decides the result. A device must be created and acquired before keys can be read.
 */
#include "InputFixture.h"

#include <array>

namespace input_keyboard_test {

namespace {

using platform::dinput::AcquireVerdict;
using platform::dinput::HeadlessInput;

// The device is started by the test and not by the fixture, so a test can also check calls made
// before any keyboard exists.
class InputKeyboardTest : public InputTest {
 protected:
  void start() {
    // The buffer holds 10 records; the overflow tests depend on this number.
    ASSERT_TRUE(keyboardInit(window(), 10, nullptr));
    ASSERT_TRUE(keyboardAcquire());
  }
};

TEST_F(InputKeyboardTest, StateShowsHeldKeys) {
  start();
  input().pressKey(DIK_LMENU);
  input().pressKey(DIK_F4);
  std::array<BYTE, 256> keys{};
  ASSERT_TRUE(keyboardGetState(keys.data()));
  EXPECT_EQ(keys[DIK_LMENU], 0x80);
  EXPECT_EQ(keys[DIK_F4], 0x80);
  EXPECT_EQ(keys[DIK_ESCAPE], 0);
  // This refresh fills the array that the later calls with false read from.
  EXPECT_TRUE(keyboardIsKeyDown(DIK_F4, true));
  input().releaseKey(DIK_F4);
  EXPECT_TRUE(keyboardIsKeyDown(DIK_F4, false));  // no refresh: the old reading
  EXPECT_FALSE(keyboardIsKeyDown(DIK_F4, true));
  // The refresh asked for with F4 re-read the whole array, and the left Alt key is still held.
  EXPECT_TRUE(keyboardIsKeyDown(DIK_LMENU, false));
}

TEST_F(InputKeyboardTest, ShortPressIsSeenOnceByTheNextTestWithoutRefresh) {
  start();
  input().tapKey(DIK_SPACE);
  EXPECT_FALSE(keyboardIsKeyDown(DIK_SPACE, true));   // up now, but the press is latched
  EXPECT_TRUE(keyboardIsKeyDown(DIK_SPACE, false));
  EXPECT_TRUE(keyboardIsKeyDown(DIK_SPACE, false));   // until the next refresh
  // The second refresh finds the key up and no record left in the buffer, so the latched press
  // disappears from the array.
  EXPECT_FALSE(keyboardIsKeyDown(DIK_SPACE, true));
  EXPECT_FALSE(keyboardIsKeyDown(DIK_SPACE, false));  // the buffered press was used up
}

TEST_F(InputKeyboardTest, RefreshThroughAnotherKeyLatchesEveryShortPress) {
  start();
  input().tapKey(DIK_A);
  input().tapKey(DIK_D);
  EXPECT_FALSE(keyboardIsKeyDown(0, true));  // the game's way of refreshing
  EXPECT_TRUE(keyboardIsKeyDown(DIK_A, false));
  EXPECT_TRUE(keyboardIsKeyDown(DIK_D, false));
  EXPECT_FALSE(keyboardIsKeyDown(DIK_W, false));
}

TEST_F(InputKeyboardTest, KeyCodesOutsideTheArrayAreNeverDown) {
  start();
  input().pressKey(DIK_A);
  // 256 is one past the last index of the key array, so it must be turned down before any lookup;
  // the same goes for -1.
  EXPECT_FALSE(keyboardIsKeyDown(256, true));
  EXPECT_FALSE(keyboardIsKeyDown(-1, false));
  EXPECT_FALSE(keyboardIsKeyDown(100000, false));
}

TEST_F(InputKeyboardTest, BufferMergesPressesOnlyAndKeepsDownBytes) {
  start();
  std::array<BYTE, 256> keys{};
  // The low bit differs from the plain 0x80 that a buffered press writes, so overwriting the byte
  // would show up below.
  keys[DIK_X] = 0x81;  // already shown as down
  input().pressKey(DIK_X);
  input().tapKey(DIK_Y);
  input().pressKey(DIK_Z);
  // A release record between two presses must not clear the key: the merge reacts to presses
  // alone.
  input().releaseKey(DIK_Z);
  input().pressKey(DIK_Z);
  ASSERT_TRUE(keyboardReadBuffer(keys.data()));
  EXPECT_EQ(keys[DIK_X], 0x81);
  EXPECT_EQ(keys[DIK_Y], 0x80);  // released again, still latched
  EXPECT_EQ(keys[DIK_Z], 0x80);
  EXPECT_FALSE(keyboardReadBuffer(nullptr));
}

TEST_F(InputKeyboardTest, OverflowingBufferStillCountsAsARead) {
  start();
  const BYTE taps[] = {DIK_1, DIK_2, DIK_3, DIK_4, DIK_5, DIK_6, DIK_7, DIK_8};
  for (BYTE key : taps) input().tapKey(key);  // 16 records into a buffer of 10
  std::array<BYTE, 256> keys{};
  // Each tap is a press and a release. The oldest 6 of the 16 records are lost, which are the taps
  // of keys 1 to 3; the 10 that remain cover keys 4 to 8. The read still succeeds.
  ASSERT_TRUE(keyboardReadBuffer(keys.data()));
  EXPECT_EQ(keys[DIK_3], 0);  // pushed out by newer records
  EXPECT_EQ(keys[DIK_4], 0x80);
  EXPECT_EQ(keys[DIK_8], 0x80);
}

TEST_F(InputKeyboardTest, DiscardedPressesAreGoneButHeldKeysAndLaterPressesCount) {
  EXPECT_FALSE(keyboardDiscardBuffer());  // no keyboard yet
  start();
  // Six taps and the press of W make 13 records for 10 places, so the discard has to cope with an
  // overflowed buffer as well.
  for (BYTE key : {DIK_1, DIK_2, DIK_3, DIK_4, DIK_5, DIK_E}) input().tapKey(key);  // overflowing too
  input().pressKey(DIK_W);
  ASSERT_TRUE(keyboardDiscardBuffer());
  // Without the discard this refresh would latch the tap of E, and the next call would return
  // true.
  EXPECT_FALSE(keyboardIsKeyDown(DIK_E, true));
  EXPECT_FALSE(keyboardIsKeyDown(DIK_E, false));
  EXPECT_TRUE(keyboardIsKeyDown(DIK_W, false));  // still held: its state is not a buffered press
  input().tapKey(DIK_Q);
  EXPECT_FALSE(keyboardIsKeyDown(DIK_Q, true));
  EXPECT_TRUE(keyboardIsKeyDown(DIK_Q, false));
}

TEST_F(InputKeyboardTest, LostKeyboardIsReacquiredAndTheFailedReadClearsKeys) {
  start();
  input().pressKey(DIK_W);
  std::array<BYTE, 256> keys{};
  ASSERT_TRUE(keyboardGetState(keys.data()));
  input().loseDevice(HeadlessInput::kKeyboardId);
  // The read that finds the device lost acquires it again but still reports failure, with the
  // array zeroed, so no stale key stays down.
  EXPECT_FALSE(keyboardGetState(keys.data()));
  EXPECT_EQ(keys[DIK_W], 0);
  ASSERT_TRUE(keyboardGetState(keys.data()));  // re-acquired by the failed read
  EXPECT_EQ(keys[DIK_W], 0x80);
}

TEST_F(InputKeyboardTest, ReacquireGivesUpAfterTenRetries) {
  start();
  input().pressKey(DIK_W);
  EXPECT_TRUE(keyboardIsKeyDown(DIK_W, true));
  // The refusal is set before the device is lost, so that the very first attempt to acquire it
  // again fails.
  input().setAcquireVerdict(HeadlessInput::kKeyboardId, AcquireVerdict::OtherOwner);
  input().loseDevice(HeadlessInput::kKeyboardId);
  const int before = input().acquireRequests(HeadlessInput::kKeyboardId);
  EXPECT_FALSE(keyboardIsKeyDown(DIK_W, true));
  // One first attempt and ten retries make 11.
  EXPECT_EQ(input().acquireRequests(HeadlessInput::kKeyboardId) - before, 11);
  EXPECT_FALSE(keyboardIsKeyDown(DIK_W, false));  // the failed read cleared the array

  std::array<BYTE, 256> keys{};
  EXPECT_FALSE(keyboardReadBuffer(keys.data()));  // eleven reads, each followed by a refused Acquire
  input().setAcquireVerdict(HeadlessInput::kKeyboardId, AcquireVerdict::Granted);
  // The device is still lost here. Unlike keyboardGetState, the buffer read acquires it and reads
  // again within the same call, so it succeeds at once.
  EXPECT_TRUE(keyboardReadBuffer(keys.data()));
  EXPECT_TRUE(keyboardIsKeyDown(DIK_W, true));
}

TEST_F(InputKeyboardTest, DisabledOrMissingKeyboard) {
  std::array<BYTE, 256> keys{};
  // A marker value, to show that a call without a device leaves the caller's array as it was.
  keys[5] = 0x80;
  EXPECT_TRUE(keyboardGetState(keys.data()));  // no device: nothing to read, nothing touched
  EXPECT_EQ(keys[5], 0x80);
  EXPECT_FALSE(keyboardAcquire());
  EXPECT_FALSE(keyboardReadBuffer(keys.data()));

  start();
  // The device exists and is acquired at this point, so the refusals below come from the flag.
  keyboardDisabled = true;
  EXPECT_FALSE(keyboardGetState(keys.data()));
  EXPECT_FALSE(keyboardIsKeyDown(DIK_A, true));
  EXPECT_FALSE(keyboardAcquire());
  EXPECT_FALSE(keyboardUnacquire());
  EXPECT_FALSE(keyboardSetBufferSize(5));
  keyboardDisabled = false;
  // The keyboard is enabled again, so it is the size of zero that is refused.
  EXPECT_FALSE(keyboardSetBufferSize(0));
}

TEST_F(InputKeyboardTest, FailedStartReleasesWhatItCreated) {
  NoDevicesBackend nothing;
  platform::dinput::setInputBackend(&nothing);
  EXPECT_FALSE(keyboardInit(window(), 10, nullptr));
  // Equal counts mean that the interface made before the device failed was released too.
  EXPECT_EQ(platform::com::liveObjectCount(), baseline_);
  EXPECT_EQ(keyboardDirectInput(), nullptr);
  // Puts the default backend back, so the next two starts fail because of their arguments.
  platform::dinput::setInputBackend(nullptr);

  EXPECT_FALSE(keyboardInit(nullptr, 10, nullptr));  // a foreground keyboard needs a window
  EXPECT_EQ(platform::com::liveObjectCount(), baseline_);
  EXPECT_FALSE(keyboardInit(window(), 0, nullptr));  // no buffer
  EXPECT_EQ(platform::com::liveObjectCount(), baseline_);
}

TEST_F(InputKeyboardTest, StartNeedsComAndHandsOutTheInterface) {
  CoUninitialize();
  EXPECT_FALSE(keyboardInit(window(), 10, nullptr));
  // S_OK and not S_FALSE shows that COM really was uninitialised on this thread during the failed
  // start.
  ASSERT_EQ(CoInitialize(nullptr), S_OK);
  ASSERT_TRUE(keyboardInit(window(), 10, nullptr));
  EXPECT_NE(keyboardDirectInput(), nullptr);
}

}  // namespace

}  // namespace input_keyboard_test
