// The player machine's controls: the masks of each control style from the front end's key
// table (compared with a Python model of the whole chain), the developer's control file,
// the multiplayer slot of the style and hostile style ids.
#include "support/BrainBody.h"
#include "FEGameLink/FEGameLink.h"
#include "Fenwold/flow/InputMap.h"
#include "Fenwold/vadad/VadadBrain.h"
#include "Fenwold/vadad/VadadControls.h"
#include "global/ProjectData.h"
#include "support/AssertCapture.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <climits>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

namespace vadad_controls_test {

using testing_support::AssertCapture;
using testing_support::ScratchDir;

namespace {

class VadadControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetProjData();
    brain.d_inputMap = &map;
    std::fill(std::begin(map.m_keyTable), std::end(map.m_keyTable), 0u);
  }
  void TearDown() override { resetProjData(); }
  CFEGameLink& link() { return feLink(); }

  ScratchDir dir;
  CInputMap map;
  CBrainBody brainBody;
  CVadadBrain brain{&brainBody};
};

std::string hexList(const std::uint32_t* values, int n) {
  std::string out;
  char item[16];
  for (int i = 0; i < n; ++i) {
    std::snprintf(item, sizeof item, i ? " %x" : "%x", values[i]);
    out += item;
  }
  return out;
}

#ifdef QUARNEL_PYTHON3
TEST_F(VadadControlsTest, EveryStyleMatchesTheModel) {
  std::mt19937 random(90);
  // Key codes of every kind the table can hold, hostile ones included.
  const std::uint32_t pool[] = {0x1E, 0x11, 0x39, 0x02, 285, 286, 280, 314, 312, 256, 263, 279, 271, 274, 288,
                                291, 295, 310, 311, 317, 318, 5000};
  std::ostringstream input;
  struct Case {
    int style, styleId;
    std::uint32_t codes[36];
  };
  std::vector<Case> cases;
  for (int style = 0; style < 3; ++style) {
    for (int styleId : {0, 1, 2, 3, 4, 5, 6, -1}) {
      Case c{style, styleId, {}};
      for (std::uint32_t& code : c.codes) code = pool[random() % (sizeof pool / sizeof pool[0])];
      input << style << " " << styleId;
      for (std::uint32_t code : c.codes) input << " " << code;
      input << "\n";
      cases.push_back(c);
    }
  }
  dir.writeFile("cases.txt", input.str());
  const std::string command = std::string(QUARNEL_PYTHON3) + " " + QUARNEL_CONTROLS_MODEL + " < cases.txt > model.txt";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  std::istringstream model(dir.readFile("model.txt"));

  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.style) + " id " + std::to_string(c.styleId));
    std::fill(std::begin(map.m_keyTable), std::end(map.m_keyTable), 0u);
    brain.d_controls = CVadadControls{};  // as the brain's set-up makes it
    CFEGameLink& l = link();
    for (int i = 0; i < 36; ++i) l.KeyTable[c.style][i / 18][i % 18] = c.codes[i];
    l.Player0ControlStyleIdx = c.style;
    l.PlayerControlStyle[0] = c.styleId;
    l.BuildBindings();
    AssertCapture capture;
    brain.applyControlStyle();
    EXPECT_EQ(capture.sawExpression("joystyleID < 6"), c.styleId < 0 || c.styleId > 5);

    std::string bindings, resolved, style, slots, keys;
    std::getline(model, bindings);
    std::getline(model, resolved);
    std::getline(model, style);
    std::getline(model, slots);
    std::getline(model, keys);
    EXPECT_EQ(hexList(l.Binding, 34), bindings);
    EXPECT_EQ(hexList(getProjData()->resolvedBindings, 34), resolved);
    EXPECT_EQ(std::to_string(brain.d_controlStyle), style);
    EXPECT_EQ(hexList(brain.d_controls.mask, VC_SLOTS), slots);
    std::string changed;
    for (int k = 0; k < 256; ++k) {
      if (!map.m_keyTable[k]) continue;
      char entry[32];
      std::snprintf(entry, sizeof entry, "%s%x=%x", changed.empty() ? "" : " ", k, map.m_keyTable[k]);
      changed += entry;
    }
    EXPECT_EQ(changed, keys);
  }
}
#endif

