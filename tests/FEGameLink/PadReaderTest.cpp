// The front end's pad reader on scripted devices and a virtual clock: presses and the menu
// repeat, the reset that silences held buttons, one pad or all, the axes as buttons, and
// pads that do not answer; on the real keyboard device (headless), taps between two reads.
#include "FEGameLink/PadReader.h"
#include "FrontEnd/FEMessages.h"
#include "platform/com/Com.h"
#include "platform/dinput/DInputKeys.h"
#include "platform/dinput/HeadlessInput.h"
#include "platform/win32/Win32Clock.h"
#include "support/AssertCapture.h"
#include "utility/InputDevices.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

namespace pad_reader_test {

namespace {

// What the scripted devices report: a keyboard and four pads, each pad answering or not.
struct ScriptedDevices {
  std::uint8_t keys[256] = {};
  bool keyboardAnswers = true;
  JoystickState pads[PAD_COUNT] = {};
  bool padAnswers[PAD_COUNT] = {true, true, true, true};
};
ScriptedDevices g_devices;

bool scriptedKeyboard(std::uint8_t keys[256]) {
  if (!g_devices.keyboardAnswers) {
    std::memset(keys, 0x80, 256);  // a failed read leaves rubbish behind
    return false;
  }
  std::memcpy(keys, g_devices.keys, 256);
  return true;
}

bool scriptedPad(int index, JoystickState* state) {
  *state = g_devices.pads[index];
  return g_devices.padAnswers[index];
}

class PadReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_devices = ScriptedDevices{};
    resetPadReader();
    setPadReaderDevices({scriptedKeyboard, scriptedPad});
    platform::setClock(&clock);
  }
  void TearDown() override {
    platform::resetClock();
    resetPadReader();
  }

  // Every press of one update, as (button, pad).
  static std::vector<std::pair<int, int>> update(std::int32_t pad = -1) {
    UpdatePadData(pad);
    std::vector<std::pair<int, int>> presses;
    std::int32_t b = 0, p = 0;
    while (ReadPad(&b, &p)) presses.emplace_back(b, p);
    return presses;
  }
  // The times (ms from now) at which button 0 of pad 0 reports over a span, one update each 10 ms.
  std::vector<int> pressTimes(int spanMs, int button = 0) {
    std::vector<int> times;
    for (int t = 0; t <= spanMs; t += 10) {
      for (const auto& press : update(0))
        if (press.first == button) times.push_back(t);
      clock.advance(10);
    }
    return times;
  }

  platform::VirtualClock clock{1000};
};

using Presses = std::vector<std::pair<int, int>>;

TEST_F(PadReaderTest, HeldReturnPressesAtOnceThenAfter300ThenEvery100) {
  g_devices.keys[DIK_RETURN] = 0x80;
  EXPECT_EQ(pressTimes(520), (std::vector<int>{0, 300, 400, 500}));
}

TEST_F(PadReaderTest, OnlyTheLastButtonRepeatsAndEscapeStopsTheReturnRepeat) {
  g_devices.keys[DIK_RETURN] = 0x80;
  EXPECT_EQ(update(0), (Presses{{0, 0}}));
  clock.advance(150);
  g_devices.keys[DIK_ESCAPE] = 0x80;
  EXPECT_EQ(update(0), (Presses{{1, 0}}));
  // Both held for a second: Escape repeats, Return never again.
  int returns = 0, escapes = 0;
  for (int t = 0; t < 1000; t += 10) {
    clock.advance(10);
    for (const auto& press : update(0)) (press.first == 0 ? returns : escapes) += 1;
  }
  EXPECT_EQ(returns, 0);
  EXPECT_GE(escapes, 7);
}

TEST_F(PadReaderTest, ResetSilencesHeldButtonsUntilReleasedAndRefusesReadsUntilTheNextUpdate) {
  g_devices.pads[0].rgbButtons[3] = 0x80;
  EXPECT_EQ(update(0), (Presses{{3, 0}}));
  ResetPadInput();
  {
    testing_support::AssertCapture asserts;
    std::int32_t b = 0;
    EXPECT_FALSE(ReadPad(&b, nullptr));
    EXPECT_TRUE(asserts.sawExpression("!ReadPadInvalid"));
  }
  for (int i = 0; i < 60; ++i) {
    clock.advance(10);
    EXPECT_EQ(update(0), Presses{}) << "held across the reset, update " << i;
  }
  g_devices.pads[0].rgbButtons[3] = 0;
  EXPECT_EQ(update(0), Presses{});
  g_devices.pads[0].rgbButtons[3] = 0x80;
  EXPECT_EQ(update(0), (Presses{{3, 0}}));
}

// A new screen's reset silences the keys still down from before it opened, not a key tapped
// since (pressed and let go before a slow frame read it): that press was made on the new
// screen and acts on it, once. A plain reset (a screen that may not be skipped) silences both.
TEST_F(PadReaderTest, ANewScreensResetKeepsATapMadeSinceItOpened) {
  struct Case {
    const char* what;
    std::uint8_t key;
    bool keepTaps;
    Presses first;
  };
  const Case cases[] = {
      {"tapped, new screen", 0x80 | PAD_KEY_PRESSED_SINCE_READ, true, Presses{{0, 0}}},
      {"held from before, new screen", 0x80, true, Presses{}},
      {"tapped, plain reset", 0x80 | PAD_KEY_PRESSED_SINCE_READ, false, Presses{}},
  };
  for (const Case& c : cases) {
    resetPadReader();
    setPadReaderDevices({scriptedKeyboard, scriptedPad});
    g_devices.keys[DIK_RETURN] = 0;
    EXPECT_EQ(update(0), Presses{});
    ResetPadInput(c.keepTaps);
    g_devices.keys[DIK_RETURN] = c.key;
    EXPECT_EQ(update(0), c.first) << c.what;
    // The tap is over: nothing more until the next press.
    g_devices.keys[DIK_RETURN] = 0;
    clock.advance(400);
    EXPECT_EQ(update(0), Presses{}) << c.what;
  }
}

