// The options screens of the sample world's main script on the headless device: the key
// chooser driven by a scripted keyboard, mouse and pad, the Control2 layout of each style,
// and the video options on fake device mode lists for each graphics class.
#include "../FrontEnd/SampleScriptFixture.h"

#include "../Audio/RecordingBackEnd.h"
#include "FEGameLink/FEGameLink.h"
#include "FEGameLink/KeyAssignments.h"
#include "FEGameLink/KeyChooserDevices.h"
#include "FEGameLink/PadReader.h"
#include "FEGameLink/VideoModes.h"
#include "FrontEnd/FEButton.h"
#include "R3Adudez/LightManager.h"
#include "R3Adudez/ModelClass.h"
#include "R3Adudez/ModelManager.h"
#include "R3Adudez/SceneCore.h"
#include "global/ProjectData.h"
#include "utility/LList.h"

#include <cstring>
#include <filesystem>
#include <vector>

namespace options_screens_test {

using namespace fe_test;

namespace {

// The scripted devices.
std::uint8_t g_keys[256];
// Plain globals, because the fake readers below are free functions that the link calls without any
// context. A test writes them and the next chooser update sees the change.
DIMOUSESTATE2 g_mouse;
JoystickState g_pad;
// When false, reading the pad fails as it does with none connected.
bool g_padPresent = true;

// A zeroed state is not a released one for the hats: 0 is the direction straight up, so each hat
// needs the centred value 0xFFFFFFFF. Keys, buttons and axes are at rest at 0.
void releaseAll() {
  std::memset(g_keys, 0, sizeof g_keys);
  g_mouse = DIMOUSESTATE2{};
  g_pad = JoystickState{};
  for (DWORD& hat : g_pad.rgdwPOV) hat = 0xFFFFFFFFu;
}

bool fakeKeyboard(std::uint8_t keys[256]) {
  std::memcpy(keys, g_keys, 256);
  return true;
}
bool fakeMouse(DIMOUSESTATE2* state) {
  *state = g_mouse;
  return true;
}
bool fakePad(int index, JoystickState* state) {
  // A single pad exists, at index 0. For other indices the read fails and leaves the caller's
  // state untouched.
  if (index != 0 || !g_padPresent) return false;
  *state = g_pad;
  return true;
}

// A fake device: modes by size, formats 0 (16-bit) and 1 (32-bit), and a mode change that
// records what it was asked and answers with the multisample type the test sets.
struct FakeModes {
  // A mode's number is its index in this list. The sizes rise, so leaving out the ones above 1600
  // x 1200 shortens the list at its end and the remaining numbers stay valid.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> sizes{{640, 480}, {800, 600}, {1024, 768}, {1600, 1200},
                                                             {1920, 1200}};
  std::int32_t answer = -1;  // -1: the type last set by resetDeviceOptions
  std::int32_t requested = 0;
  // Mode changes and option resets in the order they were made, as text, so a test can compare the
  // whole sequence at once.
  std::vector<std::string> calls;
};
FakeModes g_modes;

VideoModeAccess fakeModeAccess() {
  // The functions are matched to the structure's members by position, so their order here must
  // stay that of the structure.
  return VideoModeAccess{
      [](bool limit) {
        std::int32_t n = 0;
        // With the limit the five sizes count as 4, since 1920 x 1200 exceeds it; without it they
        // count as 5.
        for (const auto& s : g_modes.sizes) n += !limit || (s.first <= 1600 && s.second <= 1200);
        return n;
      },
      [](std::int32_t mode, std::uint32_t* w, std::uint32_t* h) {
        // The checked access throws for a mode outside the list, so a wrong index fails the test
        // at once.
        const auto& s = g_modes.sizes.at(static_cast<std::size_t>(mode));
        *w = s.first;
        *h = s.second;
      },
      [](std::uint32_t w, std::uint32_t h) {
        for (std::size_t i = 0; i < g_modes.sizes.size(); ++i)
          if (g_modes.sizes[i] == std::make_pair(w, h)) return static_cast<std::int32_t>(i);
        // A size that is not in the list gives -1, which is how a screen without the player's size
        // is played out further down.
        return -1;
      },
      [](std::int32_t, std::uint32_t depth) { return depth == 32 ? 1 : 0; },
      [](std::int32_t, std::int32_t) { return 0; },
      [](std::int32_t mode, std::int32_t format, std::int32_t step) {
        g_modes.calls.push_back("change " + std::to_string(mode) + " " + std::to_string(format) + " " +
                                std::to_string(step));
        // A forced answer plays a device that grants another multisample type than asked for.
        // Without one the type of the last reset comes back, so the link has to reset before it
        // changes the mode for a new type to take hold.
        return g_modes.answer >= 0 ? g_modes.answer : g_modes.requested;
      },
      [](std::int32_t type) {
        g_modes.requested = type;
        g_modes.calls.push_back("reset " + std::to_string(type));
      },
  };
}

// Runs the real link and main script on the fake devices above. Messages go straight to the link's
// options handler, so their effects can be checked without running frames.
class OptionsScreensTest : public SampleScriptTest {
 protected:
  void SetUp() override {
    setUpSampleScripts("data/frontend/main_frontend/DE5frontend.fe", {"data/frontend", "classdef"});
    // A skip or fatal failure inside the helper returns from the helper alone; without this test
    // the set-up would go on with no sample data.
    if (IsSkipped() || HasFatalFailure()) return;
    const std::filesystem::path game = QUARNEL_GAME_FOLDER;
    // The link loads and writes its files below the test's own folder, so the key and settings
    // files it starts from are copied there and the game's folder stays unchanged.
    for (const char* file : {"data/DefaultKeyAssignments.txt", "data/gameconfig.txt"})
      std::filesystem::copy_file(game / file, std::filesystem::path(dir.path()) / file);
    releaseAll();
    g_padPresent = true;
    g_modes = FakeModes{};
    // The fakes go in before the link is first asked for, so that nothing it does while loading
    // can reach a real device.
    setKeyChooserDevices({fakeKeyboard, fakeMouse, fakePad});
    setVideoModes(fakeModeAccess());
    setLinkOutputs({[] { return false; }, [](std::int32_t) {}});
    resetPadReader();
    link = &feLink();
    link->LoadSettingsFiles(0);
    link->LoadKeyAssignments();
    link->VideoQuality = 1;  // as start-up's first-run rule leaves it
    // Multisample type 0 alone is supported at the start; tests that need more types set the flags
    // before they set the screens up.
    for (bool& s : link->MultisampleSupported) s = false;
    link->MultisampleSupported[0] = true;
    ASSERT_TRUE(fe.Load("data\\frontend\\main_frontend\\DE5frontend.fe", nullptr)) << reports();
    link->SetMultisampleNames(&fe);
  }
  void TearDown() override {
    // The set-up may have returned before the front end was loaded. The front end goes first, and
    // then each global replacement is undone, so that the next test starts from the defaults.
    if (fe.IsInitialised()) fe.Unload();
    resetKeyChooserDevices();
    resetVideoModes();
    resetLinkOutputs();
    resetPadReader();
    resetFELink();
    SampleScriptTest::TearDown();
  }

