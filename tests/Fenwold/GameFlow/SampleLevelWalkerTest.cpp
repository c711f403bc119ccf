// The sample level's computer-driven walker: the level's walker spawner releases one machine
// of the walker's slot onto the rounds, its AI writes an input map every step, and the
// machine reads that map as it would a player's pad.
#include "Fenwold/AnimalVadad.h"
#include "Fenwold/GameLogic.h"
#include "Fenwold/VadadBrain.h"
#include "LevelLoadFixture.h"

#include "GameManagement/GameObjectManager.h"
#include "ai/AnimalMgr.h"
#include "ai/Spawner.h"
#include "ai/WalkerActuator.h"
#include "ai/WorldState.h"
#include "platform/crt/Crt.h"
#include "ai/WorldMgr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

using testing_support::AssertCapture;

constexpr std::uint32_t WALKER_SLOT = 26;

class SampleLevelWalkerTest : public LevelLoadTest {
 protected:
  void loadLevel() {
    crt::srand(1);  // the roaming units' places are drawn with rand()
    ASSERT_TRUE(LoadLevel());
    proj = getProjData();
    mgr = proj->peekWorldMgr()->d_pAnimalMgr;
    objects = proj->getGameLogic()->theObjectManager;
    ASSERT_NE(mgr, nullptr);
  }
  // One logic step as the in-game frame runs it: the world manager (which counts the steps
  // the spawner waits for), then the objects.
  void stepLevel() {
    proj->advanceGameTime();
    proj->peekWorldMgr()->update();
    objects->update();
  }
  // Steps the level until the spawner has released its machine (it spawns nothing before the
  // world's tenth update); null when none came.
  AnimalVadad* spawnWalker() {
    for (int step = 0; step < 40; ++step) {
      stepLevel();
      const auto& units = mgr->d_def.d_animalDef[WALKER_SLOT].units;
      if (!units.empty()) return dynamic_cast<AnimalVadad*>(units.front());
    }
    return nullptr;
  }
  static CMechActuator* driverOf(AnimalVadad* machine) {
    CVadadBrain* brain = machine ? machine->brain() : nullptr;
    return brain && brain->pMechAIBrain ? dynamic_cast<CMechActuator*>(brain->pMechAIBrain->d_pActuator) : nullptr;
  }

  CGlobal* proj = nullptr;
  CAnimalMgr* mgr = nullptr;
  CGameObjectManager* objects = nullptr;
};

TEST_F(SampleLevelWalkerTest, TheSpawnerReleasesAWalkerWhoseMachineReadsItsAIsInputMap) {
  AssertCapture asserts;
  loadLevel();
  EXPECT_TRUE(mgr->d_def.d_animalDef[WALKER_SLOT].units.empty());
  auto* spawner = dynamic_cast<CSpawner*>(objects->findInNameTable("vale walker spawner"));
  ASSERT_NE(spawner, nullptr);
  EXPECT_EQ(spawner->d_totalResources, 1);

  AnimalVadad* machine = spawnWalker();
  ASSERT_NE(machine, nullptr);
  EXPECT_EQ(objects->findInNameTable("sp-ef vadad"), machine);
  EXPECT_EQ(machine->animalKind(), ANIMAL_EFVADAD);
  EXPECT_EQ(machine->d_team, static_cast<std::uint32_t>(UNIT_TEAM_EF));
  CVadadBrain* brain = machine->brain();
  CMechActuator* driver = driverOf(machine);
  ASSERT_NE(driver, nullptr);
  ASSERT_EQ(brain->aiInputMap(), &driver->d_inputMap);
  // Out at the first waypoint of the rounds, its exit route.
  Vector3 start;
  ASSERT_TRUE(machine->GetCurrentPosition(start));
  EXPECT_LT(std::hypot(start.x - 2800.0f, start.y - 1000.0f), 1.0f);

  std::uint32_t handle = machine->getResourceHandle();
  int steered = 0, pushedForward = 0;
  for (int step = 0; step < 600; ++step) {
    stepLevel();
    CResource* resource = nullptr;
    ASSERT_TRUE(objects->acquireResource(handle, &resource)) << step;
    // What the states read this step is what the AI wrote.
    const CInputMap& read = brain->stepInputMap();
    EXPECT_EQ(read.m_x, driver->d_inputMap.m_x) << step;
    EXPECT_EQ(read.m_y, driver->d_inputMap.m_y) << step;
    steered += read.m_x != 0.0f;
    pushedForward += read.m_y < 0.0f;
  }
  // The AI steers (stick X) and walks on (stick Y) by the rounds' waypoints.
  EXPECT_GT(steered, 0);
  EXPECT_GT(pushedForward, 0);
  for (const auto& f : asserts.failures()) ADD_FAILURE() << f.expression << " " << f.message;
}

// The walker's short requests on the level's machine: a shot presses the fire button in one
// step's map only, and a death ends on the next step.
TEST_F(SampleLevelWalkerTest, TheWalkersFireLastsOneStepAndItsDeathEndsOnTheNext) {
  AssertCapture asserts;
  loadLevel();
  AnimalVadad* machine = spawnWalker();
  CMechActuator* driver = driverOf(machine);
  ASSERT_NE(driver, nullptr);
  // Its brain switches on at its first step.
  stepLevel();
  ASSERT_TRUE(machine->brain()->pMechAIBrain->isOn());
  CGameObject* target = objects->findInNameTable("vale sentry");
  ASSERT_NE(target, nullptr);

  // A shot already aimed at the allied sentry.
  driver->d_state = ACT_ATTACK;
  driver->d_aimPending = false;
  driver->d_fired = false;
  driver->d_target = TSensedObject{};
  driver->d_target.d_handle = target->getResourceHandle();
  const std::uint32_t fire = driver->d_inputMap.getButtonBitTable()[CMechActuator::FIRE_BUTTON];
  ASSERT_NE(fire, 0u);
  std::uint32_t pressed = 0, held = 0;
  driver->actuate();
  driver->d_inputMap.getActionBits(&pressed, &held);
  EXPECT_EQ(pressed, fire);
  EXPECT_TRUE(driver->d_fired);
  driver->actuate();
  driver->d_inputMap.getActionBits(&pressed, &held);
  EXPECT_EQ(pressed, 0u);

  driver->die();
  EXPECT_EQ(driver->d_state, ACT_DIE);
  driver->actuate();
  EXPECT_EQ(driver->d_state, ACT_NONE);
  for (const auto& f : asserts.failures()) ADD_FAILURE() << f.expression << " " << f.message;
}

}  // namespace