TEST_F(PadReaderTest, OnePadReadsOnlyThatPadWithTheKeyboardAsThatPad) {
  g_devices.pads[0].rgbButtons[5] = 0x80;
  g_devices.pads[2].rgbButtons[4] = 0x80;
  g_devices.keys[DIK_UP] = 0x80;
  EXPECT_EQ(update(2), (Presses{{4, 2}, {10, 2}}));
  resetPadReader();
  setPadReaderDevices({scriptedKeyboard, scriptedPad});
  // All pads: the keyboard is the first of them only, so one key press is one press.
  EXPECT_EQ(update(-1), (Presses{{5, 0}, {10, 0}, {4, 2}}));
}

TEST_F(PadReaderTest, AxesBeyond250AreButtonsThatRepeat) {
  struct Case {
    LONG JoystickState::*axis;
    LONG value;
    int button;
  };
  const Case cases[] = {{&JoystickState::lX, 300, 17},  {&JoystickState::lX, -300, 16}, {&JoystickState::lY, 251, 19},
                        {&JoystickState::lY, -251, 18}, {&JoystickState::lRx, 400, 21}, {&JoystickState::lRy, -400, 22},
                        {&JoystickState::lX, 250, -1}};
  for (const Case& c : cases) {
    SetUp();
    g_devices.pads[0].*c.axis = c.value;
    const std::vector<int> times = pressTimes(420, c.button);
    if (c.button < 0) {
      EXPECT_EQ(update(0), Presses{}) << c.value;
    } else {
      EXPECT_EQ(times, (std::vector<int>{0, 300, 400})) << c.button;
    }
  }
}

TEST_F(PadReaderTest, APadThatDoesNotAnswerIsNeutralAndAFailedKeyboardReadIsAllUp) {
  for (auto& b : g_devices.pads[1].rgbButtons) b = 0x80;
  g_devices.pads[1].lX = 500;
  g_devices.padAnswers[1] = false;
  g_devices.keyboardAnswers = false;
  EXPECT_EQ(update(-1), Presses{});
}

// The keyboard itself, through the input layer: a key pressed and let go between two reads
// (a tap shorter than a frame) is one press, a key held over many reads is one press, and
// nothing more follows either; after a new screen's reset only a key held from before it is
// silent.
TEST(PadReaderKeyboard, ATapBetweenTwoReadsAndAHeldKeyPressOnce) {
  ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
  platform::dinput::HeadlessInput& keys = platform::dinput::headlessInput();
  keys.reset();
  resetPadReader();
  const HWND window = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x1000));  // only passed on
  ASSERT_TRUE(keyboardInit(window, 10, nullptr));
  ASSERT_TRUE(keyboardAcquire());
  auto presses = [] {
    UpdatePadData(-1);
    Presses out;
    std::int32_t b = 0, p = 0;
    while (ReadPad(&b, &p)) out.emplace_back(b, p);
    return out;
  };
  EXPECT_EQ(presses(), Presses{});
  keys.tapKey(DIK_DOWN);
  EXPECT_EQ(presses(), (Presses{{11, 0}}));
  EXPECT_EQ(presses(), Presses{});
  keys.pressKey(DIK_RETURN);
  EXPECT_EQ(presses(), (Presses{{0, 0}}));
  EXPECT_EQ(presses(), Presses{});
  keys.releaseKey(DIK_RETURN);
  EXPECT_EQ(presses(), Presses{});
  // Two taps of different keys between two reads: one press each.
  keys.tapKey(DIK_UP);
  keys.tapKey(DIK_ESCAPE);
  EXPECT_EQ(presses(), (Presses{{1, 0}, {10, 0}}));
  // A new screen: the key held since the screen before stays silent...
  keys.pressKey(DIK_RETURN);
  EXPECT_EQ(presses(), (Presses{{0, 0}}));
  ResetPadInput(true);
  EXPECT_EQ(presses(), Presses{});
  keys.releaseKey(DIK_RETURN);
  EXPECT_EQ(presses(), Presses{});
  // ...but a key pressed after the last read and still down at the screen's first (a slow
  // frame) was pressed on it: one press, whether let go yet or not.
  ResetPadInput(true);
  keys.pressKey(DIK_RETURN);
  EXPECT_EQ(presses(), (Presses{{0, 0}}));
  EXPECT_EQ(presses(), Presses{});
  keys.releaseKey(DIK_RETURN);
  EXPECT_EQ(presses(), Presses{});
  keyboardShutdown();
  keys.reset();
  resetPadReader();
  CoUninitialize();
}

TEST(PadButtonMap, ButtonsToEngineInputs) {
  const std::int32_t expected[PAD_BUTTONS] = {
      FEINPUT_PRESS, FEINPUT_BACK, -1, -1, -1, -1, FEINPUT_LEFTT, FEINPUT_RIGHTT, -1, FEINPUT_BACK, FEINPUT_UP,
      FEINPUT_DOWN, FEINPUT_LEFT, FEINPUT_RIGHT, -1, -1, FEINPUT_LEFT, FEINPUT_RIGHT, FEINPUT_UP, FEINPUT_DOWN,
      -1, -1, -1, -1};
  for (std::int32_t b = 0; b < PAD_BUTTONS; ++b) EXPECT_EQ(MapPadButtonToInput(b), expected[b]) << b;
}

}  // namespace

}  // namespace pad_reader_test