  frontendelement* element(const char* screen, const char* name) {
    std::int32_t s = -1, e = -1;
    EXPECT_TRUE(fe.FindScreen(screen, &s)) << screen;
    EXPECT_TRUE(fe.GetScreen(s)->FindElement(name, &e)) << name;
    return fe.GetScreen(s)->GetElement(e);
  }
  // Rows count from 0, the element names from 1: column 0, row 2 is "SuitKey03", and column 1, row
  // 10 is "JetKey11".
  std::string keyText(std::int32_t column, std::int32_t row) {
    char name[16];
    std::snprintf(name, sizeof name, column == 0 ? "SuitKey%02d" : "JetKey%02d", row + 1);
    return element("Control2", name)->AsText()->Atom.Text[0].c_str();
  }
  // The message a button of Control2 posts when pressed.
  void press(const char* screen, const char* name, std::int32_t code = FE_PRESS) {
    // The handler is called directly, with no queue between, so the effect is there on return. The
    // video options are stepped the same way, with FE_LEFT or FE_RIGHT as the code.
    FEGameMessage m;
    m.Code = code;
    fe.FindScreen(screen, &m.ScreenID);
    fe.GetScreen(m.ScreenID)->FindElement(name, &m.ElementID);
    link->OnOptionsMessage(&fe, m);
  }
  // Plays a choice element that has changed. The message's new state and the element's own state
  // are made to agree, as a handler may use either.
  void state(const char* screen, const char* name, std::int32_t newState) {
    FEGameMessage m;
    m.Code = FE_CHANGE;
    m.NewState = newState;
    fe.FindScreen(screen, &m.ScreenID);
    fe.GetScreen(m.ScreenID)->FindElement(name, &m.ElementID);
    fe.GetScreen(m.ScreenID)->GetElement(m.ElementID)->SetState(newState);  // as the element posts it
    link->OnOptionsMessage(&fe, m);
  }
  // The style as the Control screen's choice sets it (a commit reads the element back).
  void applyStyle(std::int32_t style) {
    element("Control", "ControlStyleChoice")->SetState(style);
    link->ApplyControlStyle(style, &fe);
  }
  // Called by each test that needs a style, after the fixture's own SetUp. The screens are set up
  // first, as the style is then laid out on their elements.
  void setUp(std::int32_t style) {
    link->SetupOptionsScreens(&fe);
    applyStyle(style);
  }
  // Runs the chooser until it waits for a press (state 2).
  void startChoosing(const char* button) {
    // Pressing the row's button enters state 1, in which the chooser waits for that press to be
    // let go. One update with no button held moves it to state 2, so the button that opened the
    // choice is not taken as the answer.
    press("Control2", button);
    ASSERT_EQ(link->ChooseKeyState, 1);
    link->ChooseKeyUpdate(&fe);
    ASSERT_EQ(link->ChooseKeyState, 2);
  }
  // Ends a choice that stands in state 3, where it waits for the controls to be let go; the
  // released devices bring it back to 0.
  void finish() {
    releaseAll();
    link->ChooseKeyUpdate(&fe);
    EXPECT_EQ(link->ChooseKeyState, 0);
  }

