// The player machine's damage in the sample level: a hard landing after a hover costs what the
// fall's speed says, once, and the hand weapon's blade takes from another machine what its
// weapons file gives it, never from its own.
#include "Fenwold/vadad/AnimalVadad.h"
#include "Fenwold/camera/GameCamera.h"
#include "Fenwold/flow/GameLogic.h"
#include "Fenwold/vadad/VadadBrain.h"
#include "Fenwold/vadad/VadadJumpStates.h"
#include "Fenwold/vadad/VadadMotion.h"
#include "Fenwold/vadad/VadadMotionActuator.h"
#include "Fenwold/vadad/weapons/MeleeWeapon.h"
#include "Fenwold/vadad/weapons/VadadWeaponSet.h"
#include "SampleLevelFixture.h"

#include "GameManagement/GameObjectManager.h"
#include "ai/AnimalMgr.h"
#include "ai/WorldMgr.h"

#include <gtest/gtest.h>

#include <cmath>

namespace player_machine_damage_test {

namespace {

constexpr std::uint32_t WALKER_SLOT = 26;

class PlayerMachineDamageTest : public SampleLevelTest {
 protected:
  void SetUp() override {
    SampleLevelTest::SetUp();
    if (HasFatalFailure()) return;
    objects = logic->theObjectManager;
    CGameCamera* camera = logic->players[0].gameCamera;
    ASSERT_NE(camera, nullptr);
    machine = camera->m_pMyVadad;
    ASSERT_NE(machine, nullptr);
    brain = machine->GetVadadBrain();
    ASSERT_NE(brain, nullptr);
    motion = brain->motion;
    ASSERT_NE(motion, nullptr);
  }
  void stepLevel() { step(); }
  // What a machine has left to lose: its health and its shield's energy.
  static float reserves(AnimalVadad* m) { return static_cast<float>(m->d_health) + m->d_shield.getEnergy(); }

  CGameObjectManager* objects = nullptr;
  AnimalVadad* machine = nullptr;
  CVadadBrain* brain = nullptr;
  CVadadMotion* motion = nullptr;
};

TEST_F(PlayerMachineDamageTest, AHardLandingFromAHoverCostsTheFallOnce) {
  for (int step = 0; step < 5; ++step) stepLevel();
  const CMechData& r = motion->record;
  ASSERT_GT(r.CrashingFallingVelocityDamageThreshold, 0.0f);
  // Up 200 m at the end of a hover: the standing state gives way, the states choose the
  // landing and the machine falls.
  const float lift = 200.0f * r.WorldUnitsPerMeter;
  motion->worldPos().z += lift;
  Vector3 p = motion->inertiaMovement.getPosition();
  p.z += lift;
  motion->inertiaMovement.setPosition(p);
  brain->d_pActuator->enterHover();
  brain->mainStep.type = CFStateData::END;

  float fallSpeed = 0.0f, allowance = 0.0f, hurt = 0.0f;
  int landedSteps = 0, dealtSteps = 0;
  bool sawLanding = false;
  for (int step = 0; step < 400; ++step) {
    const float before = reserves(machine);
    auto* landing = dynamic_cast<CVadadLandingState*>(brain->d_pCurrent);
    const bool dealtBefore = landing && landing->damageDealt;
    stepLevel();
    landing = dynamic_cast<CVadadLandingState*>(brain->d_pCurrent);
    if (!landing) continue;
    sawLanding = true;
    if (!landing->touchedDown) fallSpeed = landing->fallSpeed;
    if (motion->justLanded) {
      ++landedSteps;
      allowance = motion->landingAllowance;
    }
    if (landing->damageDealt && !dealtBefore) {
      ++dealtSteps;
      hurt = before - reserves(machine);
    }
  }
  ASSERT_TRUE(sawLanding);
  EXPECT_EQ(landedSteps, 1);
  EXPECT_EQ(dealtSteps, 1);
  EXPECT_FLOAT_EQ(allowance, std::trunc(r.CrashingFallingVelocityDamageModifier * r.CrashingFallingVelocityDamageThreshold));
  // A fall of 200 m ends far past the threshold; the machine takes it in the same update,
  // through its shield (which refills a little in that update).
  const float metresPerSecond = fallSpeed / r.WorldUnitsPerMeter;
  EXPECT_GT(metresPerSecond, 2.0f * r.CrashingFallingVelocityDamageThreshold);
  EXPECT_NEAR(hurt, std::trunc(r.CrashingFallingVelocityDamageModifier * metresPerSecond), 1.0f);
  EXPECT_EQ(motion->pendingFallDamage, 0.0f);
}

TEST_F(PlayerMachineDamageTest, TheBladeTakesItsWeaponFilesDamageFromAnotherMachineOnly) {
  CVadadWeaponSet* weapons = brain->d_pWeaponSet;
  ASSERT_NE(weapons, nullptr);
  MeleeWeapon* blade = nullptr;
  ASSERT_TRUE(weapons->acquireMeleeObject(weapons->meleeObject, &blade));
  // The sample's blade file: 20 impact damage for each 40 ms of a 150 ms hit, dealt per logic step.
  const std::uint32_t stepMs = proj->getFrameTime();
  ASSERT_GT(stepMs, 0u);
  EXPECT_EQ(blade->damage, static_cast<std::int32_t>(3.0f * 20.0f / static_cast<float>(150 / stepMs)));
  ASSERT_GT(blade->damage, 0);

  // The level's computer-driven walker, once its spawner has released it.
  AnimalVadad* other = nullptr;
  CAnimalMgr* animals = proj->peekWorldMgr()->d_pAnimalMgr;
  for (int step = 0; step < 40 && !other; ++step) {
    stepLevel();
    const auto& units = animals->d_def.d_animalDef[WALKER_SLOT].units;
    if (!units.empty()) other = dynamic_cast<AnimalVadad*>(units.front());
  }
  ASSERT_NE(other, nullptr);
  ASSERT_NE(other, machine);

  auto strikeAt = [&](AnimalVadad* target) {
    Vector3 at;
    target->GetCurrentPosition(at);
    blade->update(0, at - Vector3(100.0f, 0.0f, 0.0f), at + Vector3(100.0f, 0.0f, 0.0f), false);
    const float before = reserves(target);
    blade->onContact(target);
    return before - reserves(target);
  };
  EXPECT_FLOAT_EQ(strikeAt(other), static_cast<float>(blade->damage));
  EXPECT_FLOAT_EQ(strikeAt(machine), 0.0f);  // never its own machine
}

}  // namespace

}  // namespace player_machine_damage_test
