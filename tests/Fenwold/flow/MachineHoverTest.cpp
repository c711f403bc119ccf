// The jet-pack hover of the sample level's machine, spawned as the program spawns it and
// played through the in-game frame on a virtual clock: the jump key held climbs on the jets.
#include "Fenwold/flow/InputMap.h"
#include "Fenwold/vadad/VadadBrain.h"
#include "Fenwold/vadad/VadadControls.h"
#include "Fenwold/vadad/VadadMotion.h"
#include "Fenwold/vadad/VadadMotionActuator.h"
#include "GameObjects/PhysicsObject.h"
#include "InGameLevelFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace machine_hover_test {

namespace {

class MachineHoverTest : public InGameLevelTest {
 protected:
  void SetUp() override {
    LevelLoadTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NO_FATAL_FAILURE(loadForPlayAsThePilot());
    brain->d_inputMap = &input;
    // The sample controls jump by a key the virtual input does not press; a bit of its own here.
    if (!brain->d_controls.mask[VC_JUMP]) brain->d_controls.mask[VC_JUMP] = 1u << 26;
  }
  void TearDown() override {
    if (brain) brain->d_inputMap = nullptr;
    InGameLevelTest::TearDown();
  }
  // The jump key held for `steps` steps: the machine's height after each. Pressed on the first
  // step; as a person presses a key when `asAKey` (pressed on the first step only, held from
  // the next: a jump, then the jets), otherwise pressed and held on every step.
  std::vector<float> holdJump(int steps, bool asAKey = false) {
    const std::uint32_t jump = brain->d_controls.mask[VC_JUMP];
    std::vector<float> heights;
    for (int step = 0; step < steps; ++step) {
      input.reset();
      input.setActionValue(500.0f, jump);
      if (step == 0) input.m_pressed0 = jump;
      input.m_held0 = jump;
      if (asAKey) {
        input.m_pressed0 = step == 0 ? jump : 0;
        input.m_held0 = step == 0 ? 0 : jump;
      }
      frame();
      heights.push_back(motion->worldPos().z);
    }
    input.reset();
    return heights;
  }

