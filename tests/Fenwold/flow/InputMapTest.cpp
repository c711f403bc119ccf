// The input map over virtual pads of the headless input back end: presses, holds and double
// taps, hats, sticks and buttons in one timed table; the dead zone against numpy; the
// keyboard-and-mouse sampler and the mouse cursor's bounds.
#include "Fenwold/flow/InputMap.h"
#include "support/AssertCapture.h"
#include "support/ScratchDir.h"
#include "utility/InputFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <sstream>
#include <string>

namespace input_map_test {

namespace {

using platform::dinput::kAxisRawMax;
using platform::dinput::kAxisRawMin;
using platform::dinput::kHatDown;
using platform::dinput::kHatLeft;
using platform::dinput::kHatRight;
using platform::dinput::kHatUp;

class InputMapTest : public InputTest {
 protected:
  void startPad() {
    input().attachPad("Pad 1", "Test pad", 8, 16, 1);
    JoystickList list;
    ASSERT_TRUE(joystickEnumerate(window(), list));
    bool use[MAX_JOYSTICKS] = {true};
    ASSERT_TRUE(joystickInit(window(), list, use, nullptr));
    ASSERT_TRUE(joystickAcquire(-1));
  }
  TPadRecord poll() {
    TPadRecord pad{};
    EXPECT_TRUE(joystickPoll(0, &pad));
    return pad;
  }
};

TEST_F(InputMapTest, TimedPadStepsGivePressesHoldsDoubleTapsHatsAndSticks) {
  startPad();
  CInputMap map;
  struct Step {
    const char* what;
    std::uint32_t time;
    std::function<void()> change;
    std::uint32_t pressed0, held0, doubleTap0, pressed1, held1;
  };
  auto button = [](int b, bool down) { return [=] { input().setPadButton(0, b, down); }; };
  auto hat = [](std::int32_t directions) { return [=] { input().setPadHat(0, 0, directions); }; };
  auto axis = [](int a, std::int32_t raw) { return [=] { input().setPadAxis(0, a, raw); }; };
  const Step steps[] = {
      {"a first press in the level's first 500 ms is no double tap", 0, button(0, true), 0x1, 0, 0, 0, 0},
      {"held across two samples: held, not pressed", 33, [] {}, 0, 0x1, 0, 0, 0},
      {"released", 66, button(0, false), 0, 0, 0, 0, 0},
      {"pressed again 400 ms after the first: a double tap", 400, button(0, true), 0x1, 0, 0x1, 0, 0},
      {"released", 433, button(0, false), 0, 0, 0, 0, 0},
      {"pressed 600 ms after the last press: no double tap", 1000, button(0, true), 0x1, 0, 0, 0, 0},
      {"button 15 has bit 23", 1033, [] { input().setPadButton(0, 0, false), input().setPadButton(0, 15, true); },
       0x800000, 0, 0, 0, 0},
      {"hat up: bank 1 0x400", 1066, [] { input().setPadButton(0, 15, false), input().setPadHat(0, 0, kHatUp); },
       0, 0, 0, 0x400, 0},
      {"hat still up: held", 1100, [] {}, 0, 0, 0, 0, 0x400},
      {"hat right: 0x200", 1133, hat(kHatRight), 0, 0, 0, 0x200, 0},
      {"hat down: 0x800", 1166, hat(kHatDown), 0, 0, 0, 0x800, 0},
      {"a diagonal sets no hat bit", 1200, hat(kHatUp | kHatRight), 0, 0, 0, 0, 0},
      {"left sets no bit either", 1233, hat(kHatLeft), 0, 0, 0, 0, 0},
      {"left stick full right: 0x10000", 1266, [] { input().setPadHat(0, 0, 0), input().setPadAxis(0, 0, kAxisRawMax); },
       0x10000, 0, 0, 0, 0},
      {"left stick full up: held right, pressed up", 1300, axis(1, kAxisRawMin), 0x20000, 0x10000, 0, 0, 0},
      {"right stick full left and down", 1333,
       [] { input().setPadAxis(0, 0, 0), input().setPadAxis(0, 1, 0), input().setPadAxis(0, 3, kAxisRawMin),
            input().setPadAxis(0, 4, kAxisRawMax); },
       0x80000 | 0x400000, 0, 0, 0, 0},
      {"Z axis positive is bank-1 bit 2", 1366,
       [] { input().setPadAxis(0, 3, 0), input().setPadAxis(0, 4, 0), input().setPadAxis(0, 2, kAxisRawMax); },
       0, 0, 0, 0x4, 0},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    s.change();
    const TPadRecord pad = poll();
    map.sample(pad, s.time, false);
    EXPECT_EQ(map.m_pressed0, s.pressed0);
    EXPECT_EQ(map.m_held0, s.held0);
    EXPECT_EQ(map.m_doubleTap0, s.doubleTap0);
    EXPECT_EQ(map.m_pressed1, s.pressed1);
    EXPECT_EQ(map.m_held1, s.held1);
    EXPECT_EQ(map.m_pressed0 & map.m_held0, 0u);
  }
  // A pressed button's strength is its pressure byte scaled: 128 gives 500.
  input().setPadButton(0, 3, true);
  map.sample(poll(), 2000, false);
  EXPECT_TRUE(map.isActionPressed(0x8));
  EXPECT_FLOAT_EQ(map.getActionValue(0x8), 500.0f);
  EXPECT_FLOAT_EQ(map.getActionValue(CInputMap::BANK1 | 0x4), 500.0f);
  // The hats of a pad record that reads centred set nothing; a reset clears this sample's
  // masks but keeps the previous ones, so a still-held button is held, not pressed again.
  map.reset();
  EXPECT_EQ(map.m_pressed0, 0u);
  map.sample(poll(), 2033, false);
  EXPECT_TRUE(map.isActionHeld(0x8));
}

TEST_F(InputMapTest, DeadZoneMatchesTheDocumentedPointsAndNumpy) {
  EXPECT_EQ(CInputMap::deadZone(130.0f, 0.0f), 0.0f);
  EXPECT_EQ(CInputMap::deadZone(-130.0f, 0.0f), 0.0f);
  EXPECT_FLOAT_EQ(CInputMap::deadZone(500.0f, 0.0f), 500.0f);
  EXPECT_NEAR(CInputMap::deadZone(300.0f, 0.0f), 229.72973f, 1e-3f);
  EXPECT_EQ(CInputMap::deadZone(-40.0f, 40.0f), 0.0f);
#ifdef QUARNEL_KINEMATICS_PYTHON
  std::ostringstream got;
  got.precision(9);
  std::string values, centres;
  for (int v = -520; v <= 520; v += 13) {
    for (int c : {-60, 0, 25, 90}) {
      values += std::to_string(v) + ",";
      centres += std::to_string(c) + ",";
      got << CInputMap::deadZone(static_cast<float>(v), static_cast<float>(c)) << '\n';
    }
  }
  testing_support::ScratchDir dir;
  dir.writeFile("dz.py",
                "import numpy as np\n"
                "v = np.array([" + values + "], dtype=np.float64)\n"
                "c = np.array([" + centres + "], dtype=np.float64)\n"
                "# Scaled around the centre so that the far end reaches 500, then 130 cut away and\n"
                "# the rest stretched back to 500.\n"
                "t = np.where(v > -c, 500 / (c + 500) * (v + c), 500 / (500 - c) * (v + c))\n"
                "r = np.where(t > 130, np.minimum((t - 130) * 500 / 370, 500),\n"
                "             np.where(t < -130, np.maximum((t + 130) * 500 / 370, -500), 0.0))\n"
                "for x in r: print('%.9g' % x)\n");
  FILE* pipe = popen((std::string(QUARNEL_KINEMATICS_PYTHON) + " " + dir.path() + "/dz.py").c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::istringstream mine(got.str());
  double want = 0, have = 0;
  int n = 0;
  while (std::fscanf(pipe, "%lf", &want) == 1) {
    ASSERT_TRUE(static_cast<bool>(mine >> have));
    EXPECT_NEAR(have, want, 1e-3) << "value " << n;
    ++n;
  }
  EXPECT_EQ(pclose(pipe), 0);
  EXPECT_EQ(n, 81 * 4);
#endif
}

TEST_F(InputMapTest, KeysBoundToActionsAndMouseInputSampleWithTheirCodes) {
  ASSERT_TRUE(keyboardInit(window(), 16, nullptr));
  ASSERT_TRUE(mouseInit(window(), keyboardDirectInput()));
  ASSERT_TRUE(mouseAcquire());
  CInputMap map;
  std::uint32_t code = 0;
  map.bindKey(&code, 0x39 /* space */, 0x4);
  EXPECT_EQ(code, 0x4u);
  map.bindKey(&code, 0x20000000, 0x8);  // a mouse code stays as it is
  EXPECT_EQ(code, 0x20000000u);
  {
    testing_support::AssertCapture capture;
    map.bindKey(&code, 0x39, CInputMap::BANK1);
    EXPECT_TRUE(capture.sawExpression("BitPos < MAX_BUTTONS_USED"));
  }

  g_mouseInput = TMouseInput{};
  input().moveMouse(100000, -100000);
  input().setMouseButton(0, true);
  input().pressKey(0x39);
  prepareMouseInput(5, 640, 480);
  EXPECT_EQ(g_mouseInput.cursorX, 1.0f);  // in halves of the screen
  EXPECT_EQ(g_mouseInput.cursorY, -1.0f);
  input().moveMouse(100000, 0);
  prepareMouseInput(5, 640, 480);
  EXPECT_EQ(g_mouseInput.cursorX, 1.0f);  // stops at the screen's edge, however far it goes

  map.sample(TPadRecord{}, 100, true);
  EXPECT_EQ(map.m_mouseX, 1.0f);
  EXPECT_TRUE(map.isActionPressed(0x04000000));  // cursor x positive
  EXPECT_TRUE(map.isActionPressed(0x10000000));  // cursor y negative
  EXPECT_TRUE(map.isActionPressed(0x20000000));  // mouse button 0
  EXPECT_TRUE(map.isActionPressed(0x4));          // the bound key
  EXPECT_FLOAT_EQ(map.getActionValue(0x4), 500.0f);
  EXPECT_FLOAT_EQ(map.getActionValue(0x10000000), 500.0f);  // the cursor at the screen's edge: all the way

  // Let go, and read so: the devices' last state outlives them, and holds nothing now.
  input().releaseKey(0x39);
  input().setMouseButton(0, false);
  prepareMouseInput(5, 640, 480);
  EXPECT_FALSE(g_mouseInput.keyDown(0x39));
  EXPECT_EQ(g_mouseInput.buttons[0], 0);
  g_mouseInput = TMouseInput{};
}

// The headless back end, with a tap of one key that comes in while the devices are being
// read: on the given look at the event queue since start() (every device read looks once or
// more), as a key typed during a step does on a real machine.
class TapDuringRead final : public platform::dinput::InputBackend {
 public:
  TapDuringRead(int key, int onLook) : key_(key), onLook_(onLook) {}
  int deviceCount() const override { return headless().deviceCount(); }
  const platform::dinput::BackendDevice* deviceAt(int position) const override { return headless().deviceAt(position); }
  void start() { started_ = true; }
  bool pollEvent(platform::dinput::BackendEvent& event) override {
    if (started_ && ++looks_ == onLook_) headless().tapKey(key_);
    return headless().pollEvent(event);
  }
  bool hasFocus() const override { return headless().hasFocus(); }
  platform::dinput::AcquireVerdict acquire(std::uint32_t device, bool exclusive) override {
    return headless().acquire(device, exclusive);
  }
  void unacquire(std::uint32_t device) override { headless().unacquire(device); }

 private:
  static platform::dinput::HeadlessInput& headless() { return platform::dinput::headlessInput(); }
  int key_, onLook_, looks_ = 0;
  bool started_ = false;
};

// A tap shorter than a step, typed while the step reads the keyboard, reaches the map in
// exactly one step, whenever in the read it comes; the mouse read beside it is not disturbed.
TEST_F(InputMapTest, ATapTypedWhileTheKeyboardIsReadIsSeenInOneStep) {
  constexpr int kSpace = 0x39;
  for (const int look : {1, 2, 3, 4, 60, 120, 300}) {
    SCOPED_TRACE("the tap on look " + std::to_string(look));
    TapDuringRead backend(kSpace, look);
    platform::dinput::setInputBackend(&backend);
    ASSERT_TRUE(keyboardInit(window(), 16, nullptr));
    ASSERT_TRUE(mouseInit(window(), keyboardDirectInput()));
    ASSERT_TRUE(mouseAcquire());
    ASSERT_TRUE(keyboardAcquire());
    CInputMap map;
    std::uint32_t code = 0;
    map.bindKey(&code, kSpace, 0x4);
    g_mouseInput = TMouseInput{};
    backend.start();
    int stepsSeen = 0;
    for (std::uint32_t step = 0; step < 400; ++step) {
      prepareMouseInput(5, 640, 480);
      map.sample(TPadRecord{}, 100 + 20 * step, true);
      if (map.isActionPressed(0x4)) ++stepsSeen;
      EXPECT_EQ(g_mouseInput.cursorX, 0.0f);
    }
    EXPECT_EQ(stepsSeen, 1);
    mouseShutdown();
    keyboardShutdown();
    platform::dinput::setInputBackend(nullptr);
    input().reset();
  }
}

TEST_F(InputMapTest, AiDrivenValuesSetPressedAndHeldInTheirBank) {
  CInputMap map;
  map.setActionValue(-0.5f, CInputMap::BANK1 | 0x10);
  EXPECT_TRUE(map.isActionPressed(CInputMap::BANK1 | 0x10));
  EXPECT_TRUE(map.isActionHeld(CInputMap::BANK1 | 0x10));
  EXPECT_FALSE(map.isActionPressed(0x10));
  EXPECT_EQ(map.getActionValue(CInputMap::BANK1 | 0x10), -0.5f);
  map.setPressedBits(map.getButtonBitTable()[3]);
  EXPECT_TRUE(map.isActionPressed(0x8));
  EXPECT_EQ(map.getButtonBitTable()[40], 0x84000000u);
}

// A map a program wrote for one step, sampled as a pad: the written stick is taken past the
// dead zone (a pad's 200 would give about 95) and presses the stick's actions; a written bit
// is a button at full strength unless a strength was written with it; a bit written on two
// steps running is held on the second, and gone on the step nothing is written.
TEST_F(InputMapTest, AWrittenMapSamplesAsAPadWithoutTheDeadZone) {
  CInputMap written, pad;
  const std::uint32_t* table = written.getButtonBitTable();
  written.setAxisX(500.0f);
  written.setAxisY(-200.0f);
  written.setPressedBits(table[3]);
  written.setActionValue(250.0f, CInputMap::BANK1 | 0x10);
  pad.sampleWritten(written, 1000);
  EXPECT_EQ(pad.m_x, 500.0f);
  EXPECT_EQ(pad.m_y, -200.0f);
  struct Expect {
    std::uint32_t code;
    float value;
  };
  for (const Expect& e : {Expect{table[CInputMap::LSTICK_RIGHT], 500.0f}, Expect{table[CInputMap::LSTICK_UP], 200.0f},
                          Expect{table[3], 500.0f}, Expect{CInputMap::BANK1 | 0x10, 250.0f}}) {
    EXPECT_TRUE(pad.isActionPressed(e.code)) << std::hex << e.code;
    EXPECT_FALSE(pad.isActionHeld(e.code)) << std::hex << e.code;
    EXPECT_EQ(pad.getActionValue(e.code), e.value) << std::hex << e.code;
  }
  EXPECT_FALSE(pad.isActionPressed(table[CInputMap::LSTICK_LEFT]));
  EXPECT_FALSE(pad.isActionPressed(table[CInputMap::LSTICK_DOWN]));

  pad.sampleWritten(written, 1016);
  EXPECT_TRUE(pad.isActionHeld(table[3]));
  EXPECT_FALSE(pad.isActionPressed(table[3]));
  EXPECT_TRUE(pad.isActionHeld(table[CInputMap::LSTICK_UP]));

  written.reset();
  pad.sampleWritten(written, 1032);
  std::uint32_t pressed = 0, held = 0;
  pad.getActionBits(&pressed, &held);
  EXPECT_EQ(pressed | held, 0u);
  EXPECT_EQ(pad.m_x, 0.0f);
  written.setPressedBits(table[3]);
  pad.sampleWritten(written, 1048);
  EXPECT_TRUE(pad.isActionPressed(table[3]));
}

}  // namespace

}  // namespace input_map_test
