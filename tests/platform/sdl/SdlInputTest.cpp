// The game's keyboard, mouse and pad functions reading SDL through the DirectInput
// substitute, and the window activation that acquires and loses them.
#include "SdlFixture.h"

#include "WinCore/WinCore.h"
#include "platform/com/Com.h"
#include "platform/dinput/InputBackend.h"
#include "platform/sdl/SdlInput.h"
#include "platform/sdl/SdlKeyMap.h"
#include "utility/InputSetup.h"

#include <vector>

namespace sdl_input_test {

namespace {

class SdlInputTest : public SdlTest {
 protected:
  // The base SetUp comes first because creating the window needs the back ends running. The key
  // stacks are hooked up before the window is shown, so messages handled from then on already have
  // somewhere to put characters.
  void SetUp() override {
    SdlTest::SetUp();
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    resetWinCore();
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = WinCore::windowProc;
    windowClass.lpszClassName = "SdlInputTest";
    RegisterClassA(&windowClass);
    RECT frame{200, 200, 520, 440};
    // The rectangle starts as the wanted client area, 320 x 240 (520 - 200 by 440 - 200), and
    // grows here by the borders and title bar of the window style.
    AdjustWindowRect(&frame, WinCore::WINDOW_STYLE, FALSE);
    window = CreateWindowExA(0, "SdlInputTest", "SdlInputTest", WinCore::WINDOW_STYLE, frame.left, frame.top,
                             frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    WinCore.MainWindowHandle = window;
    WinCore.pWinKeyStack = &keys;
    WinCore.pWinExtendedKeyStack = &extendedKeys;
    WinCore.showWindow(true);
  }

  // Undoes SetUp in reverse: input goes before the window it was started on, and pads and window
  // go while SDL is still running. The stack pointers are cleared because they point into this
  // fixture, which is destroyed after the test.
  void TearDown() override {
    if (started) inputShutdown();
    for (SDL_Joystick* pad : pads) SDL_JoystickClose(pad);
    if (IsWindow(window)) DestroyWindow(window);
    WinCore.pWinKeyStack = WinCore.pWinExtendedKeyStack = nullptr;
    WinCore.checkCallbacksRemoved();
    CoUninitialize();
    SdlTest::TearDown();
  }

  void startInput(bool usePads = false) {
    bool use[MAX_JOYSTICKS] = {usePads, usePads, usePads, usePads};
    // A failure returns from this helper alone, leaving started false so that TearDown does not
    // shut down input that never came up.
    ASSERT_TRUE(inputInit(window, use));
    started = true;
  }

  // A virtual pad with the layout of SDL's virtual game controllers: buttons in SDL's
  // controller-button order, axes in its controller-axis order, triggers at rest.
  SDL_Joystick* attachPad() {
    // The 15 buttons run from A (0) to D-pad right (14). There are no hats, so the D-pad exists
    // only as buttons 11 to 14. The checks below are EXPECTs because ASSERT cannot be used in a
    // function that returns a value.
    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX, 15, 0);
    EXPECT_GE(index, 0) << SDL_GetError();
    SDL_Joystick* pad = SDL_JoystickOpen(index);
    EXPECT_NE(pad, nullptr);
    pads.push_back(pad);
    // A trigger at rest is at the bottom of its axis, -32768; the 0 of an untouched axis would
    // read as half pulled.
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT, -32768);
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
    return pad;
  }

  void detachPad(SDL_Joystick* pad) {
    // The instance ID is read before the close, after which the pointer may be dangling. It is
    // needed because SDL detaches by device index, and indices shift as pads come and go.
    const SDL_JoystickID instance = SDL_JoystickInstanceID(pad);
    SDL_JoystickClose(pad);
    // Forgets the closed pad, or TearDown would close it a second time.
    std::erase(pads, pad);
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
      if (SDL_JoystickGetDeviceInstanceID(i) == instance) {
        ASSERT_EQ(SDL_JoystickDetachVirtual(i), 0);
      }
    }
  }

  static platform::sdl::SdlInput& sdlInput() {
    // The cast to a reference throws std::bad_cast if another input back end is current, which
    // fails the test.
    return dynamic_cast<platform::sdl::SdlInput&>(platform::dinput::currentInputBackend());
  }