  // Points at the link's one shared object, which resetFELink ends; the fixture does not own it.
  CFEGameLink* link = nullptr;
  CFrontEnd fe;
  CAudioManager audio;
};

TEST_F(OptionsScreensTest, TheScreensAreFoundAndTheKeysShown) {
  // Reports from loading are dropped, so the count of 0 covers the set-up of the screens and the
  // style alone.
  capture.clear();
  setUp(0);
  EXPECT_EQ(capture.count(), 0u) << reports();
  EXPECT_EQ(keyText(0, 2), "W");
  EXPECT_EQ(keyText(1, 10), "Left Mouse");
  EXPECT_EQ(keyText(0, 17), "---");
}

TEST_F(OptionsScreensTest, AKeyReplacesItsDuplicateAndFillsALinkedRow) {
  setUp(0);
  // With the file gone, finding it later proves that the chooser wrote it. Removing a file that is
  // not there is no error.
  std::filesystem::remove(std::filesystem::path(dir.path()) / "data/KeyAssignments.txt");
  // Row 05 (transform) is linked; W is the suit column's forward key in row 03.
  startChoosing("Jet05Button");
  EXPECT_EQ(keyText(1, 4), "Press a control...");
  // The array is indexed by key code, and the high bit marks a key as down, as DirectInput gives
  // it.
  g_keys[0x11] = 0x80;
  link->ChooseKeyUpdate(&fe);
  EXPECT_EQ(link->ChooseKeyState, 3);
  // The table is indexed by style, column and row, with the suit as column 0 and the jet as column
  // 1. Row 4 is linked, so one press fills both columns, and the same key is taken out of the
  // style's other rows in both.
  EXPECT_EQ(link->KeyTable[0][1][4], 0x11u);
  EXPECT_EQ(link->KeyTable[0][0][4], 0x11u);
  EXPECT_EQ(link->KeyTable[0][0][2], KEYCODE_NONE);  // the suit column's old W
  EXPECT_EQ(link->KeyTable[0][1][2], KEYCODE_NONE);  // and the jet column's (boost)
  EXPECT_EQ(keyText(0, 2), "---");
  EXPECT_EQ(keyText(0, 4), "W");
  EXPECT_EQ(keyText(1, 4), "W");
  // The assignments are written as soon as the key is accepted, while it is still held.
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(dir.path()) / "data/KeyAssignments.txt"));
  // Held: the chooser waits for the release before it lets the menu go on.
  link->ChooseKeyUpdate(&fe);
  EXPECT_EQ(link->ChooseKeyState, 3);
  finish();
}

