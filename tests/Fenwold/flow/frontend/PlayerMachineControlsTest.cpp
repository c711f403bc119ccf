// The sample world's machine as a keyboard-and-mouse player steers it in the loaded sample
// level, through its brain's input map (the map the mouse and keys fill): the cursor off the
// middle turns the walker (a half turn within two seconds near the screen's edge, a gentle
// turn a little way out, no turn in a narrow middle), and the jump control lifts it in a jump
// a player sees.
#include "SampleLevelFixture.h"

#include "Fenwold/camera/GameCamera.h"
#include "Fenwold/flow/GameStates.h"
#include "Fenwold/flow/InputMap.h"
#include "Fenwold/vadad/AnimalVadad.h"
#include "Fenwold/vadad/VadadBrain.h"
#include "Fenwold/vadad/VadadControls.h"
#include "Fenwold/vadad/VadadMotion.h"

#include <gtest/gtest.h>

#include <cmath>

namespace player_machine_controls_test {

namespace {

constexpr float PI = 3.14159265f;

class PlayerMachineControlsTest : public SampleLevelTest {
 protected:
  void SetUp() override {
    SampleLevelTest::SetUp();
    if (HasFatalFailure()) return;
    CGameCamera* camera = logic->players[0].gameCamera;
    ASSERT_NE(camera, nullptr);
    ASSERT_NE(camera->m_pMyVadad, nullptr);
    brain = camera->m_pMyVadad->GetVadadBrain();
    ASSERT_NE(brain, nullptr);
    ASSERT_NE(brain->motion, nullptr);
    ASSERT_EQ(brain->d_controlStyle, VADAD_STYLE_KEYBOARD_MOUSE);
    original = logic->viewRunner.getCurrent();
    logic->viewRunner.setCurrent(&play);
    brain->d_inputMap = &input;
    // The machine comes to a stand in its idle state.
    run(1.0f);
  }
  void TearDown() override {
    if (brain) brain->d_inputMap = nullptr;
    if (logic && original) logic->viewRunner.setCurrent(original);
    SampleLevelTest::TearDown();
  }
  // Logic steps for that many seconds of game time.
  void run(float seconds) {
    const auto steps = static_cast<int>(seconds * 1000.0f / static_cast<float>(proj->getFrameTime()) + 0.5f);
    for (int i = 0; i < steps; ++i) step();
  }
  float heading() const {
    const Matrix3x3& turned = brain->motion->d_physical.orientation;  // rows front, side, up
    return std::atan2(turned(0, 1), turned(0, 0));
  }
  // The heading's change over that many seconds with the cursor held at x (halves of the
  // screen from the middle), summed step by step so that it may pass half a turn; and the
  // seconds it took to turn half a turn, or a negative number when it did not.
  struct Turn {
    float radians = 0.0f;
    float halfTurnSeconds = -1.0f;
  };
  Turn turnWithCursorAt(float x, float seconds) {
    input.m_mouseX = x;
    Turn turn;
    float previous = heading();
    const float stepSeconds = static_cast<float>(proj->getFrameTime()) * 0.001f;
    const auto steps = static_cast<int>(seconds / stepSeconds + 0.5f);
    for (int i = 1; i <= steps; ++i) {
      step();
      float change = heading() - previous;
      if (change > PI) change -= 2.0f * PI;
      if (change < -PI) change += 2.0f * PI;
      previous += change;
      turn.radians += change;
      if (turn.halfTurnSeconds < 0.0f && std::fabs(turn.radians) >= PI) turn.halfTurnSeconds = static_cast<float>(i) * stepSeconds;
    }
    input.m_mouseX = 0.0f;
    run(0.5f);  // the turn dies away
    return turn;
  }

  CVadadBrain* brain = nullptr;
  CInputMap input;
  CStateChain* original = nullptr;
  CStateChain play{VIEW_PLAY};
};

}  // namespace

TEST_F(PlayerMachineControlsTest, TheCursorOffTheMiddleTurnsTheWalker) {
  // Near the edge: a half turn within about two seconds, either way.
  for (const float x : {0.9f, -0.9f}) {
    SCOPED_TRACE(x);
    const Turn turn = turnWithCursorAt(x, 2.5f);
    EXPECT_GT(turn.halfTurnSeconds, 0.0f) << "turned " << turn.radians << " radians in 2.5 s";
    EXPECT_LE(turn.halfTurnSeconds, 2.0f);
    // Right of the middle turns right (the heading falls), left turns left.
    EXPECT_LT(turn.radians * x, 0.0f);
  }
  // The middle tenth of the screen may hold still; from there on the walker turns, gently a
  // little way out.
  const Turn still = turnWithCursorAt(0.05f, 1.0f);
  EXPECT_EQ(still.radians, 0.0f);
  const Turn justOut = turnWithCursorAt(0.1f, 2.0f);
  EXPECT_LT(justOut.radians, 0.0f);
  const Turn halfWay = turnWithCursorAt(0.5f, 1.0f);
  const Turn edge = turnWithCursorAt(0.95f, 1.0f);
  EXPECT_LT(halfWay.radians, 0.0f);
  EXPECT_LT(std::fabs(halfWay.radians), 0.5f * std::fabs(edge.radians));
}

TEST_F(PlayerMachineControlsTest, TheJumpLiftsTheWalkerAsAPlayerSees) {
  const std::uint32_t jump = brain->d_controls.mask[VC_JUMP];
  ASSERT_NE(jump, 0u);
  const float ground = brain->motion->d_physical.position.z;
  // Pressed for a step, held for two more: a tap of the key.
  input.m_pressed0 = jump;
  step();
  input.m_pressed0 = 0;
  input.m_held0 = jump;
  step();
  step();
  input.m_held0 = 0;
  float highest = ground;
  for (int i = 0; i < 120; ++i) {
    step();
    highest = std::fmax(highest, brain->motion->d_physical.position.z);
  }
  // Well over the machine's own height of 7 units, and down again on the ground it left.
  EXPECT_GE(highest - ground, 20.0f);
  EXPECT_NEAR(brain->motion->d_physical.position.z, ground, 2.0f);
}

}  // namespace player_machine_controls_test