  HWND window = nullptr;
  bool started = false;
  std::vector<SDL_Joystick*> pads;
  BYTE keyData[100]{};
  BYTE extendedData[100]{};
  // The final 100 repeats the length of keyData, and likewise for extendedData below; change them
  // together.
  KeyStack keys{keyData, 0, 100};
  KeyStack extendedKeys{extendedData, 0, 100};
};

// Press, text and release are all queued before anything is read, as when a quick tap falls inside
// one frame. Sampling only the key's final state would miss it.
TEST_F(SdlInputTest, KeyPressedAndReleasedBetweenTwoFramesReachesStateBufferAndCharacters) {
  startInput();
  const Uint32 id = sdlId(window);
  pushKey(id, SDL_SCANCODE_A, true);
  pushText(id, "a");
  pushKey(id, SDL_SCANCODE_A, false);

  WinCore.processMessages(true);  // the window's half of the pass
  // Exactly one character: the key press and the text event together must not count the letter
  // twice.
  EXPECT_EQ(WinCore.charCounts['a'], 1u);
  ASSERT_EQ(keys.count, 1u);
  EXPECT_EQ(keys.data[0], 'a');
  // The key is up again, yet its press was buffered and latches into the next test.
  EXPECT_FALSE(keyboardIsKeyDown(DIK_A, true));
  EXPECT_TRUE(keyboardIsKeyDown(DIK_A, false));
  // The latched press has been reported once and does not come back.
  EXPECT_FALSE(keyboardIsKeyDown(DIK_A, true));
}

TEST_F(SdlInputTest, EveryKeyOfTheKeyNameTableReachesTheKeyboardState) {
  startInput();
  BYTE state[KEYBOARD_KEYS];
  for (const KeyName& row : keyNameTable) {
    SDL_Scancode scancode = SDL_SCANCODE_UNKNOWN;
    // Searches identifyKey backwards, from DirectInput code to scancode. If several scancodes
    // share a code, the lowest is used; UNKNOWN left over means that no key produces this table
    // row.
    for (int s = 0; s < SDL_NUM_SCANCODES && scancode == SDL_SCANCODE_UNKNOWN; ++s)
      if (platform::sdl::identifyKey(static_cast<SDL_Scancode>(s), true).dik == row.code)
        scancode = static_cast<SDL_Scancode>(s);
    ASSERT_NE(scancode, SDL_SCANCODE_UNKNOWN) << row.name;
    // Window ID 0 names no window, so the keyboard state has to follow the key without one. The
    // state is read after the press and again after the release, so both changes are seen
    // separately.
    pushKey(0, scancode, true);
    ASSERT_TRUE(keyboardGetState(state)) << row.name;
    EXPECT_EQ(state[row.code], 0x80) << row.name;
    pushKey(0, scancode, false);
    ASSERT_TRUE(keyboardGetState(state));
    EXPECT_EQ(state[row.code], 0) << row.name;
  }
}

TEST_F(SdlInputTest, MouseReportsRelativeMotionWheelAndEightButtons) {
  startInput();  // acquires the mouse exclusively
  EXPECT_TRUE(sdlInput().relativeMouse());
  const Uint32 id = sdlId(window);
  // The two motions add up between polls: 3 + 2 = 5 across and 4 - 1 = 3 down. One wheel notch
  // becomes 120, the Windows wheel unit.
  pushMotion(id, 10, 10, 3, 4);
  pushMotion(id, 12, 9, 2, -1);
  pushWheel(id, 1);
  for (int button : {SDL_BUTTON_LEFT, SDL_BUTTON_MIDDLE, SDL_BUTTON_X2, 8})
    pushMouseButton(id, static_cast<Uint8>(button), true);

  ASSERT_TRUE(mousePoll());
  EXPECT_EQ(mouseState.lX, 5);
  EXPECT_EQ(mouseState.lY, 3);
  EXPECT_EQ(mouseState.lZ, 120);
  // SDL numbers left 1, middle 2, right 3, while DirectInput has left 0, right 1, middle 2. The
  // pressed buttons 1, 2, 5 and 8 therefore land at indices 0, 2, 4 and 7.
  const BYTE expected[8] = {0x80, 0, 0x80, 0, 0x80, 0, 0, 0x80};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(mouseState.rgbButtons[i], expected[i]) << "button " << i;

  ASSERT_TRUE(mousePoll());  // motion is counted once
  EXPECT_EQ(mouseState.lX, 0);
  EXPECT_EQ(mouseState.lZ, 0);
  mouseUnacquire();
  EXPECT_FALSE(sdlInput().relativeMouse());
}

