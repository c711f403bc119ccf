/*
 * Checks the mouse functions against the headless device. mousePoll copies the device state into
 * the global mouseState, where motion is relative to the previous poll and buttons show whether
 * they are held. The tests cover the loss of the device, the disable flag and the ownership of the
 * DirectInput interface, which mouseInit either creates itself or borrows from the caller.
 */
#include "InputFixture.h"

namespace input_mouse_test {

namespace {

using platform::dinput::AcquireVerdict;
using platform::dinput::HeadlessInput;

class InputMouseTest : public InputTest {
 protected:
  void start() {
    ASSERT_TRUE(mouseInit(window(), nullptr));
    ASSERT_TRUE(mouseAcquire());
  }
};

TEST_F(InputMouseTest, PollGivesMotionSinceTheLastPollAndButtons) {
  // Set to another value before the start, to prove that starting the mouse puts it back to 1.
  mouseSensitivity = 3.0f;
  start();
  EXPECT_EQ(mouseSensitivity, 1.0f);
  input().moveMouse(10, -4, 120);
  input().moveMouse(-3, 0);
  input().setMouseButton(1, true);
  ASSERT_TRUE(mousePoll());
  // Movements between two polls add up: 10 - 3 = 7.
  EXPECT_EQ(mouseState.lX, 7);
  EXPECT_EQ(mouseState.lY, -4);
  EXPECT_EQ(mouseState.lZ, 120);
  EXPECT_EQ(mouseState.rgbButtons[0], 0);
  EXPECT_EQ(mouseState.rgbButtons[1], 0x80);

  ASSERT_TRUE(mousePoll());
  // Nothing moved since the last poll, so the axes fall back to zero while the button keeps its
  // state.
  EXPECT_EQ(mouseState.lX, 0);
  EXPECT_EQ(mouseState.lY, 0);
  EXPECT_EQ(mouseState.rgbButtons[1], 0x80);  // still held
}

TEST_F(InputMouseTest, UnpluggedMouseClearsTheStateAndRetries) {
  start();
  input().moveMouse(5, 5);
  input().setMouseButton(0, true);
  ASSERT_TRUE(mousePoll());

  // Lost, and comes back at the first Acquire: the cleared state stands for this frame.
  input().loseDevice(HeadlessInput::kMouseId);
  ASSERT_TRUE(mousePoll());
  EXPECT_EQ(mouseState.lX, 0);
  EXPECT_EQ(mouseState.rgbButtons[0], 0);
  input().moveMouse(2, 0);
  ASSERT_TRUE(mousePoll());
  EXPECT_EQ(mouseState.lX, 2);
  // The button was never released, so it shows again as soon as a poll can read the device.
  EXPECT_EQ(mouseState.rgbButtons[0], 0x80);

  // Gone for good: false after the retries, with nothing left in the state.
  input().setAcquireVerdict(HeadlessInput::kMouseId, AcquireVerdict::Unavailable);
  input().loseDevice(HeadlessInput::kMouseId);
  const int before = input().acquireRequests(HeadlessInput::kMouseId);
  EXPECT_FALSE(mousePoll());
  // One first attempt and ten retries, as for the keyboard.
  EXPECT_EQ(input().acquireRequests(HeadlessInput::kMouseId) - before, 11);
  EXPECT_EQ(mouseState.rgbButtons[0], 0);
}

TEST_F(InputMouseTest, DisabledMouseDoesNothing) {
  EXPECT_TRUE(mousePoll());  // no device yet
  EXPECT_FALSE(mouseAcquire());
  start();
  mouseDisabled = true;
  EXPECT_FALSE(mousePoll());
  EXPECT_FALSE(mouseAcquire());
  EXPECT_FALSE(mouseUnacquire());
  mouseDisabled = false;
  EXPECT_TRUE(mouseUnacquire());
}

TEST_F(InputMouseTest, MouseSharesAGivenInterfaceWithoutOwningIt) {
  ASSERT_TRUE(keyboardInit(window(), 10, nullptr));
  ASSERT_TRUE(mouseInit(window(), keyboardDirectInput()));
  // Counted while keyboard and mouse share one interface. Had the shut-down destroyed that as
  // well, the count would drop by more than the mouse device.
  const long live = platform::com::liveObjectCount();
  mouseShutdown();
  EXPECT_EQ(platform::com::liveObjectCount(), live - 1);  // the device only
  EXPECT_NE(keyboardDirectInput(), nullptr);
}

TEST_F(InputMouseTest, FailedStartReleasesWhatItCreated) {
  NoDevicesBackend nothing;
  platform::dinput::setInputBackend(&nothing);
  EXPECT_FALSE(mouseInit(window(), nullptr));
  // The interface is created before the device is asked for, so a failed start has to give it
  // back.
  EXPECT_EQ(platform::com::liveObjectCount(), baseline_);
}

}  // namespace

}  // namespace input_mouse_test