TEST_F(VadadControlsTest, AKeyboardJumpJoinsTheKeyAndAMouseFireKeepsItsBit) {
  CFEGameLink& l = link();
  l.Binding[5] = 0x39;   // Jump on the space bar
  l.Binding[20] = 285;   // FirePrimary on the left mouse button
  l.Binding[24] = 281;   // TurnLeft with the mouse
  l.PlayerControlStyle[0] = 5;
  l.PlayerInvertAim[0] = 1;
  brain.applyControlStyle();
  EXPECT_EQ(brain.d_controlStyle, VADAD_STYLE_KEYBOARD_MOUSE);
  EXPECT_EQ(brain.d_controls.mask[VC_JUMP], 0x10u);
  EXPECT_EQ(map.m_keyTable[0x39] & 0x10u, 0x10u);
  EXPECT_EQ(brain.d_controls.mask[VC_FIRE_PRIMARY], 1u << (285 - 256));
  EXPECT_EQ(brain.d_controls.mask[VC_TURN_LEFT], 1u << (281 - 256));
  EXPECT_EQ(brain.d_controls.mask[VC_AUTO_AIM_TOGGLE], 0u);  // nothing assigned: no input
  EXPECT_EQ(brain.d_invertAim, 1);
  EXPECT_EQ(brain.d_autoAimEnabled, 0);
  // The direct-walk planner starts last, with the walking and turning masks just made.
  EXPECT_EQ(brain.directWalk.brain, &brain);
  const std::uint32_t* m = brain.d_controls.mask;
  const std::uint32_t walk[6] = {m[VC_MOVE_FORWARD], m[VC_MOVE_BACKWARD],   m[VC_TURN_LEFT],
                                 m[VC_TURN_RIGHT],   m[VC_PLANE_TURN_LEFT], m[VC_PLANE_TURN_RIGHT]};
  EXPECT_TRUE(std::equal(walk, walk + 6, brain.directWalk.masks));
  EXPECT_EQ(brain.directWalk.masks[2], 1u << (281 - 256));

  // Invert aim acts only with the mouse.
  l.PlayerControlStyle[0] = 2;  // twin stick
  brain.applyControlStyle();
  EXPECT_EQ(brain.d_controlStyle, VADAD_STYLE_TWIN_STICK);
  EXPECT_EQ(brain.d_invertAim, 0);
}

// An action nothing is assigned to answers no input in every style, whatever the map holds:
// here every input of the second bank is pushed (pad hats, sliders, extra mouse buttons and
// the wheel, or a driver's written map), where the "nothing" code's own bit lives.
TEST_F(VadadControlsTest, AnActionNothingIsAssignedToReadsNoInput) {
  constexpr std::uint32_t NONE = 0x137;
  const struct {
    int keyStyle, styleId;
  } styles[] = {{0, 5}, {1, 3}, {2, 2}};  // keyboard and mouse, single stick, twin stick
  for (const auto& st : styles) {
    SCOPED_TRACE(st.keyStyle);
    CFEGameLink& l = link();
    for (auto& column : l.KeyTable[st.keyStyle])
      for (std::uint32_t& code : column) code = NONE;
    l.Player0ControlStyleIdx = st.keyStyle;
    l.PlayerControlStyle[0] = st.styleId;
    l.BuildBindings();
    brain.applyControlStyle();

    CInputMap written;
    for (std::uint32_t b = 0; b < 31; ++b) written.setActionValue(500.0f, CInputMap::BANK1 | (1u << b));
    map.sampleWritten(written, 1000);
    map.sampleWritten(written, 1040);  // pressed, then held
    for (std::int32_t slot = 0; slot < VC_SLOTS; ++slot) {
      const std::uint32_t mask = brain.d_controls.mask[slot];
      // The keyboard-and-mouse style's fixed mouse inputs are first-bank codes: not pushed here.
      EXPECT_FALSE(brain.d_controls.held(map, slot)) << "slot " << slot << " mask " << std::hex << mask;
      EXPECT_EQ(brain.d_controls.value(map, slot), 0.0f) << "slot " << slot << " mask " << std::hex << mask;
    }
    // A walk the planner presses through an unassigned mask presses nothing, not the first bit.
    CInputMap walked;
    walked.setActionValue(500.0f, 0x1);
    walked.setActionValue(250.0f, brain.d_controls.mask[VC_FREE_AIM]);
    EXPECT_EQ(walked.getActionValue(0x1), 500.0f);
    EXPECT_EQ(walked.getActionValue(brain.d_controls.mask[VC_FREE_AIM]), 0.0f);
  }
}