  CInputMap input;
};

// The hover's thrust and gravity are forces its particle's mass turns into a climb: held level,
// the thrust (HoveringJetAccn) against the hover's gravity, with the velocity damped by 0.95 a
// step, settles near 42 units a second. The spawn gives the particle that mass; a respawn,
// which applies the mech data again, leaves it so. With the mech data's solver mass on the
// particle (200,000) the climb was all but nothing.
TEST_F(MachineHoverTest, TheJumpKeyHeldClimbsOnTheJetsAtTheHoversRateAfterSpawnAndRespawn) {
  ASSERT_EQ(brain->d_controls.mask[VC_JUMP] & CInputMap::BANK1, 0u);
  const CMechData& r = motion->record;
  const float settled = r.HoveringJetAccn * r.WorldUnitsPerMeter * 0.1f - r.HoveringGravity * r.WorldUnitsPerMeter * 0.1f;
  // v = 0.95 v + a dt at rest: v = a dt / 0.05, with a = the net force over the particle's mass.
  const float expected = settled * 10.0f * (STEP_MS / 1000.0f) / (1.0f - r.HoveringDampening);
  ASSERT_NEAR(expected, 42.0f, 1.0f);
  for (const bool respawned : {false, true}) {
    SCOPED_TRACE(respawned ? "after a respawn" : "as spawned");
    if (respawned) {
      // Down again first, standing.
      for (int step = 0; step < 300 && !motion->isNearGround(); ++step) frame();
      for (int step = 0; step < 90; ++step) frame();
      machine->resetForRespawn();
    }
    auto* particle = dynamic_cast<CPhysicsParticle*>(machine->d_pPhysicsObject);
    ASSERT_NE(particle, nullptr);
    EXPECT_FLOAT_EQ(particle->mass, 0.1f);
    EXPECT_FLOAT_EQ(particle->inverseMass, 10.0f);
    const float ground = motion->worldPos().z;
    const std::vector<float> heights = holdJump(120);
    EXPECT_EQ(brain->d_pActuator->actuationState, CVadadMotionActuator::HOVER);
    // Units a second over the last 20 steps of the hold.
    const float rate = (heights.back() - heights[heights.size() - 21]) / (20 * STEP_MS / 1000.0f);
    EXPECT_NEAR(rate, expected, 3.0f) << "climbed to " << heights.back() - ground;
    // Let go: it comes down again.
    for (int step = 0; step < 600 && brain->d_pActuator->actuationState != CVadadMotionActuator::IDLE; ++step)
      frame();
  }
}

// Let go in the air, at any height, the hover goes on: nothing lifts the machine and it floats
// down at the hover's own rate (its gravity against the damping of 0.95 a step, about 32 units
// a second) until it is down, and it settles on the ground there: nothing lifts it at
// touchdown, neither the place nor the speed of the jump the hover began from. Let go while it
// still climbs, it coasts on up first; it is not taken for held up at the top of that coast.
TEST_F(MachineHoverTest, LetGoInTheAirTheHoverFloatsDownAndSettlesOnTheGround) {
  const CMechData& r = motion->record;
  const float a = r.HoveringGravity * r.WorldUnitsPerMeter * 0.1f * 10.0f;  // over the particle's mass
  const float floatDown = a * (STEP_MS / 1000.0f) / (1.0f - r.HoveringDampening);
  ASSERT_NEAR(floatDown, 31.7f, 0.5f);
  const float near = r.WalkingAboveGroundThreshold * r.WorldUnitsPerMeter;
  struct Case {
    const char* what;
    int heldSteps;
  };
  // Let go after a few seconds it still climbs; after twelve it has long been slowed by the
  // hover's ceiling (320 units up, below the jump's top on this level's ground).
  for (const Case c : {Case{"held 1 s", 30}, Case{"held 2 s", 60}, Case{"held 4 s", 120}, Case{"held to the ceiling", 360}}) {
    SCOPED_TRACE(c.what);
    holdJump(c.heldSteps, true);
    ASSERT_EQ(brain->d_pActuator->actuationState, CVadadMotionActuator::HOVER);
    std::vector<float> above;  // the machine's feet above the ground under it, a step each
    std::vector<std::int32_t> states;
    for (int step = 0; step < 900; ++step) {
      frame();
      above.push_back(motion->getReferencePoint().z - motion->groundContact.getHeight());
      states.push_back(brain->d_pActuator->actuationState);
      if (states.back() == CVadadMotionActuator::IDLE && step > 30 && above[above.size() - 30] < near) break;
    }
    ASSERT_EQ(states.back(), CVadadMotionActuator::IDLE) << "never stood again";
    std::size_t top = 0, down = above.size();
    for (std::size_t i = 0; i < above.size(); ++i) {
      if (above[i] > above[top]) top = i;
      if (down == above.size() && above[i] < near) down = i;
    }
    ASSERT_GT(down, top) << "down at once after the hold";
    EXPECT_GT(above[top], 40.0f);
    // Above the ground, hovering still.
    for (std::size_t i = 0; i < down; ++i)
      ASSERT_EQ(states[i], CVadadMotionActuator::HOVER) << above[i] << " above the ground, step " << i;
    // Floating down at the hover's rate over the last half second before touchdown.
    if (down - top > 30) {
      const float rate = (above[down - 16] - above[down - 1]) / (15 * STEP_MS / 1000.0f);
      EXPECT_NEAR(rate, floatDown, 3.0f);
    }
    // From the top of the coast on, the machine never rises again.
    for (std::size_t i = top + 1; i < above.size(); ++i)
      ASSERT_LE(above[i], above[i - 1] + 0.5f) << "lifted at step " << i << ", " << above[i - 1] << " to " << above[i];
    EXPECT_LT(above.back(), near);
  }
}

}  // namespace

}  // namespace machine_hover_test
