/*
 * Tests inputInit and inputShutdown, which start and stop the keyboard, mouse and pads together,
 * and the window callback that ties the keyboard to the activation of the application. Activation
 * messages go straight into WinCore::windowProc, without a real window. TearDown compares the live
 * COM objects with the count taken in SetUp and checks that no callback is still registered, so a
 * test that starts input must also shut it down.
 */
#include "utility/InputSetup.h"

#include "InputFixture.h"

#include "WinCore/WinCore.h"
#include "platform/com/ComObject.h"
#include "platform/dinput/HeadlessInput.h"
#include "support/AssertCapture.h"

#include <gtest/gtest.h>

#include <array>

namespace input_setup_test {

namespace {

using platform::dinput::HeadlessInput;

class InputSetupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    input().reset();
    baseline_ = platform::com::liveObjectCount();
  }
  void TearDown() override {
    // A test may have installed a backend that lived in its own body, so the pointer is dropped
    // before the input is used again.
    platform::dinput::setInputBackend(nullptr);
    EXPECT_EQ(platform::com::liveObjectCount(), baseline_) << "DirectInput objects left behind";
    // checkCallbacksRemoved reports through assertions, so the capture must exist before the call.
    testing_support::AssertCapture asserts;
    WinCore.checkCallbacksRemoved();
    EXPECT_EQ(asserts.count(), 0u) << "window callbacks left registered";
    input().reset();
    CoUninitialize();
  }

  static HeadlessInput& input() { return platform::dinput::headlessInput(); }
  static HWND window() { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x3000)); }
  // For WM_ACTIVATEAPP a non-zero wParam means that the application is being activated.
  static void activate(bool active) { WinCore::windowProc(window(), WM_ACTIVATEAPP, active ? 1 : 0, 0); }

  long baseline_ = 0;
};

TEST_F(InputSetupTest, KeyboardFollowsActivationOfTheApplication) {
  const bool noPads[MAX_JOYSTICKS] = {};
  ASSERT_TRUE(inputInit(window(), noPads));
  EXPECT_FALSE(joystickPresent);

  input().pressKey(DIK_W);
  std::array<BYTE, 256> keys{};
  ASSERT_TRUE(keyboardGetState(keys.data()));
  EXPECT_EQ(keys[DIK_W], 0x80);

  // Another program comes to the front: the keyboard is released and stays
  // unreadable until the application is active again.
  input().setFocus(false);
  activate(false);
  EXPECT_FALSE(keyboardGetState(keys.data()));
  EXPECT_EQ(keys[DIK_W], 0);
  // A second read fails too. After a mere loss of the device the first failed read would have
  // acquired it again, but without focus that is refused.
  EXPECT_FALSE(keyboardGetState(keys.data()));

  // Focus returns before the message, so that the acquire made on activation can succeed and the
  // first read already works.
  input().setFocus(true);
  activate(true);
  ASSERT_TRUE(keyboardGetState(keys.data()));
  EXPECT_EQ(keys[DIK_W], 0x80);
  input().tapKey(DIK_SPACE);
  EXPECT_FALSE(keyboardIsKeyDown(DIK_SPACE, true));
  EXPECT_TRUE(keyboardIsKeyDown(DIK_SPACE, false));

  inputShutdown();
}

TEST_F(InputSetupTest, DeactivationWhileAFrameRunsReachesNoCallback) {
  const bool noPads[MAX_JOYSTICKS] = {};
  ASSERT_TRUE(inputInit(window(), noPads));
  const int before = input().acquireRequests(HeadlessInput::kKeyboardId);
  // While inUpdate is set, windowProc does not pass the activation on, so the count of acquire
  // requests stays the same.
  WinCore.inUpdate = true;
  activate(true);
  WinCore.inUpdate = false;
  EXPECT_EQ(input().acquireRequests(HeadlessInput::kKeyboardId), before);
  activate(false);
  activate(true);
  // Of the two messages only the activation acquires the keyboard, hence one more request.
  EXPECT_EQ(input().acquireRequests(HeadlessInput::kKeyboardId), before + 1);
  inputShutdown();
}

TEST_F(InputSetupTest, PadsFoundAtStartAreReadyToPoll) {
  for (int i = 0; i < 4; ++i) input().attachPad("Pad", "Pad");
  JoystickList list;
  ASSERT_TRUE(joystickEnumerate(window(), list));
  bool use[MAX_JOYSTICKS] = {};
  for (int i = 0; i < list.count; ++i) use[i] = true;
  ASSERT_TRUE(inputInit(window(), use));
  EXPECT_TRUE(joystickPresent);
  // Axis 1 is the one read back as lY; its raw minimum comes out as -500, the lower end of the
  // scaled range.
  for (int pad = 0; pad < 4; ++pad) input().setPadAxis(pad, 1, platform::dinput::kAxisRawMin);
  for (int pad = 0; pad < 4; ++pad) {
    JoystickState state;
    // The test acquires no pad itself, so a successful poll shows that inputInit did.
    ASSERT_TRUE(joystickPoll(pad, &state)) << pad;
    EXPECT_EQ(state.lY, -500) << pad;
  }
  input().moveMouse(3, 0);
  ASSERT_TRUE(mousePoll());
  EXPECT_EQ(mouseState.lX, 3);
  inputShutdown();
  JoystickState state;
  EXPECT_FALSE(joystickPoll(0, &state));
  // joystickPresent is a global, so it is put back and no pad stays marked as present for later
  // tests.
  joystickPresent = false;
}

TEST_F(InputSetupTest, FailedStartLeavesNothingForTheShutDownToTrip) {
  NoDevicesBackend nothing;
  platform::dinput::setInputBackend(&nothing);
  const bool noPads[MAX_JOYSTICKS] = {};
  EXPECT_FALSE(inputInit(window(), noPads));
  // Created after the failed start, so that the assertions counted come from the shut-down alone.
  testing_support::AssertCapture asserts;
  inputShutdown();  // the game's shut-down runs after a failed start too
  EXPECT_EQ(asserts.count(), 0u);
}

}  // namespace

}  // namespace input_setup_test