TEST_F(SdlInputTest, FourPadsReportShapedAxesHatAndButtonsAndAFifthIsLeftOut) {
  std::vector<SDL_Joystick*> attached;
  for (int i = 0; i < 5; ++i) attached.push_back(attachPad());
  startInput(true);
  ASSERT_TRUE(joystickPresent);

  JoystickList list;
  HWND handle = window;
  ASSERT_TRUE(joystickEnumerate(handle, list));
  ASSERT_EQ(list.count, 4);
  EXPECT_STREQ(list.entries[0].instanceName, "Virtual Controller");
  EXPECT_TRUE(list.capabilities[0].test(JOYCAP_X_AXIS));
  EXPECT_TRUE(list.capabilities[0].test(JOYCAP_POV_0));
  EXPECT_FALSE(list.capabilities[0].test(JOYCAP_Z_ROTATION));

  // X and Y have a 10 % dead zone and saturate at 95 %, over -500..500.
  SDL_JoystickSetVirtualAxis(attached[0], SDL_CONTROLLER_AXIS_LEFTX, 32767);
  // Virtual values take effect at SDL's next joystick update, so the polls below must bring one
  // about. This 2000 is about 6 % of full travel, inside the dead zone, and gives 0.
  SDL_JoystickSetVirtualAxis(attached[1], SDL_CONTROLLER_AXIS_LEFTX, 2000);
  // About 97 % of travel, past the saturation point, so it already reads as the full -500.
  SDL_JoystickSetVirtualAxis(attached[2], SDL_CONTROLLER_AXIS_LEFTY, -31785);
  // Half travel is rescaled between dead zone and saturation: (0.50 - 0.10) / (0.95 - 0.10) x 500
  // is about 235.
  SDL_JoystickSetVirtualAxis(attached[3], SDL_CONTROLLER_AXIS_LEFTX, 16384);
  SDL_JoystickSetVirtualAxis(attached[0], SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767);
  SDL_JoystickSetVirtualAxis(attached[0], SDL_CONTROLLER_AXIS_RIGHTY, 32767);
  SDL_JoystickSetVirtualButton(attached[0], SDL_CONTROLLER_BUTTON_A, 1);
  SDL_JoystickSetVirtualButton(attached[0], SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 1);
  SDL_JoystickSetVirtualButton(attached[0], SDL_CONTROLLER_BUTTON_START, 1);
  SDL_JoystickSetVirtualButton(attached[0], SDL_CONTROLLER_BUTTON_DPAD_UP, 1);
  SDL_JoystickSetVirtualButton(attached[0], SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 1);
  SDL_JoystickSetVirtualButton(attached[1], SDL_CONTROLLER_BUTTON_DPAD_LEFT, 1);

  JoystickState pad[4];
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(joystickPoll(i, &pad[i])) << i;
  EXPECT_EQ(pad[0].lX, 500);
  EXPECT_EQ(pad[1].lX, 0);
  EXPECT_EQ(pad[2].lY, -500);
  EXPECT_EQ(pad[3].lX, 235);
  EXPECT_EQ(pad[0].lZ, -500);  // left trigger pulled all the way
  EXPECT_EQ(pad[1].lZ, 0);     // triggers at rest: centred
  EXPECT_EQ(pad[0].lRy, 500);
  // Hat angles are hundredths of a degree clockwise from up: up with right is 4500, left is 27000,
  // and all bits set means centred.
  EXPECT_EQ(pad[0].rgdwPOV[0], 4500u);
  EXPECT_EQ(pad[1].rgdwPOV[0], 27000u);
  EXPECT_EQ(pad[2].rgdwPOV[0], 0xFFFFFFFFu);
  EXPECT_EQ(pad[0].rgbButtons[0], 0x80);  // A
  // Buttons are renumbered from SDL's order: the left shoulder goes from 9 to 4 and start from 6
  // to 7, while A stays 0.
  EXPECT_EQ(pad[0].rgbButtons[4], 0x80);  // left shoulder
  EXPECT_EQ(pad[0].rgbButtons[7], 0x80);  // start
  EXPECT_EQ(pad[0].rgbButtons[1], 0);
  EXPECT_EQ(pad[1].rgbButtons[0], 0);
}

