// The sample level's computer-driven walker: the level's walker spawner releases one machine
// of the walker's slot onto its beat in the valley's north, its AI writes an input map every
// step, and the machine reads that map as it would a player's pad. Every case plays the whole
// level: the walker's beat is its own, away from the other units' routes and the spawn points.
#include "Fenwold/vadad/AnimalVadad.h"
#include "Fenwold/flow/GameLogic.h"
#include "Fenwold/flow/GameStartup.h"
#include "FEGameLink/FEGameLink.h"
#include "Fenwold/vadad/VadadBrain.h"
#include "Fenwold/vadad/VadadMotion.h"
#include "Fenwold/vadad/weapons/VadadWeaponSet.h"
#include "LevelLoadFixture.h"
#include "UnitWatch.h"

#include "GameManagement/GameObjectManager.h"
#include "ai/Animal.h"
#include "ai/AnimalMgr.h"
#include "ai/GenericStaticObject.h"
#include "ai/ObjAnim.h"
#include "ai/Spawner.h"
#include "ai/WalkerActuator.h"
#include "ai/WorldState.h"
#include "platform/crt/Crt.h"
#include "ai/WorldMgr.h"
#include "weapons/Weapon.h"
#include "weapons/WeaponDesc.h"
#include "weapons/WeaponElementDef.h"
#include "utility/blockFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace sample_level_walker_test {

namespace {

using testing_support::AssertCapture;

constexpr std::uint32_t WALKER_SLOT = 26;
// The beat's waypoints, its first where the walker comes out.
const Vector3 BEAT[4] = {Vector3(2600.0f, 4500.0f, 0.0f), Vector3(3300.0f, 4500.0f, 0.0f),
                         Vector3(3300.0f, 4900.0f, 0.0f), Vector3(2600.0f, 4900.0f, 0.0f)};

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
  // Reports the level's other parts give once the walker walks among them, none about its
  // controls, tolerated here: the weapons fire state asks for a weapon element with no enemy
  // about ("pTgt"), and a gun's target search meets a radar entry whose object has gone
  // ("pResource"). Any other report fails the test.
  static void expectOnlyKnownReports(const AssertCapture& asserts) {
    for (const auto& f : asserts.failures())
      if (f.expression != "pResource") ADD_FAILURE() << f.expression << " " << f.message;
  }
  static CVadadBrain* brain(AnimalVadad* machine) { return machine ? machine->brain() : nullptr; }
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
  // Out at the first waypoint of its beat, its exit route.
  Vector3 start;
  ASSERT_TRUE(machine->GetCurrentPosition(start));
  EXPECT_LT(std::hypot(start.x - BEAT[0].x, start.y - BEAT[0].y), 1.0f);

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
  // The AI steers (stick X) and walks on (stick Y) by its beat's waypoints.
  EXPECT_GT(steered, 0);
  EXPECT_GT(pushedForward, 0);
  expectOnlyKnownReports(asserts);
}