TEST_F(VadadControlsTest, AMultiplayerGameTakesTheStyleOfTheNextSlot) {
  CFEGameLink& l = link();
  l.gametype = 1;
  l.PlayerControlStyle[0] = 5;
  l.PlayerControlStyle[1] = 3;  // single stick
  l.PlayerInvertAim[0] = 1;
  l.PlayerInvertAim[1] = 0;
  brain.d_controls.mask[VC_AUTO_AIM_TOGGLE] = 0x1234;
  brain.applyControlStyle();
  EXPECT_EQ(brain.d_controlStyle, VADAD_STYLE_SINGLE_STICK);
  EXPECT_EQ(brain.d_controls.mask[VC_AUTO_AIM_TOGGLE], 0x1234u);  // the single stick leaves it
  EXPECT_EQ(brain.d_controls.mask[VC_STRAFE_LEFT], brain.d_controls.mask[VC_TURN_LEFT]);
  // The last player slot has no next one: its style reads as slot 0's default.
  brain.d_playerIndex = 4;
  AssertCapture capture;
  brain.applyControlStyle();
  EXPECT_EQ(capture.count(), 0u);
}

TEST_F(VadadControlsTest, HostileStyleIdsAreKeyboardAndMouse) {
  for (std::int32_t id : {6, 7, 255, -1, INT_MIN, INT_MAX}) {
    AssertCapture capture;
    EXPECT_EQ(mapControlStyleId(id, true), VADAD_STYLE_KEYBOARD_MOUSE) << id;
    EXPECT_TRUE(capture.sawExpression("joystyleID < 6"));
  }
  const std::int32_t expected[6] = {1, 3, 0, 2, 4, 5};
  for (std::int32_t id = 0; id < 6; ++id) EXPECT_EQ(mapControlStyleId(id, true), expected[id]);
}

TEST_F(VadadControlsTest, ControlFileValues) {
  struct Case {
    const char* name;
    std::int32_t kind;
    bool found;
    std::uint32_t code;
  };
  const Case cases[] = {
      {"DIK_ESCAPE", -1, true, 1},        {"DIK_APPS", -1, true, 221},     {"MOUSE_BUTTON_0", -1, true, 0x20000000},
      {"MOUSE_BUTTON_1", -1, true, 0x40000000}, {"MOUSE_BUTTON_2", -1, true, 0x01000000},
      {"MOUSE_BUTTON_3", -1, false, 0},    {"BUTTON_0", -1, false, 0},      {"BUTTON_15", 1, true, 0x800000},
      {"BUTTON_14", 1, true, 0x4000},      {"LSTICKLEFT", 1, true, 0x8000}, {"RSTICKDOWN", 1, true, 0x400000},
      {"button_1", 1, false, 0},           {"DIK_A", 1, false, 0},          {"", -1, false, 0},
  };
  for (const Case& c : cases) {
    std::uint32_t code = 0;
    EXPECT_EQ(controlConfigValue(c.name, c.kind, &code), c.found) << c.name;
    if (c.found) {
      EXPECT_EQ(code, c.code) << c.name;
    }
  }
}

const char* const CONTROL_FILE =
    "Controls\n{\n"
    " KeyboardMouse\n {\n  Jump DIK_J\n  TurnRight DIK_X\n  TurnrRight DIK_R\n  FirePrimary MOUSE_BUTTON_2\n"
    "  Boost NOT_A_KEY\n }\n"
    " TwinStick\n {\n  TurnRight RSTICKRIGHT\n  Jump BUTTON_15\n  StrafeLeft LSTICKLEFT\n }\n"
    " SingleStick\n {\n  Jump BUTTON_3\n }\n"
    "}\n";

