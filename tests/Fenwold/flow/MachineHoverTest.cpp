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
  // The jump key held for `steps` steps (pressed on the first): the machine's height after each.
  std::vector<float> holdJump(int steps) {
    const std::uint32_t jump = brain->d_controls.mask[VC_JUMP];
    std::vector<float> heights;
    for (int step = 0; step < steps; ++step) {
      input.reset();
      input.setActionValue(500.0f, jump);
      if (step == 0) input.m_pressed0 = jump;
      input.m_held0 = jump;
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

}  // namespace

}  // namespace machine_hover_test