TEST_F(OptionsScreensTest, EscapeCancelsWithoutARewrite) {
  setUp(0);
  const auto file = std::filesystem::path(dir.path()) / "data/KeyAssignments.txt";
  std::filesystem::remove(file);
  startChoosing("Suit03Button");
  // Cancelling also ends in state 3, since Escape itself must be let go before the menu goes on.
  // The row's text has to change back from the prompt to the old key.
  g_keys[KEYCODE_ESCAPE] = 0x80;
  link->ChooseKeyUpdate(&fe);
  EXPECT_EQ(link->ChooseKeyState, 3);
  EXPECT_EQ(link->KeyTable[0][0][2], 0x11u);
  EXPECT_EQ(keyText(0, 2), "W");
  EXPECT_FALSE(std::filesystem::exists(file));
  finish();
}

TEST_F(OptionsScreensTest, UnassignableAndForeignControlsAreIgnored) {
  struct Case {
    std::int32_t style;
    const char* button;
    void (*press)();
  };
  // Each case presses a control that the chooser must not accept: it has no name, or it belongs to
  // a device the style does not use.
  const Case cases[] = {
      {0, "Suit01Button", [] { g_keys[0x54] = 0x80; }},          // a key without a name
      {0, "Suit01Button", [] { g_pad.rgbButtons[3] = 0x80; }},  // a pad in the keyboard style
      {1, "Suit01Button", [] { g_keys[0x1E] = 0x80; }},          // a key in a pad style
      {2, "Suit01Button", [] { g_mouse.rgbButtons[0] = 0x80; }}, // a mouse button in a pad style
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.style) + " " + c.button);
    setUp(c.style);
    const std::uint32_t before = link->KeyTable[c.style][0][0];
    startChoosing(c.button);
    c.press();
    link->ChooseKeyUpdate(&fe);
    // An ignored control leaves the chooser waiting in state 2 and the table as it was; it does
    // not cancel the choice.
    EXPECT_EQ(link->ChooseKeyState, 2);
    EXPECT_EQ(link->KeyTable[c.style][0][0], before);
    // Escape leaves every style.
    releaseAll();
    // The ignored control is released first, so Escape is the sole input. It is read from the
    // keyboard even in the pad styles, which accept no other key.
    g_keys[KEYCODE_ESCAPE] = 0x80;
    link->ChooseKeyUpdate(&fe);
    EXPECT_EQ(link->ChooseKeyState, 3);
    finish();
  }
}

TEST_F(OptionsScreensTest, AStickHeldAtTheStartCountsOnlyAfterItCentres) {
  setUp(1);
  g_pad.lX = -400;  // held while the choice starts
  press("Control2", "Suit05Button");
  link->ChooseKeyUpdate(&fe);  // buttons are up: waiting for a press
  ASSERT_EQ(link->ChooseKeyState, 2);
  link->ChooseKeyUpdate(&fe);
  EXPECT_EQ(link->ChooseKeyState, 2) << "a latched axis counts as centred";
  // 50 lies inside the centre range, so this update yields no code but lifts the latch; the same
  // push to -400 that was ignored before then counts as code 271.
  g_pad.lX = 50;
  link->ChooseKeyUpdate(&fe);
  EXPECT_EQ(link->ChooseKeyState, 2);
  g_pad.lX = -400;
  link->ChooseKeyUpdate(&fe);
  EXPECT_EQ(link->ChooseKeyState, 3);
  EXPECT_EQ(link->KeyTable[1][0][4], 271u);
  finish();
}