TEST_F(SdlInputTest, PlugAndUnplugShowAtTheNextEnumeration) {
  SDL_Joystick* first = attachPad();
  startInput(true);
  JoystickList list;
  HWND handle = window;
  ASSERT_TRUE(joystickEnumerate(handle, list));
  EXPECT_EQ(list.count, 1);

  SDL_Joystick* second = attachPad();
  // The list follows the pads attached now, not those present when input started.
  ASSERT_TRUE(joystickEnumerate(handle, list));
  EXPECT_EQ(list.count, 2);

  detachPad(first);
  JoystickState state;
  EXPECT_FALSE(joystickPoll(0, &state));  // the pad in use is gone
  ASSERT_TRUE(joystickEnumerate(handle, list));
  EXPECT_EQ(list.count, 1);
  detachPad(second);
  // With no pad left the call returns false rather than succeeding with a count of 0, so callers
  // must check the result.
  EXPECT_FALSE(joystickEnumerate(handle, list));  // none left
}

TEST_F(SdlInputTest, APadBeyondTheFourthTakesThePlaceOfOneUnplugged) {
  std::vector<SDL_Joystick*> attached;
  for (int i = 0; i < 5; ++i) attached.push_back(attachPad());
  startInput(true);
  JoystickList list;
  HWND handle = window;
  ASSERT_TRUE(joystickEnumerate(handle, list));
  ASSERT_EQ(list.count, 4);

  detachPad(attached[1]);
  ASSERT_TRUE(joystickEnumerate(handle, list));
  EXPECT_EQ(list.count, 4);
  // The newcomer is last; once the pads are set up again it is read like the others.
  inputShutdown();
  // Cleared by hand so that TearDown does not shut input down twice if the restart fails.
  started = false;
  startInput(true);
  SDL_JoystickSetVirtualButton(attached[4], SDL_CONTROLLER_BUTTON_Y, 1);
  JoystickState state;
  // Without attached[1] the order is 0, 2, 3, 4, so the fifth pad is now at index 3.
  ASSERT_TRUE(joystickPoll(3, &state));
  EXPECT_EQ(state.rgbButtons[3], 0x80);  // Y
}

TEST_F(SdlInputTest, FocusLossLosesInputAndActivationAcquiresTheKeyboardAgain) {
  startInput();
  BYTE state[KEYBOARD_KEYS];
  // Shows that the keyboard is acquired to begin with; otherwise the failure after the focus loss
  // would prove nothing.
  ASSERT_TRUE(keyboardGetState(state));
  const Uint32 id = sdlId(window);

  pushWindowEvent(id, SDL_WINDOWEVENT_FOCUS_LOST);
  WinCore.processMessages(true);
  EXPECT_FALSE(WinCore.active);
  EXPECT_FALSE(keyboardGetState(state));
  EXPECT_FALSE(mousePoll());  // lost, and not the application's to take back now

  pushWindowEvent(id, SDL_WINDOWEVENT_FOCUS_GAINED);
  WinCore.processMessages(true);
  EXPECT_TRUE(WinCore.active);
  pushKey(id, SDL_SCANCODE_SPACE, true);
  // The test never acquires the keyboard itself, so this read succeeds only if handling the focus
  // gain did.
  ASSERT_TRUE(keyboardGetState(state));
  EXPECT_EQ(state[DIK_SPACE], 0x80);
}

}  // namespace

}  // namespace sdl_input_test