// A lap and more of its beat among the level's units: not fighting, the machine's AI keeps it
// on its route, in the path follower state nearly all the time, and never farther off than
// twice the corridor's radius once it has set out. The fault was a beat shared with the enemy
// land vehicle, fifty times the walker's mass, which rammed it and carried it off its route
// (as two bodies' contact gives the lighter one the whole of their relative velocity), and
// with an allied soldier it crushed. A watcher reads that state where it runs, on the AI's brain.
TEST_F(SampleLevelWalkerTest, AmongTheLevelsUnitsTheWalkerKeepsToItsBeat) {
  AssertCapture asserts;
  loadLevel();
  AnimalVadad* machine = spawnWalker();
  ASSERT_NE(machine, nullptr);
  constexpr int STEPS = 3000, SAMPLE_EVERY = 10, SET_OUT = 300;
  int samples = 0, following = 0, wide = 0, targets = 0;
  float widest = 0.0f;
  std::int32_t lastTarget = -1;
  for (int step = 1; step <= STEPS; ++step) {
    stepLevel();
    if (step % SAMPLE_EVERY != 0) continue;
    const unit_watch::UnitSample s = unit_watch::sampleUnit(*machine);
    ASSERT_GE(s.pathIdx, 0) << "the walker lost its route at step " << step;
    ++samples;
    following += s.pathFollowerState;
    if (s.target != lastTarget) ++targets;
    lastTarget = s.target;
    if (step < SET_OUT) continue;
    wide += s.routeDistance > 2.0f * s.corridor;
    widest = std::max(widest, s.routeDistance);
  }
  EXPECT_GE(following * 10, samples * 9) << following << " of " << samples << " samples following";
  EXPECT_EQ(wide, 0) << "widest " << widest << " off its beat";
  // Round the beat: every waypoint's turn, and the first again.
  EXPECT_GE(targets, 5);
  expectOnlyKnownReports(asserts);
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

// The machine under its AI on its beat: it comes out at the first waypoint and the AI walks
// it by stick alone to the second (east) and, after a quarter turn, towards the third
// (north). While the AI pushes the stick sideways the machine turns that way, and it ends
// facing where the AI wanted it to go.
TEST_F(SampleLevelWalkerTest, TheMachineTurnsTowardAndWalksToItsWaypoints) {
  AssertCapture asserts;
  loadLevel();
  AnimalVadad* machine = spawnWalker();
  CMechActuator* driver = driverOf(machine);
  ASSERT_NE(driver, nullptr);
  CVadadBrain* brain = machine->brain();
  ASSERT_NE(brain->motion, nullptr);
  const Vector3& forward = brain->motion->d_physical.forward;
  const Vector3 waypoints[2] = {BEAT[1], BEAT[2]};
  float closest[2] = {1e9f, 1e9f};
  std::uint32_t reachedStep[2] = {0, 0};
  int turnSteps = 0, turnedTheStickWay = 0, alignedRequests = 0;
  for (std::uint32_t step = 1; step <= 1500; ++step) {
    const Vector3 before = forward;
    stepLevel();
    Vector3 at;
    ASSERT_TRUE(machine->GetCurrentPosition(at));
    for (int w = 0; w < 2; ++w) {
      const float d = std::hypot(at.x - waypoints[w].x, at.y - waypoints[w].y);
      if (d < closest[w]) closest[w] = d;
      if (!reachedStep[w] && d < 150.0f) reachedStep[w] = step;
    }
    const float stick = brain->stepInputMap().m_x;
    // Seen from above a clockwise turn takes the forward vector's cross product down.
    const float crossZ = before.x * forward.y - before.y * forward.x;
    if (stick != 0.0f && std::fabs(crossZ) > 1e-6f) {
      ++turnSteps;
      turnedTheStickWay += (stick > 0.0f) == (crossZ < 0.0f);
    }
    // A MOVE whose turn is done: the machine's heading is the one the AI asked for, seen from
    // above (near a waypoint up a slope the AI's heading also points steeply up).
    if (driver->d_state == ACT_MOVE && driver->d_turnDone) {
      ++alignedRequests;
      const float wanted = std::hypot(driver->d_heading.x, driver->d_heading.y);
      const float facing = std::hypot(forward.x, forward.y);
      ASSERT_GT(wanted * facing, 0.0f) << step;
      EXPECT_GT((forward.x * driver->d_heading.x + forward.y * driver->d_heading.y) / (wanted * facing), 0.95f)
          << step;
    }
  }
  EXPECT_GT(reachedStep[0], 0u) << "closest to the second waypoint: " << closest[0];
  EXPECT_GT(reachedStep[1], reachedStep[0]) << "closest to the third waypoint: " << closest[1];
  EXPECT_GT(turnSteps, 10);
  // Turn inertia lags a reversal of the stick by a step or two, no more.
  EXPECT_GT(turnedTheStickWay, turnSteps * 9 / 10) << turnSteps;
  EXPECT_GT(alignedRequests, 0);
  expectOnlyKnownReports(asserts);
}

// The AI's shot on the level's machine: a step whose attack request presses the fire button
// fires the machine's gun, within that step, at the enemy its AI holds as its target; the
// press lasts that one step.
TEST_F(SampleLevelWalkerTest, TheMachinesGunFiresAtItsAIsTargetInTheStepTheAIPressesFire) {
  AssertCapture asserts;
  // The machines' settings as start-up reads them without the front end, with the gun the
  // armoury would have listed.
  readSettingsBlock();
  CBlock* guns = nullptr;
  ASSERT_TRUE(feLink().FELinkBlock->findSubBlock("MechWeapons", &guns));
  ASSERT_TRUE(guns->addString("MechWeapon1", "data\\weapons\\player_lancer.txt"));
  loadLevel();
  AnimalVadad* machine = spawnWalker();
  CMechActuator* driver = driverOf(machine);
  ASSERT_NE(driver, nullptr);
  CVadadBrain* walker = brain(machine);
  CWorldState* world = walker->pMechAIBrain->getWorldState();
  ASSERT_NE(world, nullptr);
  // Out on its beat until its senses hold an enemy.
  for (int step = 0; step < 100 && !world->getTarget(); ++step) stepLevel();
  const TSensedObject* target = world->getTarget();
  ASSERT_NE(target, nullptr);
  WeaponDesc* gun = walker->d_pWeaponSet ? walker->d_pWeaponSet->currentMechWeapon() : nullptr;
  ASSERT_NE(walker->d_pWeaponSet, nullptr);
  ASSERT_NE(gun, nullptr);
  WeaponElementDef* element = gun->getElement(0);
  ASSERT_NE(element, nullptr);
  element->targetHandle = 0;

  // An attack aimed already: the next step presses the fire button.
  driver->d_state = ACT_ATTACK;
  driver->d_aimPending = false;
  driver->d_fired = false;
  driver->d_target = *target;
  const std::uint32_t fire = driver->d_inputMap.getButtonBitTable()[CMechActuator::FIRE_BUTTON];
  stepLevel();
  std::uint32_t pressed = 0, held = 0;
  driver->d_inputMap.getActionBits(&pressed, &held);
  ASSERT_EQ(pressed & fire, fire);
  EXPECT_TRUE(walker->d_controls.active6(walker->stepInputMap()));
  EXPECT_NE(world->d_targetHandle, 0u);
  EXPECT_EQ(element->targetHandle, world->d_targetHandle);

  stepLevel();
  driver->d_inputMap.getActionBits(&pressed, &held);
  EXPECT_EQ(pressed & fire, 0u);
  EXPECT_FALSE(walker->d_controls.active6(walker->stepInputMap()));
  expectOnlyKnownReports(asserts);
}

// The enemy gun bunker on its hill south-west of the start and a player's walker on the
// valley floor below it, within its waking range: the bunker turns its gun down onto the
// walker and fires. The fault was a barrel that could not dip below level, so that a machine
// anywhere on the floor (some 30 degrees below the hilltop) was never aimed at.
TEST_F(SampleLevelWalkerTest, TheBunkerOnItsHillFiresDownAtAWalkerOnTheFloorBelow) {
  AssertCapture asserts;
  loadLevel();
  // The bunker's other quarry (the allied tank at the hill's foot) and the spawner's machine
  // out of play: the player's walker is the one enemy in its reach.
  for (const char* name : {"vale tank", "vale walker spawner"}) {
    CGameObject* object = objects->findInNameTable(name);
    ASSERT_NE(object, nullptr) << name;
    object->d_enabled = false;
  }
  AnimalVadad* walker = proj->getGameLogic()->playerMachine(0);
  ASSERT_NE(walker, nullptr);
  CVadadBrain* pilot = walker->brain();
  ASSERT_TRUE(pilot && pilot->motion);
  auto* bunker = CGenericStaticObject::from(objects->findInNameTable("vale bunker"));
  ASSERT_TRUE(bunker && bunker->d_pWeapons);
  Vector3 hill;
  ASSERT_TRUE(bunker->GetCurrentPosition(hill));
  Vector3 floor(1900.0f, 1400.0f, 10000.0f);
  floor.z = proj->getTree()->getGroundHeight(&floor, 0, nullptr);
  ASSERT_LT((floor - hill).length(), 1200.0f) << "within the bunker's waking range";
  ASSERT_LT(floor.z - hill.z, -0.5f * std::hypot(floor.x - hill.x, floor.y - hill.y)) << "well below the bunker";
  pilot->motion->inertiaMovement.setPosition(floor);
  pilot->motion->inertiaMovement.updateVectors();
  std::int32_t full = 0;
  ASSERT_TRUE(bunker->d_pWeapons->getShotsLeft(&full));
  int firedAt = -1;
  Vector3 target;
  for (int step = 1; step <= 900 && firedAt < 0; ++step) {
    stepLevel();
    walker->d_health = walker->d_maxHealth;
    std::int32_t left = full;
    ASSERT_TRUE(bunker->d_pWeapons->getShotsLeft(&left));
    if (left < full) firedAt = step;
    ASSERT_TRUE(walker->GetCurrentPosition(target));
  }
  ASSERT_GT(firedAt, 0) << "the bunker never fired at the walker below it";
  // Fired down the hill: the walker stood well below the bunker's level.
  EXPECT_LT(target.z - hill.z, -0.5f * std::hypot(target.x - hill.x, target.y - hill.y)) << firedAt;
  expectOnlyKnownReports(asserts);
}

}  // namespace

}  // namespace sample_level_walker_test