TEST_F(OptionsScreensTest, PressedCodesOfEveryDevice) {
  struct Case {
    void (*press)();
    bool keyboard, mouse, pad;
    std::int32_t code;
  };
  // Of two keys held, the lower code wins: 0x20 over 0x30. Escape comes back even when only the
  // pad is asked. Codes do not simply follow the button numbers: pad button 14 gives 270 but
  // button 15 gives 279, so the last buttons are checked on their own. A hat at 36000 still counts
  // as a direction, while 5000 gives none.
  const Case cases[] = {
      {[] { g_keys[0x30] = 0x80; g_keys[0x20] = 0x80; }, true, false, false, 0x20},
      {[] { g_keys[1] = 0x80; }, false, false, true, 1},
      {[] { g_mouse.rgbButtons[2] = 0x80; }, true, true, false, 280},
      {[] { g_mouse.rgbButtons[6] = 0x80; }, false, true, false, 317},
      {[] { g_mouse.lZ = -120; }, false, true, false, 313},
      {[] { g_mouse.lZ = 120; }, false, true, false, 312},
      {[] { g_pad.lY = 300; }, false, false, true, 274},
      {[] { g_pad.lRz = -300; }, false, false, true, 288},
      {[] { g_pad.rglSlider[0] = -300; }, false, false, true, 293},
      {[] { g_pad.rglSlider[1] = 300; }, false, false, true, 292},
      {[] { g_pad.rgbButtons[15] = 0x80; }, false, false, true, 279},
      {[] { g_pad.rgbButtons[14] = 0x80; }, false, false, true, 270},
      {[] { g_pad.rgdwPOV[0] = 9000; }, false, false, true, 296},
      {[] { g_pad.rgdwPOV[2] = 36000; }, false, false, true, 305},
      {[] { g_pad.rgdwPOV[3] = 27000; }, false, false, true, 307},
      {[] { g_pad.rgdwPOV[1] = 0x0001FFFF; }, false, false, true, -1},  // centred by its low 16 bits
      {[] { g_pad.rgdwPOV[1] = 5000; }, false, false, true, -1},        // between directions
      {[] { g_pad.lX = 100; }, false, false, true, -1},                 // within the centre
  };
  for (std::size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    SCOPED_TRACE(i);
    releaseAll();
    // A latch left by an earlier case would make the next push of that axis count as centred.
    std::memset(AxisLatch, 0, sizeof AxisLatch);
    cases[i].press();
    EXPECT_EQ(link->GetPressedCode(cases[i].keyboard, cases[i].mouse, cases[i].pad), cases[i].code);
  }
  releaseAll();
  // A missing pad gives no code and counts as released; otherwise the chooser would wait without
  // end for a pad that is not there.
  g_padPresent = false;
  EXPECT_EQ(link->GetPressedCode(true, true, true), -1);
  EXPECT_TRUE(link->AllInputsReleased());
}