TEST_F(VadadControlsTest, TheControlFileCountsOnlyWithoutTheFrontEnd) {
  dir.writeFile("data/ControlConfig.txt", CONTROL_FILE);
  CFEGameLink& l = link();
  l.PlayerControlStyle[0] = 5;
  brain.readControlConfig();
  EXPECT_EQ(brain.d_controlStyle, VADAD_STYLE_KEYBOARD_MOUSE);
  for (std::uint32_t b : l.ConfigBinding) EXPECT_EQ(b, 0u);

  getProjData()->BypassFrontEnd = 1;
  brain.readControlConfig();
  EXPECT_EQ(l.ConfigBinding[5], 0x24u);          // Jump: DIK_J
  EXPECT_EQ(l.ConfigBinding[25], 0x13u);         // TurnRight from "TurnrRight"
  EXPECT_EQ(l.ConfigBinding[20], 0x01000000u);   // FirePrimary: mouse button 2
  EXPECT_EQ(l.ConfigBinding[6], 0u);             // an unknown name leaves the binding
  // The resolved table keeps the file's input-map codes.
  brain.applyControlStyle();
  EXPECT_EQ(getProjData()->resolvedBindings[20], 0x01000000u);
  EXPECT_EQ(brain.d_controls.mask[VC_FIRE_PRIMARY], 0x01000000u);
  EXPECT_EQ(brain.d_controls.mask[VC_JUMP], 0x10u);
  EXPECT_EQ(map.m_keyTable[0x24] & 0x10u, 0x10u);

  // The pad blocks spell TurnRight plainly.
  std::fill(std::begin(l.ConfigBinding), std::end(l.ConfigBinding), 0u);
  l.PlayerControlStyle[0] = 2;  // twin stick
  brain.readControlConfig();
  EXPECT_EQ(l.ConfigBinding[25], 0x100000u);
  EXPECT_EQ(l.ConfigBinding[5], 0x800000u);
  EXPECT_EQ(l.ConfigBinding[0], 0x8000u);
  l.PlayerControlStyle[0] = 3;  // single stick
  brain.readControlConfig();
  EXPECT_EQ(l.ConfigBinding[5], 0x8u);
}

TEST_F(VadadControlsTest, AMissingOrEmptyControlFileChangesNothing) {
  getProjData()->BypassFrontEnd = 1;
  CFEGameLink& l = link();
  for (const char* text : {static_cast<const char*>(nullptr), "", "// nothing\n", "Other\n{\n Jump DIK_J\n}\n"}) {
    if (text) dir.writeFile("data/ControlConfig.txt", text);
    brain.d_controlStyle = 77;
    brain.readControlConfig();
    for (std::uint32_t b : l.ConfigBinding) EXPECT_EQ(b, 0u);
  }
}

// A machine a program drives: its driver writes a fresh map each step (stick X to turn, stick
// Y up to walk, pad button 3 to fire) and the machine samples it as a pad through the driven
// masks. Each row is one step of the driver; the fire button counts on the step it is written.
TEST(VadadDrivenControlsTest, TheDriversStickTurnsAndWalksAndItsButtonFires) {
  CInputMap written, pad;
  CVadadControls c;
  std::int32_t style = -1;
  fillDrivenControls(written.getButtonBitTable(), 3, &c, &style);
  EXPECT_EQ(style, VADAD_STYLE_SINGLE_STICK);
  struct Row {
    const char* what;
    float x, y;
    bool fire;
    float turn, move;
    bool walks, fires;
  };
  const Row rows[] = {
      {"nothing written", 0, 0, false, 0, 0, false, false},
      {"stick right: a full turn clockwise", 500, 0, false, 500, 0, false, false},
      {"stick left: a full turn the other way", -500, 0, false, -500, 0, false, false},
      {"stick up at 500: walks forward", 0, -500, false, 0, -500, true, false},
      {"stick up at 200: goes forward at 200", 0, -200, false, 0, -200, true, false},
      {"turning while walking", 500, -500, false, 500, -500, true, false},
      {"the fire button", 0, 0, true, 0, 0, false, true},
      {"fire while turning", -500, 0, true, -500, 0, false, true},
      {"the next step without it", 0, 0, false, 0, 0, false, false},
  };
  std::uint32_t now = 1000;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    written.reset();
    written.setAxisX(r.x);
    written.setAxisY(r.y);
    if (r.fire) written.setPressedBits(written.getButtonBitTable()[3]);
    pad.sampleWritten(written, now += 16);
    EXPECT_EQ(c.curvedAxis0(pad), r.turn);
    EXPECT_EQ(c.linearAxis10(pad), r.move);
    EXPECT_EQ(c.anyPositive10(pad), r.walks);
    EXPECT_EQ(c.bothBelow25(pad), !r.walks);
    EXPECT_EQ(c.active6(pad), r.fires);
    // Nothing else answers a driver: no strafe, jump, transform, free aim or weapon change.
    EXPECT_EQ(c.linearAxis4(pad), 0.0f);
    EXPECT_EQ(c.curvedAxis16(pad), 0.0f);
    EXPECT_FALSE(c.held3(pad) || c.active23(pad) || c.pressed28(pad) || c.active7(pad) || c.pressed26(pad));
    EXPECT_FALSE(c.anySelection(pad) || c.forwardFirm(pad));
  }
}

}  // namespace

}  // namespace vadad_controls_test
