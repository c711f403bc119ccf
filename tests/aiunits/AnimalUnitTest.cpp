// The AI unit's life: initialisation by class, the enemy count, knock-back, damage, growth,
// vehicle bodies and stops at waypoints.
#include "AnimalFixture.h"
#include "GameObjects/CollisionSphere.h"
#include "ai/AnimalClasses.h"
#include "ai/PathFollower.h"
#include "ai/PathMgr.h"
#include "support/AssertCapture.h"
#include "utility/blockFile.h"
#include "ai/WorldMgr.h"
#include "ai/AnimalTypes.h"

#include <cmath>
#include <cstdio>

namespace animal_unit_test {

using namespace animal_fixture;
using testing_support::AssertCapture;

// Runs single AI units through their life in the world that AnimalWorld sets up. A test first
// fills definition slots with define(), then builds units from them with make(), because a unit
// takes its team, health and speed limits from its slot while it is initialised. After that it
// calls the unit directly or steps it with animate(STEP_MS), and remove() deletes it. Settings
// that are read during initialisation, such as the mission number or the hook that gives a brain
// its parts, have to be in place before make().
class AnimalUnitTest : public AnimalWorld {};

// Only the two EF units count, the ISC tank does not. The count goes 2, still 2 after the kill, 1
// when the tank is deleted, still 1 when the ally goes, and 0 after the bloke.
TEST_F(AnimalUnitTest, EnemiesAreCountedFromInitialisationToDeletion) {
  define(0, ANIMAL_LANDVEHICLE_EF, MOTION_GROUND_VEHICLE);
  define(1, ANIMAL_LANDVEHICLE_ISC, MOTION_GROUND_VEHICLE);
  define(2, ANIMAL_BLOKE_EF);
  CAnimal* tank = make(0);
  CAnimal* ally = make(1);
  CAnimal* bloke = make(2);
  ASSERT_TRUE(tank && ally && bloke);
  EXPECT_EQ(tank->d_team, UNIT_TEAM_EF);
  EXPECT_EQ(ally->d_team, UNIT_TEAM_ISC);
  EXPECT_EQ(CAnimal::s_numEnemies, 2);
  EXPECT_EQ(getWorldMgr()->getNumEnemies(), 2);
  // Killed, the unit still counts until its object is deleted.
  tank->takeDamage(500.0f, nullptr);
  EXPECT_TRUE(tank->isDead());
  EXPECT_EQ(CAnimal::s_numEnemies, 2);
  remove(tank);
  EXPECT_EQ(CAnimal::s_numEnemies, 1);
  remove(ally);
  // Deletion has to ask for the team just as initialisation does, or removing an ally would take
  // an enemy off the count.
  EXPECT_EQ(CAnimal::s_numEnemies, 1);
  remove(bloke);
  EXPECT_EQ(CAnimal::s_numEnemies, 0);
  EXPECT_EQ(mgr->countAnimals(), 0);
}

// The level's end deletes the object manager, whose managers go in id order: the units
// (0x02) leave their herd (0x03) on the way, so no herd is deleted with members in it.
TEST_F(AnimalUnitTest, UnitsLeaveTheirHerdWhenTheLevelsManagersAreDeleted) {
  define(0, ANIMAL_STEG);
  std::uint32_t herdHandle = 0;
  ASSERT_TRUE(objects->createObjectOfTypeWithHandle(&herdHandle, HERD_BASIC, 0));
  CResource* resource = nullptr;
  ASSERT_TRUE(objects->acquireResource(herdHandle, &resource));
  auto* herd = dynamic_cast<CHerd*>(resource);
  ASSERT_TRUE(herd);
  for (int i = 0; i < 3; ++i) {
    TAnimalCreationRecord record;
    record.controllerIdx = MOTION_NONE;
    record.position = Vector3(100.0f * static_cast<float>(i), 0.0f, 0.0f);
    record.defIndex = 0;
    record.herd = herd;
    static const float angles[3] = {0.0f, 0.0f, 0.0f};
    record.orientation = angles;
    std::uint32_t handle = 0;
    ASSERT_TRUE(objects->createObjectOfTypeWithHandle(&handle, ANIMAL_STEG, 0, &record));
    ASSERT_TRUE(objects->acquireResource(handle, &resource));
    herd->addAnimal(dynamic_cast<CGameObject*>(resource));
  }
  // Makes sure the herd really has members before the managers are deleted; with an empty herd the
  // rest would prove nothing.
  ASSERT_EQ(herd->getNumAnimals(), 3u);
  {
    testing_support::AssertCapture asserts;
    delete objects;
    objects = nullptr;
    // The capture only collects the asserts raised during the deletion, so each one is turned into
    // a test failure here, with its text.
    for (const auto& f : asserts.failures()) ADD_FAILURE() << f.expression << " " << f.message;
  }
  objects = new CGameObjectManager;  // for the fixture's tear-down
}

// The cut needs both an ISC machine and mission 9. A third of 100 in whole numbers is 33, and the
// maximum drops along with the health, so the unit still starts at its full value.
TEST_F(AnimalUnitTest, AlliedMachinesOfTheNinthMissionStartAtAThird) {
  define(0, ANIMAL_LANDVEHICLE_ISC, MOTION_GROUND_VEHICLE);
  define(1, ANIMAL_AIRVEHICLE_ISC, MOTION_HOVER_VEHICLE);
  define(2, ANIMAL_LANDVEHICLE_EF, MOTION_GROUND_VEHICLE);
  struct Case {
    std::int32_t mission;
    std::uint32_t def;
    std::int32_t health;
  };
  for (const Case& c : {Case{9, 0, 33}, Case{9, 1, 33}, Case{9, 2, 100}, Case{8, 0, 100}, Case{0, 1, 100}}) {
    // Set before make(), since the health is settled during initialisation.
    feLink().NextMission = c.mission;
    CAnimal* unit = make(c.def);
    ASSERT_TRUE(unit);
    EXPECT_EQ(unit->d_health, c.health) << c.mission << " " << c.def;
    EXPECT_EQ(unit->d_maxHealth, c.health) << c.mission << " " << c.def;
  }
}

// The steg's limit is its run speed scaled to a step, 40 * 0.033 = 1.32, while the flyer's 90 is
// taken from its flight definition unscaled. For the steg and the tank the knock-back limit is
// twice the normal one.
TEST_F(AnimalUnitTest, SpeedLimitsFollowTheFamilyAndTheStepLength) {
  define(0, ANIMAL_STEG).aiDef.d_runSpeed = 40;
  define(1, ANIMAL_LANDVEHICLE_EF, MOTION_GROUND_VEHICLE);
  define(2, ANIMAL_DOODLEBUG, MOTION_FLIGHT).aiDef.d_flightDef.maxspeed = 90.0f;
  auto* steg = make(0);
  ASSERT_TRUE(steg);
  EXPECT_FLOAT_EQ(steg->maxVelocity, 1.32f);
  EXPECT_FLOAT_EQ(steg->maxKnockbackVelocity, 2.64f);
  EXPECT_FALSE(steg->getShowEnergyBar());
  EXPECT_EQ(steg->d_unitClassValue, 10);  // spawned; instance-script stegs get 0
  auto* tank = make(1);
  EXPECT_FLOAT_EQ(tank->maxVelocity, 300.0f);
  EXPECT_FLOAT_EQ(tank->maxKnockbackVelocity, 600.0f);
  EXPECT_TRUE(tank->getShowEnergyBar());
  auto* bug = make(2);
  EXPECT_FLOAT_EQ(bug->maxVelocity, 90.0f);
  EXPECT_TRUE(bug->getBrain()->d_permanentlyActive);
}

// Each step moves the unit by the present push and then cuts the push to three quarters. After
// eight steps it is 0.1001, still above a tenth, so it takes a ninth to end it.
TEST_F(AnimalUnitTest, KnockbackDecaysByAQuarterUntilBelowATenth) {
  define(0, ANIMAL_BLOKE_ISC);
  CAnimal* unit = make(0);
  ASSERT_TRUE(unit);
  // A body of kind 6 stands where it is put and moves only by its knock-back.
  unit->motion()->d_physical.position = Vector3(100.0f, 0.0f, 0.0f);
  float push[3] = {1.0f, 0.0f, 0.0f};
  unit->addVelocity(push);
  ASSERT_TRUE(unit->d_knockback);
  // Steps of 1, 0.75, 0.5625, ... : the ninth leaves 0.0751, which ends the push.
  float expected = 100.0f, step = 1.0f;
  for (int i = 0; i < 9; ++i) {
    EXPECT_TRUE(unit->d_knockback) << i;
    unit->animate(STEP_MS);
    // Added before the decay, in the unit's own order: the first step moves the full 1.0.
    expected += step;
    step *= 0.75f;
    Vector3 at;
    unit->GetCurrentPosition(at);
    EXPECT_NEAR(at.x, expected, 1e-4f) << i;
  }
  EXPECT_FALSE(unit->d_knockback);
  // The leftover 0.0751 is cleared and not kept, so a later push starts from nothing.
  EXPECT_EQ(unit->d_knockbackVelocity.lengthSquared(), 0.0f);
  // Checks the loop's own sum against the geometric series: nine steps starting at 1 with ratio
  // 0.75 add up to about 3.70, so the unit ends near x = 103.70.
  EXPECT_NEAR(expected, 100.0f + 4.0f * (1.0f - std::pow(0.75f, 9.0f)), 1e-4f);
}

TEST_F(AnimalUnitTest, DamageIsTruncatedAndKillingReportsOnce) {
  define(0, ANIMAL_LANDVEHICLE_EF, MOTION_GROUND_VEHICLE);
  CAnimal* unit = make(0);
  ASSERT_TRUE(unit);
  unit->takeDamage(2.9f, nullptr);
  // The damage is cut to 2 before it is taken off. Rounding it to 3, or cutting the result 97.1,
  // would give 97.
  EXPECT_EQ(unit->d_health, 98);
  EXPECT_TRUE(unit->isTrackable());
  unit->takeDamage(1000.0f, nullptr);
  // Health stops at 0 and does not go down to 98 - 1000 = -902.
  EXPECT_EQ(unit->d_health, 0);
  EXPECT_TRUE(unit->isDead());
  EXPECT_FALSE(unit->isTrackable());
  // The last sound is kept as the sample's index plus one.
  EXPECT_EQ(unit->d_lastSound, CAnimalDefReader::SAMPLE_DEATH + 1u);
}

namespace {
// Walking bodies that keep the size they are placed with.
void uprightParts(CBrain* brain) {
  // Put in place before giveParts() adds the rest; a motion the brain already has is kept.
  if (!brain->d_pMotion) brain->d_pMotion = new CUprightMotion(nullptr);
  giveParts(brain);
}
}  // namespace

TEST_F(AnimalUnitTest, WithoutAScaleRangeAUnitHasExactlyItsFullScale) {
  // A static hook that is used while a unit is being made, so it is set before the first make().
  CBrain::s_giveParts = uprightParts;
  define(0, ANIMAL_STEG).aiDef.d_fullScale = 1.75f;
  define(1, ANIMAL_STEG).aiDef.d_fullScale = 1.0f;
  mgr->d_def.d_animalDef[1].aiDef.d_scaleRange = 0.2f;
  CAnimal* fixed = make(0);
  ASSERT_TRUE(fixed);
  // Compared exactly: without a range no random factor may touch the scale.
  EXPECT_EQ(fixed->motion()->d_physical.scale.x, 1.75f);
  // A range of 20 percent grows units between 0.90 and 1.09.
  for (int i = 0; i < 20; ++i) {
    CAnimal* grown = make(1);
    ASSERT_TRUE(grown);
    // The scale is drawn at random, so twenty units are tried. The bounds lie 0.005 outside 0.90
    // and 1.09 to leave room for float rounding.
    EXPECT_GE(grown->motion()->d_physical.scale.x, 0.895f);
    EXPECT_LE(grown->motion()->d_physical.scale.x, 1.095f);
  }
}

TEST_F(AnimalUnitTest, AVehicleBodyIsNeitherDrawnNorCollidableAndKeepsItsCollision) {
  define(0, ANIMAL_LANDVEHICLE_EF, MOTION_GROUND_VEHICLE);
  // The third argument is the owner's handle, and having an owner is what makes this unit a
  // vehicle body.
  CAnimal* body = make(0, Vector3(), 0x04000007);
  ASSERT_TRUE(body);
  EXPECT_TRUE(body->d_isVehicleBody);
  EXPECT_TRUE(body->hasOwner());
  EXPECT_FALSE(body->isTargetable());
  EXPECT_FALSE(body->isTrackable());
  EXPECT_FALSE(body->d_enabled);
  EXPECT_FALSE(body->getCollisionFlags()->d_collidable);
  EXPECT_EQ(body->d_pCollisionObject, nullptr);
  // The owner gives its body a shape; it stays the owner's when the body goes.
  std::uint32_t shapeHandle = 0;
  ASSERT_TRUE(objects->instantiateByTypeId(0x81000000, CCollisionObject::COLLISION_SPHERE, &shapeHandle));
  CResource* shape = nullptr;
  ASSERT_TRUE(objects->acquireResource(shapeHandle, &shape));
  // The test plays the owner's part here, as the body was made without a shape of its own.
  body->d_pCollisionObject = static_cast<CCollisionObject*>(shape);
  remove(body);
  CResource* still = nullptr;
  // The shape can still be acquired, so the body did not release it; the test then has to do so
  // itself.
  EXPECT_TRUE(objects->acquireResource(shapeHandle, &still));
  objects->releaseResource(shapeHandle);

  // The counterpart: made from the same definition but without an owner, the unit gets its own
  // shape and takes it along when it is removed.
  CAnimal* free = make(0);
  ASSERT_TRUE(free);
  EXPECT_TRUE(free->isTargetable());
  EXPECT_TRUE(free->getCollisionFlags()->d_collidable);
  ASSERT_NE(free->d_pCollisionObject, nullptr);
  // The handle is read before remove(), after which the unit may no longer be touched.
  std::uint32_t freeShape = free->d_pCollisionObject->getResourceHandle();
  remove(free);
  EXPECT_FALSE(objects->acquireResource(freeShape, &still));
}

TEST_F(AnimalUnitTest, AStopAtAWaypointHoldsOnceTheFollowerMovesOnAndGoReleasesIt) {
  std::string text =
      "class_super_path\n{\nroute\n{\ninstancename\troute\nPosition_Parent\tSYS_NONE\nPosition\t0, 0, 0\n"
      "Orientation\t0, 0, 0\nGround_Relative_Waypoints\t0\nPositive_steps\t1\nPath_params\t0\nStop_moving\t0\n"
      "Stop_turning\t0\nFull_death\t0\nWaypoints\n{\nnum_array_items\t3\n";
  // Puts the waypoints at x = 0, 1000 and 2000, each with a radius of 10.
  for (int i = 0; i < 3; ++i) {
    char line[256];
    std::snprintf(line, sizeof line,
                  "Waypoints%d\n{\nPosition\t%d, 0, 0\nOrientation\t0, 0, 0\nRadius\t10\nCan_fire\t0\n"
                  "Slave_all_guns\t0\nFollow_only\t0\nCan_Spawn_air\t0\nCan_Spawn_ground\t0\nStop_to_spawn\t0\n"
                  "Speed\t0\n}\n",
                  i, i * 1000);
    text += line;
  }
  text += "}\n}\n}\n";
  char* cursor = text.data();
  CBlock* block = nullptr;
  ASSERT_TRUE(parseBlock(&cursor, &block, 0, 16) && block);
  ASSERT_TRUE(getWorldMgr()->getPathMgr()->loadPaths(block));
  // The block is gone before the path is used, so the loaded path must not depend on it.
  delete block;

  define(0, ANIMAL_BLOKE_ISC);
  CAnimal* unit = make(0);
  ASSERT_TRUE(unit);
  const std::int32_t path = getWorldMgr()->getPathMgr()->getPathIndex("route");
  ASSERT_NE(path, -1);
  unit->getPathFollower()->followPath(path, 0, -1);
  // Sets the follower's target by hand, so that the unit need not walk there. The stop below is
  // tied to this waypoint.
  unit->getPathFollower()->d_targetWayPoint = 1;
  auto* actuator = static_cast<CountingActuator*>(unit->getBrain()->d_pActuator);
  std::uint8_t atWaypoint[2] = {1, 1};
  unit->stop(atWaypoint);
  EXPECT_EQ(unit->d_stopWaypoint, 1);
  EXPECT_FALSE(unit->isHeld());
  // animate() answers true while the unit may move. The stop is noted, but with the follower still
  // heading for waypoint 1 it has no effect yet.
  EXPECT_TRUE(unit->animate(STEP_MS));
  EXPECT_EQ(actuator->stops, 0);
  // The follower moves on to waypoint 2: the unit holds from now on, facing its forward.
  unit->getPathFollower()->d_targetWayPoint = 2;
  EXPECT_TRUE(unit->isHeld());
  EXPECT_FALSE(unit->animate(STEP_MS));
  EXPECT_EQ(actuator->stops, 1);
  EXPECT_FALSE(unit->animate(STEP_MS));
  // The actuator is stopped anew in every held step, not just when the hold begins.
  EXPECT_EQ(actuator->stops, 2);
  unit->go(nullptr);
  EXPECT_FALSE(unit->isHeld());
  EXPECT_TRUE(unit->animate(STEP_MS));
  // Once released, the unit steps without another stop, so the count stays at 2.
  EXPECT_EQ(actuator->stops, 2);
  // A stop without a waypoint holds at once.
  std::uint8_t now[2] = {0, 0};
  unit->stop(now);
  EXPECT_TRUE(unit->isHeld());
  // -1 marks a stop that is tied to no waypoint and so has nothing to wait for.
  EXPECT_EQ(unit->d_stopWaypoint, -1);
}

// Until a player machine sets the switch (and after the camera sequence that clears it) a
// unit without a stop request holds: its actuator is stopped and its follower does not move on.
TEST_F(AnimalUnitTest, UnitsHoldWhileTheyMayNotMove) {
  define(0, ANIMAL_BLOKE_ISC);
  CAnimal* unit = make(0);
  ASSERT_TRUE(unit && unit->getBrain());
  auto* actuator = static_cast<CountingActuator*>(unit->getBrain()->d_pActuator);
  struct Case {
    std::uint8_t mayMove;
    bool moves;
  };
  // Off, on and off again on the same unit: the switch has to be read in each step and not
  // remembered from the first.
  for (const Case& c : {Case{0, false}, Case{1, true}, Case{0, false}}) {
    getProjData()->d_unitsMayMove = c.mayMove;
    // The actuator's count runs on through all cases, so only the difference belongs to this step.
    const int stopsBefore = actuator->stops;
    EXPECT_EQ(unit->animate(STEP_MS), c.moves) << int(c.mayMove);
    EXPECT_EQ(actuator->stops - stopsBefore, c.moves ? 0 : 1) << int(c.mayMove);
  }
  EXPECT_FALSE(unit->isHeld());  // the switch is no stop request
}

TEST_F(AnimalUnitTest, DefinitionIndexesOutsideTheTableOrInactiveAreRefused) {
  define(0, ANIMAL_STEG);
  // Slot 1 is inside the table but was never defined, 51 is beyond it, and 0xFFFFFFFF would be -1
  // if the index were compared as a signed number.
  for (std::uint32_t index : {1u, 50u, 51u, 0xFFFFFFFFu}) {
    AssertCapture capture;
    TAnimalCreationRecord record;
    record.defIndex = index;
    static const float angles[3] = {0, 0, 0};
    record.orientation = angles;
    std::uint32_t handle = 0;
    EXPECT_FALSE(objects->createObjectOfTypeWithHandle(&handle, ANIMAL_STEG, 0, &record)) << index;
    EXPECT_GE(capture.count(), 1u);
  }
  // The refused creations must not leave units behind in the resource manager's slots.
  EXPECT_EQ(animals->liveCount(), 0u);
  Vector3 at;
  AssertCapture capture;
  EXPECT_EQ(mgr->spawnAnimal(1, &at, nullptr, 0, 0), nullptr);
  EXPECT_EQ(mgr->spawnAnimal(51, &at, nullptr, 0, 0), nullptr);
  EXPECT_EQ(mgr->spawnAnimal(700, &at, nullptr, 0, 0), nullptr);
  EXPECT_TRUE(capture.sawMessage("animal not active - id = 1 - ") || capture.count() > 0);
}

// Two different values are used, so that a getter answering with the other distance fails.
TEST_F(AnimalUnitTest, FadeAndDrawDistancesAreTheirOwnValues) {
  TAnimalDefSlot& slot = define(0, ANIMAL_STEG);
  slot.aiDef.d_fadeDistance = 4000.0f;
  slot.aiDef.d_drawDistance = 6000.0f;
  CAnimal* unit = make(0);
  ASSERT_TRUE(unit);
  EXPECT_EQ(unit->getFadeDistance(), 4000.0f);
  EXPECT_EQ(unit->getDrawDistance(), 6000.0f);
}

TEST_F(AnimalUnitTest, InstanceScriptBlocksSetUpUnits) {
  define(0, ANIMAL_STEG);
  define(1, ANIMAL_BLOKE_EF);
  // Writes the text of one unit's block. An empty herd gives Is_In_Herd 0 and no Herd line, an
  // empty route gives no Route line, and withController false leaves out controllerIdx, which the
  // block cannot do without.
  auto blockText = [](const char* cls, const char* name, int def, const std::string& herd, const std::string& route,
                      bool withController = true) {
    std::string t = std::string(cls) + "\n{\ninstancename\t" + name + "\nIs_In_Herd\t" + (herd.empty() ? "0" : "1") +
                    "\n";
    if (!herd.empty()) t += "Herd\t" + herd + "\n";
    if (withController) t += "controllerIdx\t6\n";
    t += "aiDefIdx\t" + std::to_string(def) + "\nPosition\t10, 20, 30\nOrientation\t0, 0, 1.5\n";
    if (!route.empty()) t += "Route\t" + route + "\n";
    return t + "Permanently_active\t1\nLeave_mech\t1\n}\n";
  };
  struct Case {
    std::uint32_t typeId;
    int def;
    std::string herd, route;
    bool withController;
    bool made;
  };
  // One character more than the longest name accepted, which is 63.
  const std::string longName(64, 'h');
  const Case cases[] = {
      {ANIMAL_BLOKE_EF, 1, "", "patrol", true, true},
      {ANIMAL_STEG, 0, "", "", true, true},
      {ANIMAL_STEG, 0, longName, "", true, false},         // a herd name of 64 characters
      {ANIMAL_STEG, 0, "", longName, true, false},         // a route name of 64 characters
      {ANIMAL_STEG, 0, std::string(63, 'h'), "", true, true},  // 63 fit (the herd is not there)
      {ANIMAL_STEG, 0, "", "", false, false},              // controllerIdx missing
      {ANIMAL_STEG, 7, "", "", true, false},               // definition not in use
      {ANIMAL_STEG, 51, "", "", true, false},              // beyond the table
  };
  int n = 0;
  for (const Case& c : cases) {
    AssertCapture capture;
    // A name of its own for each case, because the unit is looked up by it below and the earlier
    // units are still there.
    const std::string name = "unit" + std::to_string(n++);
    std::string text = blockText(c.typeId == ANIMAL_STEG ? "AnimalSteg" : "Animal_Bloke_EF", name.c_str(), c.def,
                                 c.herd, c.route, c.withController);
    char* cursor = text.data();
    CBlock* block = nullptr;
    ASSERT_TRUE(parseBlock(&cursor, &block, 0, 16) && block);
    // Owns the block to the end of the round, so it outlives both the creation and postLoad() and
    // is freed on the early continue too.
    std::unique_ptr<CBlock> owned(block);
    objects->createObjectOfTypeFromBlock(c.typeId, block, 0);
    // The creation's outcome is read from the name table: a refused unit is not found there, and
    // the cast of null stays null.
    auto* unit = dynamic_cast<CAnimal*>(objects->findInNameTable(name.c_str()));
    EXPECT_EQ(unit != nullptr, c.made) << name;
    if (!unit) continue;
    unit->postLoad();
    EXPECT_EQ(unit->d_position.z, 30.0f);
    EXPECT_FLOAT_EQ(unit->d_orientation.z, 1.5f);
    EXPECT_TRUE(unit->d_permanentlyActive);
    EXPECT_TRUE(unit->getBrain()->d_leaveMech);
    // Null for the unit with the 63-character herd name too: a herd that does not exist is no
    // reason to refuse the unit.
    EXPECT_EQ(unit->d_pMyHerd, nullptr);
    // A steg placed by the script is worth 0, while the bloke keeps 10.
    EXPECT_EQ(unit->d_unitClassValue, c.typeId == ANIMAL_STEG ? 0 : 10);
    EXPECT_EQ(unit->d_team, c.typeId == ANIMAL_STEG ? UNIT_TEAM_NEUTRAL : UNIT_TEAM_EF);
  }
  // Of all the units made here only the Animal_Bloke_EF is an enemy; the neutral stegs and the
  // refused blocks add nothing.
  EXPECT_EQ(CAnimal::s_numEnemies, 1);
}

// Such a unit is built without a creation record, so it has no definition to take a brain from. It
// still has to be enabled and to have a shape.
TEST_F(AnimalUnitTest, AUnitMadeFromANetworkCreateMessageIsAPlainBodyOthersCollideWith) {
  AssertCapture asserts;
  auto* unit = dynamic_cast<CAnimal*>(static_cast<CGameObject*>(objects->createEmptyObject(ANIMAL_BLOKE_ISC)));
  ASSERT_NE(unit, nullptr);
  EXPECT_EQ(unit->getBrain(), nullptr);
  EXPECT_TRUE(unit->d_enabled);
  auto* sphere = dynamic_cast<CCollisionSphere*>(unit->d_pCollisionObject);
  ASSERT_NE(sphere, nullptr);
  EXPECT_EQ(sphere->radius, 100.0f);
  // The sphere holds a pointer to the unit's own centre. It therefore follows the unit without
  // being updated, and it must not be used after the unit is gone.
  EXPECT_EQ(sphere->position, &unit->d_centre);
  remove(unit);
  // The capture covers creation and removal, so a unit without a brain has to get through both
  // without an assert.
  EXPECT_EQ(asserts.count(), 0u);
}

}  // namespace animal_unit_test