TEST_F(OptionsScreensTest, EachStyleLaysOutControl2) {
  setUp(0);
  // Rows a style does not use have their button disabled, so it cannot be reached, and their key
  // text made invisible; the two are checked apart.
  auto disabled = [this](const char* name) { return element("Control2", name)->AsButton()->Disabled; };
  auto hidden = [this](const char* name) { return element("Control2", name)->Invisible; };
  struct Case {
    std::int32_t style;
    bool invertButton, suit14, suit16, jet01, jet13, jet16, jet18;
  };
  // Some flags stand for more than the row they name: suit14 is also checked on SuitKey15, jet01
  // on JetKey02, and jet16 on Jet17Button.
  const Case cases[] = {{0, false, true, true, false, true, true, true},
                        {1, true, false, true, false, false, true, true},
                        {2, true, false, false, true, false, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    applyStyle(c.style);
    EXPECT_EQ(link->Player0ControlStyleIdx, c.style);
    EXPECT_EQ(disabled("InvertVerticalAimButton"), c.invertButton);
    EXPECT_EQ(hidden("InvertVerticalAimText"), c.style != 0);
    EXPECT_EQ(disabled("Suit14Button"), c.suit14);
    EXPECT_EQ(hidden("SuitKey15"), c.suit14);
    EXPECT_EQ(disabled("Suit16Button"), c.suit16);
    EXPECT_EQ(disabled("Jet01Button"), c.jet01);
    EXPECT_EQ(hidden("JetKey02"), c.jet01);
    EXPECT_EQ(disabled("Jet13Button"), c.jet13);
    EXPECT_EQ(disabled("Jet17Button"), c.jet16);
    EXPECT_EQ(disabled("Jet18Button"), c.jet18);
    // The description holds three states for each style, so styles 0, 1 and 2 start at 0, 3 and 6.
    EXPECT_EQ(element("Control2", "Desc07")->GetState(), c.style * 3);
  }
  // Navigation: suit 13 leads to jet 14 in style 0 and to jet 13 otherwise.
  auto target = [this](const char* name, std::int32_t event) {
    // Gives the element index that the event's first command leads to, or -1 when the event has no
    // command.
    const FECommandList& list = element("Control2", name)->AsButton()->List(event);
    return list.NumCommands ? list.Command[0].ID : -1;
  };
  applyStyle(0);
  // Targets skip the rows the style disables. Style 0 has no jet 13, so suit 13 leads to 14
  // instead; in style 2 the first suit row passes the unused jet rows 1 and 2 and reaches 3, and
  // suit 18 falls back to jet 17.
  EXPECT_EQ(target("Suit13Button", FE_LEFT), element("Control2", "Jet14Button")->GetIndex());
  EXPECT_EQ(target("Jet15Button", FE_RIGHT), element("Control2", "Suit13Button")->GetIndex());
  applyStyle(2);
  EXPECT_EQ(target("Suit13Button", FE_RIGHT), element("Control2", "Jet13Button")->GetIndex());
  EXPECT_EQ(target("Suit01Button", FE_LEFT), element("Control2", "Jet03Button")->GetIndex());
  EXPECT_EQ(target("Suit18Button", FE_LEFT), element("Control2", "Jet17Button")->GetIndex());
}

TEST_F(OptionsScreensTest, RestoringTheDefaultsRewritesTheStyle) {
  setUp(0);
  link->KeyTable[0][0][0] = 0x30;
  // A changed key in another style must survive, as the defaults are restored for the style in use
  // alone.
  link->KeyTable[1][0][0] = 0x31;
  press("Control2", "YesButton");
  EXPECT_EQ(link->KeyTable[0][0][0], link->DefaultKeyTable[0][0][0]);
  EXPECT_EQ(link->KeyTable[1][0][0], 0x31u);
  EXPECT_EQ(keyText(0, 0), "A");
}

TEST_F(OptionsScreensTest, PadStylesHideTheSensitivity) {
  setUp(0);
  // Style 0 comes last, so the sensitivity must also come back after the pad styles have hidden
  // it.
  for (std::int32_t style : {1, 2, 0}) {
    SCOPED_TRACE(style);
    state("Control", "ControlStyleChoice", style);
    EXPECT_EQ(element("Control", "SensitivityButton")->AsButton()->Disabled, style != 0);
    EXPECT_EQ(element("Control", "SensitivityValue")->Invisible, style != 0);
    EXPECT_EQ(link->Player0ControlStyleIdx, style);
  }
  // The in-game style is kept apart from the menu's style: this message sets the first player's
  // entry and takes the value as it is.
  state("Control", "ControlStyleGame", 4);
  EXPECT_EQ(link->PlayerControlStyle[0], 4);
}

TEST_F(OptionsScreensTest, FirstRunDefaultsOfEachClass) {
  struct Case {
    std::int32_t graphicsClass;
    std::vector<std::int32_t> supported;
    std::int32_t mode, multisample;
    const char* resolution;
  };
  // Classes 0 to 2 get no multisampling even where it is supported. Class 3 takes type 2, and
  // class 4 the highest supported type up to 4: 4 although 8 is there, 3 when 4 is missing, 0 when
  // there is nothing else.
  const Case cases[] = {
      {0, {0}, 0, 0, "640 X 480"},          {1, {0, 2}, 0, 0, "640 X 480"},
      {2, {0, 2, 4}, 1, 0, "800 X 600"},    {3, {0, 2}, 1, 2, "800 X 600"},
      {4, {0, 2, 4, 8}, 2, 4, "1024 X 768"}, {4, {0, 2, 3}, 2, 3, "1024 X 768"},
      {4, {0}, 2, 0, "1024 X 768"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.graphicsClass);
    link->GraphicsClass = c.graphicsClass;
    for (bool& s : link->MultisampleSupported) s = false;
    for (std::int32_t t : c.supported) link->MultisampleSupported[t] = true;
    // A resolution of -1 means that none has been chosen, which is what makes the set-up pick
    // defaults for the class.
    link->ResolutionIdx = -1;
    link->SetupOptionsScreens(&fe);
    EXPECT_TRUE(link->FirstRunVideoDefaults);
    EXPECT_EQ(link->ResolutionIdx, c.mode);
    EXPECT_EQ(link->BitDepthIdx, 1);  // the 32-bit format
    EXPECT_EQ(link->AntialiasingIdx, c.multisample);
    EXPECT_STREQ(element("Video", "ResolutionChoice")->AsText()->Atom.Text[0].c_str(), c.resolution);
    EXPECT_EQ(getProjData()->ScreenX, static_cast<std::int32_t>(g_modes.sizes[c.mode].first));
    // Starts at -2, a value no mode can have, so a missing entry cannot pass for a stored one. The
    // choice must also be in the link's settings block, not just in its fields.
    std::int32_t stored = -2;
    CBlock* video = nullptr;
    ASSERT_TRUE(link->FELinkBlock->findSubBlock("video", &video));
    ASSERT_TRUE(video->parseInt("ResolutionIdx", &stored));
    EXPECT_EQ(stored, c.mode);
  }
  // The defaults have filled in a resolution, so a second set-up is no longer a first run.
  link->SetupOptionsScreens(&fe);
  EXPECT_FALSE(link->FirstRunVideoDefaults);
}

TEST_F(OptionsScreensTest, ResolutionStepsWrapOverTheClassesList) {
  for (std::int32_t cls : {0, 4}) {
    SCOPED_TRACE(cls);
    link->GraphicsClass = cls;
    const std::int32_t last = cls <= 1 ? 3 : 4;  // 1920 x 1200 is beyond the limit of classes 0 and 1
    link->ResolutionIdx = 0;
    link->SetupOptionsScreens(&fe);
    // Drops the calls made by the set-up, so that the comparison below proves a step makes exactly
    // one mode change and no reset.
    g_modes.calls.clear();
    // Left from mode 0 wraps to the end of the class's list: mode 3 for class 0, mode 4 for class
    // 4. Right from there wraps back to 0.
    press("Video", "ResolutionButton", FE_LEFT);
    EXPECT_EQ(link->ResolutionIdx, last);
    EXPECT_EQ(g_modes.calls, std::vector<std::string>{"change " + std::to_string(last) + " " +
                                                      std::to_string(link->BitDepthIdx) + " -1"});
    EXPECT_EQ(getProjData()->ScreenX, static_cast<std::int32_t>(g_modes.sizes[last].first));
    press("Video", "ResolutionButton", FE_RIGHT);
    EXPECT_EQ(link->ResolutionIdx, 0);
    EXPECT_STREQ(element("Video", "ResolutionChoice")->AsText()->Atom.Text[0].c_str(), "640 X 480");
  }
}

TEST_F(OptionsScreensTest, MultisampleStepsSkipUnsupportedTypesAndWrap) {
  // A resolution already chosen keeps the first-run defaults away, so the steps start from type 0.
  link->ResolutionIdx = 0;
  for (bool& s : link->MultisampleSupported) s = false;
  for (std::int32_t t : {0, 2, 4, 16}) link->MultisampleSupported[t] = true;
  link->SetupOptionsScreens(&fe);
  std::vector<std::int32_t> up, down;
  for (int i = 0; i < 5; ++i) {
    press("Video", "AntialiasingButton", FE_RIGHT);
    up.push_back(link->AntialiasingIdx);
  }
  for (int i = 0; i < 5; ++i) {
    press("Video", "AntialiasingButton", FE_LEFT);
    down.push_back(link->AntialiasingIdx);
  }
  // Five steps up from 0 pass 2, 4 and 16, wrap to 0 and end at 2. The steps down start from that
  // 2, reach 0 and wrap to 16.
  EXPECT_EQ(up, (std::vector<std::int32_t>{2, 4, 16, 0, 2}));
  EXPECT_EQ(down, (std::vector<std::int32_t>{0, 16, 4, 2, 0}));
  EXPECT_STREQ(element("Video", "AntialiasingChoice")->AsText()->Atom.Text[0].c_str(), "None");

  // The device's answer wins.
  g_modes.answer = 0;
  press("Video", "AntialiasingButton", FE_RIGHT);
  EXPECT_EQ(link->AntialiasingIdx, 0);

  // Only type 0: every step lands there, even with the flag of type 0 cleared.
  g_modes.answer = -1;
  // With no flag set at all, the search for the next type must still come to an end.
  for (bool& s : link->MultisampleSupported) s = false;
  for (std::int32_t code : {FE_LEFT, FE_RIGHT}) {
    press("Video", "AntialiasingButton", code);
    EXPECT_EQ(link->AntialiasingIdx, 0);
  }
}

// The player chooses 1024 x 768 on a large screen; a later start on a small one opens a smaller
// window for that start, and the options screen still shows the player's size, which the
// settings keep until the player chooses another.
TEST_F(OptionsScreensTest, TheVideoOptionsShowThePlayersSizeAfterASmallerStart) {
  struct Case {
    const char* screen;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> sizes;  // the small screen's list
    std::int32_t startMode;                                      // the window this start opened
  };
  const Case cases[] = {
      {"without the size", {{640, 480}, {800, 600}}, 0},
      {"with the size, the window stepped down", {{640, 480}, {800, 600}, {1024, 768}}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.screen);
    // Brings back the full list of sizes, which the case before had replaced with a small
    // screen's.
    g_modes = FakeModes{};
    link->GraphicsClass = 4;
    link->ResolutionIdx = 0;
    link->SetupOptionsScreens(&fe);
    // Two steps from mode 0 reach mode 2, 1024 x 768, as a choice made by the player.
    press("Video", "ResolutionButton", FE_RIGHT);
    press("Video", "ResolutionButton", FE_RIGHT);
    ASSERT_STREQ(element("Video", "ResolutionChoice")->AsText()->Atom.Text[0].c_str(), "1024 X 768");

    g_modes.sizes = c.sizes;
    // Reading the settings again stands for the later start; the player's size has to come from
    // the file that the steps above wrote.
    link->LoadSettingsFiles(0);
    link->ResolutionIdx = c.startMode;  // as a start that stepped its window down leaves it
    link->SetupOptionsScreens(&fe);
    EXPECT_STREQ(element("Video", "ResolutionChoice")->AsText()->Atom.Text[0].c_str(), "1024 X 768");
    // Saving during the smaller start must keep 1024 x 768 in the file and not put the window's
    // size there.
    ASSERT_TRUE(link->SaveSettings());
    link->LoadSettingsFiles(0);
    std::uint32_t width = 0, height = 0;
    EXPECT_TRUE(link->ChosenResolution(&width, &height));
    EXPECT_EQ(std::make_pair(width, height), std::make_pair(1024u, 768u));

    // A choice on the small screen is the player's new size.
    link->SetupOptionsScreens(&fe);
    // In the second case the step goes from the player's mode 2 down to 1; a step from the
    // window's mode 1 would show 640 X 480. In the first case the small list holds two sizes, and
    // the step ends on its last.
    press("Video", "ResolutionButton", FE_LEFT);
    EXPECT_STREQ(element("Video", "ResolutionChoice")->AsText()->Atom.Text[0].c_str(), "800 X 600");
    // There is no explicit save before this read, so the step itself must have written the new
    // size.
    link->LoadSettingsFiles(0);
    EXPECT_TRUE(link->ChosenResolution(&width, &height));
    EXPECT_EQ(std::make_pair(width, height), std::make_pair(800u, 600u));
  }
}

TEST_F(OptionsScreensTest, TheQualityToggles) {
  link->ResolutionIdx = 0;
  link->VideoQuality = 0;
  link->SetupOptionsScreens(&fe);
  // There are two qualities, so either direction switches to the other one: from 0 the three
  // presses give 1, 0 and 1.
  for (std::int32_t code : {FE_LEFT, FE_RIGHT, FE_RIGHT}) {
    const std::int32_t before = link->VideoQuality;
    press("Video", "VideoQualityButton", code);
    EXPECT_EQ(link->VideoQuality, 1 - before);
    EXPECT_EQ(element("Video", "VideoQualityChoice")->GetState(), link->VideoQuality);
  }
}

TEST(GraphicsClass, ByTheDevicesCapabilities) {
  struct Case {
    bool tnl, shaders;
    std::uint32_t version;
    std::int32_t cls;
  };
  // The version matters only when both capabilities are there: without the first the class is 0,
  // without shaders it is 1. Versions below 0x102 then give class 2, 0x102 and 0x103 class 3, and
  // 0x104 upwards class 4, checked on both sides of each border.
  const Case cases[] = {{false, true, 0x104, 0}, {true, false, 0x104, 1}, {true, true, 0x100, 2},
                        {true, true, 0x101, 2},  {true, true, 0x102, 3},  {true, true, 0x103, 3},
                        {true, true, 0x104, 4},  {true, true, 0x200, 4}};
  for (const Case& c : cases) EXPECT_EQ(graphicsClassOf(c.tnl, c.shaders, c.version), c.cls) << c.version;
}

}  // namespace

}  // namespace options_screens_test
