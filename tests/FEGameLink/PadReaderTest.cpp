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

// What the scripted devices report: a keyboard and four pads, each pad answering or not. A
// key in `taps` went down since the keyboard's last read (down now or let go again): the
// next read reports it with PAD_KEY_PRESSED_SINCE_READ, as the keyboard's buffer does, and
// forgets it; so does a discard.
struct ScriptedDevices {
  std::uint8_t keys[256] = {};
  bool taps[256] = {};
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
  for (int k = 0; k < 256; ++k)
    if (std::exchange(g_devices.taps[k], false)) keys[k] = 0x80 | PAD_KEY_PRESSED_SINCE_READ;
  return true;
}

bool scriptedDiscard() {
  std::memset(g_devices.taps, 0, sizeof g_devices.taps);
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
    setPadReaderDevices({scriptedKeyboard, scriptedPad, scriptedDiscard});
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

// After a reset the keys still down from before it stay silent; a key pressed since (let go
// again before a slow frame read it, or still down) was pressed on the new screen and acts on
// it, once. A reset the program makes when it changes the screen first drops the presses made
// before it: the press that changed the screen (read late, or by another reader) is the old
// screen's. A new screen found at its first frame keeps the presses since the last frame.
TEST_F(PadReaderTest, AfterAResetOnlyKeysPressedSinceItAct) {
  struct Case {
    const char* what;
    bool tapBefore;   // the key went down (and up) before the reset, unread
    bool keepTaps;    // the kind of reset
    bool downAfter;   // the key goes down after the reset (and is still down at the read)
    bool tapAfter;    // the key goes down and up after the reset, before the read
    Presses first;
  };
  const Case cases[] = {
      {"tapped after a new screen's reset", false, true, false, true, Presses{{0, 0}}},
      {"tapped after the program's reset", false, false, false, true, Presses{{0, 0}}},
      {"pressed after the program's reset, still down", false, false, true, true, Presses{{0, 0}}},
      {"held from before a new screen's reset", false, true, true, false, Presses{}},
      {"tapped before the program's reset", true, false, false, false, Presses{}},
      {"tapped before the program's reset, held across it", true, false, true, false, Presses{}},
  };
  for (const Case& c : cases) {
    SetUp();
    EXPECT_EQ(update(0), Presses{});
    if (c.tapBefore) g_devices.taps[DIK_RETURN] = true;
    if (c.tapBefore && c.downAfter) g_devices.keys[DIK_RETURN] = 0x80;
    ResetPadInput(c.keepTaps);
    if (c.downAfter) g_devices.keys[DIK_RETURN] = 0x80;
    if (c.tapAfter) g_devices.taps[DIK_RETURN] = true;
    EXPECT_EQ(update(0), c.first) << c.what;
    // The tap is over: nothing more until the next press.
    g_devices.keys[DIK_RETURN] = 0;
    clock.advance(400);
    EXPECT_EQ(update(0), Presses{}) << c.what;
  }
}

// A key let go and pressed again between two reads (a second tap soon after the first, on a
// slow frame) is down at both reads, yet pressed again since the first: a second press. So
// is the second tap when the first opened a new screen, whose reset took the key, still down
// at its first read, as held from before.
TEST_F(PadReaderTest, AKeyPressedAgainBetweenTwoReadsThatSawItDownIsASecondPress) {
  for (const bool newScreen : {false, true}) {
    SetUp();
    EXPECT_EQ(update(0), Presses{});
    g_devices.keys[DIK_ESCAPE] = 0x80;
    g_devices.taps[DIK_ESCAPE] = true;
    EXPECT_EQ(update(0), (Presses{{1, 0}})) << newScreen;
    if (newScreen) {
      ResetPadInput(true);
      EXPECT_EQ(update(0), Presses{}) << "the first tap, still down, acted on the new screen too";
    }
    g_devices.taps[DIK_ESCAPE] = true;  // let go and pressed again before this read
    EXPECT_EQ(update(0), (Presses{{1, 0}})) << "the second tap was lost; new screen " << newScreen;
    EXPECT_EQ(update(0), Presses{}) << newScreen;
    g_devices.keys[DIK_ESCAPE] = 0;
    EXPECT_EQ(update(0), Presses{}) << newScreen;
  }
}

// A held key repeats on the clock, whatever the frames' lengths: at most one action an update,
// the first repeat no sooner than 300 ms after the press, the next ones no sooner than 100 ms
// after the one before, and no burst of repeats owed for a slow frame once frames are quick
// again. With quick frames the repeats come at 300, 400, 500, ... exactly.
TEST_F(PadReaderTest, AHeldKeyRepeatsOnTheClockWhateverTheFramesLengths) {
  struct Case {
    const char* what;
    std::vector<int> frames;  // ms between updates, the key held throughout
    std::vector<int> expected;  // ms from the press of each action; empty: check the rules only
  };
  const Case cases[] = {
      {"quick frames", std::vector<int>(60, 10), {0, 300, 400, 500, 600}},
      {"one slow frame, then quick ones", {700, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10}, {0, 700, 800}},
      {"slow frames", {450, 450, 450}, {0, 450, 900, 1350}},
      {"irregular frames", {5, 290, 3, 3, 120, 61, 7, 333, 1, 1, 1, 97, 2, 250, 40, 40, 40, 900, 16, 16, 16}, {}},
  };
  for (const Case& c : cases) {
    SetUp();
    g_devices.keys[DIK_RETURN] = 0x80;
    std::vector<int> actions;
    int t = 0;
    auto read = [&] {
      const Presses presses = update(0);
      EXPECT_LE(presses.size(), 1u) << c.what << " at " << t;
      if (!presses.empty()) actions.push_back(t);
    };
    read();
    for (int ms : c.frames) {
      clock.advance(static_cast<std::uint32_t>(ms));
      t += ms;
      read();
    }
    if (!c.expected.empty()) {
      EXPECT_EQ(actions, c.expected) << c.what;
      continue;
    }
    ASSERT_FALSE(actions.empty()) << c.what;
    EXPECT_EQ(actions[0], 0) << c.what;
    for (std::size_t i = 1; i < actions.size(); ++i)
      EXPECT_GE(actions[i] - actions[i - 1], i == 1 ? 300 : 100) << c.what << ", action " << i;
    // No more actions than the hold's length allows.
    EXPECT_LE(static_cast<int>(actions.size()), 1 + (t >= 300 ? 1 + (t - 300) / 100 : 0)) << c.what;
  }
}

TEST_F(PadReaderTest, OnePadReadsOnlyThatPadWithTheKeyboardAsThatPad) {
  g_devices.pads[0].rgbButtons[5] = 0x80;
  g_devices.pads[2].rgbButtons[4] = 0x80;
  g_devices.keys[DIK_UP] = 0x80;
  EXPECT_EQ(update(2), (Presses{{4, 2}, {10, 2}}));
  resetPadReader();
  setPadReaderDevices({scriptedKeyboard, scriptedPad, scriptedDiscard});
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
// nothing more follows either; presses read together come in the order they were made; after a new screen's reset only a key held from before it is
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
  // Taps of different keys between two reads (a late pass): one press each, in the order
  // they were made, whatever the buttons' numbers.
  const struct {
    std::vector<std::uint8_t> taps;
    Presses expected;
  } late[] = {
      {{DIK_UP, DIK_RETURN}, {{10, 0}, {0, 0}}},
      {{DIK_RETURN, DIK_UP}, {{0, 0}, {10, 0}}},
      {{DIK_UP, DIK_ESCAPE}, {{10, 0}, {1, 0}}},
      {{DIK_DOWN, DIK_RIGHT, DIK_DOWN, DIK_RETURN}, {{11, 0}, {13, 0}, {0, 0}}},
  };
  for (const auto& c : late) {
    for (std::uint8_t key : c.taps) keys.tapKey(key);
    EXPECT_EQ(presses(), c.expected) << "first tap " << int(c.taps[0]);
    EXPECT_EQ(presses(), Presses{});  // let go: the next taps press again
  }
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
  // The program changes the screen: a tap made before that, not read yet, was made on the
  // screen before and is dropped; one made after it is the new screen's, short as it is.
  keys.tapKey(DIK_ESCAPE);
  ResetPadInput();
  EXPECT_EQ(presses(), Presses{});
  ResetPadInput();
  keys.tapKey(DIK_DOWN);
  EXPECT_EQ(presses(), (Presses{{11, 0}}));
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
