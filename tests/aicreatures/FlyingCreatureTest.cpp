// The flying creature's senses (who counts as an enemy, the kept target, hits from its own
// kind) and its actuator (firing on the way to a goal point only, through each of the fire
// test's conditions; the refused requests; death).
#include "CreatureFixture.h"

#include "Fenwold/flow/GameLogic.h"
#include "R3Adudez/ModelInst.h"
#include "ai/PathFollower.h"
#include "ai/PathMgr.h"
#include "support/NullTree.h"
#include "utility/blockFile.h"
#include "ai/WorldMgr.h"

#include <cmath>

namespace creature_fixture::flying_creature_test {
namespace {

using testing_support::AssertCapture;
using vehicle_fixture::HittingElement;

class FlyingCreatureTest : public CreatureWorld {
 protected:
  void SetUp() override {
    CreatureWorld::SetUp();
    getProjData()->setTree(&tree);
  }
  void TearDown() override {
    CGameLogic& logic = *getProjData()->getGameLogic();
    for (auto& player : logic.players) player.vadadHandle = 0;
    logic.numPlayers = 1;
    getProjData()->setTree(nullptr);
    CreatureWorld::TearDown();
  }

  CAnimal* creature(const Vector3& at = Vector3()) {
    CAnimal* unit = make(DOODLEBUG_SLOT, at);
    EXPECT_TRUE(unit && bug(unit));
    if (!unit) return nullptr;
    body(unit)->d_physical.position = at;
    unit->d_leafIndex = 1;  // in the object tree
    return unit;
  }
  static CDoodlebugAI* senses(CAnimal* unit) { return dynamic_cast<CDoodlebugAI*>(unit->getBrain()->d_pSenses); }
  static CFlightMotion* flight(CAnimal* unit) { return dynamic_cast<CFlightMotion*>(body(unit)); }
  static void players(std::initializer_list<CAnimal*> machines) {
    CGameLogic& logic = *getProjData()->getGameLogic();
    logic.numPlayers = 0;
    for (CAnimal* m : machines) logic.players[logic.numPlayers++].vadadHandle = m->getResourceHandle();
  }
  static std::uint32_t closestEnemy(CAnimal* unit) {
    const TSensedObject* e = world(unit)->d_pClosestEnemy;
    return e ? e->d_handle : 0;
  }

  testing_support::NullTree tree;
};

TEST_F(FlyingCreatureTest, PlayersTeamsAreEnemiesAndOtherCreaturesCountTwice) {
  CAnimal* me = creature();
  CAnimal* other = creature(Vector3(100, 0, 0));
  CAnimal* player = machine(Vector3(200, 0, 0));
  CAnimal* soldier = make(BLOKE_SLOT, Vector3(300, 0, 0));
  ASSERT_TRUE(me && other && player && soldier);
  CDoodlebugAI* s = senses(me);
  s->d_sightRange = s->d_hearRange = 1000;
  const Vector3 east(1, 0, 0);
  // (object, its team, the query goes on, enemies, own kind, neutral) cumulatively.
  struct {
    CAnimal* object;
    std::int32_t team;
    bool goesOn;
    std::uint32_t enemies, ownKind, neutral;
  } const table[] = {
      {other, 0, true, 0, 1, 1}, {soldier, 1, true, 0, 1, 2}, {soldier, 6, false, 1, 1, 2},
      {player, 3, false, 2, 1, 2}, {other, 4, false, 3, 2, 2},
  };
  for (const auto& row : table) {
    row.object->d_team = row.team;
    EXPECT_EQ(s->notice(row.object->getResourceHandle(), 200 * 200, &east), row.goesOn) << row.team;
    EXPECT_EQ(world(me)->d_numEnemies, row.enemies) << row.team;
    EXPECT_EQ(world(me)->d_numOwnKind, row.ownKind) << row.team;
    EXPECT_EQ(world(me)->d_numObjects, row.neutral) << row.team;
  }
  // Only a creature's body registers anything.
  CAnimal* grazerBody = make(STEG_SLOT);
  auto* borrowed = new CDoodlebugAI(grazerBody->getBrain(), world(grazerBody));
  EXPECT_TRUE(borrowed->notice(player->getResourceHandle(), 100, &east));
  EXPECT_EQ(world(grazerBody)->d_numEnemies, 0u);
  delete borrowed;
}

TEST_F(FlyingCreatureTest, TheChosenPlayerIsKeptForTwoSecondsWhenAnotherComesCloser) {
  CAnimal* me = creature(Vector3(0, 0, 500));
  CAnimal* first = machine(Vector3(800, 0, 500));
  CAnimal* second = machine(Vector3(1500, 0, 500));
  ASSERT_TRUE(me && first && second);
  senses(me)->d_sightRange = senses(me)->d_hearRange = 3000;
  players({first, second});
  senses(me)->sense();
  EXPECT_EQ(closestEnemy(me), first->getResourceHandle());
  const std::uint32_t chosenAt = getProjData()->gameTime;

  // The second comes closer, and is sensed first from now on: the kept target is found by
  // its handle wherever its entry lands in the refilled table.
  second->d_position = Vector3(300, 0, 500);
  players({second, first});
  for (std::uint32_t t : {500u, 1999u}) {
    getProjData()->gameTime = chosenAt + t;
    senses(me)->sense();
    EXPECT_EQ(closestEnemy(me), first->getResourceHandle()) << t;
    ASSERT_TRUE(world(me)->d_pClosestEnemy);
    EXPECT_EQ(world(me)->d_pClosestEnemy->d_distanceSq, 800u * 800u) << t;
  }
  getProjData()->gameTime = chosenAt + 2000;
  senses(me)->sense();
  EXPECT_EQ(closestEnemy(me), second->getResourceHandle());
  EXPECT_EQ(world(me)->d_targetTime, chosenAt + 2000);

  // A target that is no longer sensed is dropped at once.
  getProjData()->gameTime += 100;
  players({first});
  senses(me)->sense();
  EXPECT_EQ(closestEnemy(me), first->getResourceHandle());
  EXPECT_EQ(world(me)->d_targetHandle, first->getResourceHandle());
  // Outside the object tree nothing is sensed.
  me->d_leafIndex = 0xFFFF;
  players({second});
  senses(me)->sense();
  EXPECT_EQ(closestEnemy(me), first->getResourceHandle());
}

TEST_F(FlyingCreatureTest, ItsOwnKindsShotsPassAndOthersKillOnce) {
  CAnimal* me = creature();
  CAnimal* swarmMate = creature(Vector3(100, 0, 0));
  CAnimal* player = machine(Vector3(200, 0, 0));
  ASSERT_TRUE(me && swarmMate && player);
  CDoodlebugAI* s = senses(me);
  getWorldMgr()->setDamageEnabled(true);
  Marksman* shooter = marksman();
  ASSERT_TRUE(shooter);
  HittingElement friendly(500), hostile(60);
  friendly.d_ownerHandle = swarmMate->getResourceHandle();
  hostile.d_ownerHandle = shooter->getResourceHandle();
  s->onHit(&friendly, 0, 0);
  EXPECT_EQ(me->d_health, 100);
  EXPECT_FALSE(world(me)->d_touched);

  getWorldMgr()->setDamageEnabled(false);
  for (int i = 0; i < 3; ++i) s->onHit(&hostile, 0, 0);
  EXPECT_EQ(me->d_health, 100);
  EXPECT_FALSE(world(me)->d_amDead);

  getWorldMgr()->setDamageEnabled(true);
  s->onHit(&hostile, 0, 0);
  EXPECT_EQ(me->d_health, 40);
  s->onHit(&hostile, 0, 0);
  EXPECT_EQ(me->d_health, 0);  // never below 0
  EXPECT_TRUE(world(me)->d_amDead);
  s->onHit(&hostile, 0, 0);
  EXPECT_EQ(shooter->kills, 1);
  // An owner that has gone: the damage is taken, no kill to report.
  CAnimal* other = creature(Vector3(500, 0, 0));
  HittingElement orphan(200);
  orphan.d_ownerHandle = 0xBAD;
  senses(other)->onHit(&orphan, 0, 0);
  EXPECT_TRUE(world(other)->d_amDead);
  // Herd animals and machines bumping into it do nothing; other contacts touch it.
  CAnimal* grazerBody = make(STEG_SLOT);
  s->onHit(grazerBody, 0, 0);
  s->onHit(player, 0, 0);
  EXPECT_FALSE(world(me)->d_touched);
  s->onHit(swarmMate, 0, 0);
  EXPECT_TRUE(world(me)->d_touched);
  EXPECT_EXIT(s->onHit(nullptr, 0, 0), ::testing::ExitedWithCode(FATAL_EXIT_CODE), "hit by nothing");
}

class FlyingCreatureFireTest : public FlyingCreatureTest {
 protected:
  void SetUp() override {
    FlyingCreatureTest::SetUp();
    me = creature(Vector3(0, 0, 1000));
    target = make(BLOKE_SLOT);
    ASSERT_TRUE(me && target);
    a = bug(me);
    CFlightDef& def = *flight(me)->d_pFlightDef;
    def.fireangle = 0.8f;
    def.cruiseDistanceSq = 1000.0f * 1000.0f;
    flight(me)->d_physical.forward = Vector3(1, 0, 0);
    a->d_runSpeed = 60.0f;
  }
  // The enemy placed at an angle from the creature's nose, its entry at a squared distance.
  void enemyAt(double degrees, std::uint32_t distanceSq, float range = 500.0f) {
    const double r = degrees * M_PI / 180.0;
    body(target)->d_physical.position =
        Vector3(static_cast<float>(range * std::cos(r)), static_cast<float>(range * std::sin(r)), 1000.0f);
    CWorldState& ws = *world(me);
    ws.d_enemies[0] = entryFor(target, distanceSq);
    ws.d_numEnemies = 1;
    ws.d_pClosestEnemy = &ws.d_enemies[0];
  }
  // One frame of a goal-point move (or a plain one); whether a shot left.
  bool frame(bool withGoal = true) {
    if (withGoal) a->moveTo(Vector3(1, 0, 0), 5000, 0, Vector3(5000, 0, 1000));
    else a->moveTo(Vector3(1, 0, 0), 5000, 0);
    // A fresh gun each frame: whether the last shot has cleared it is the weapon's business.
    gun = element(minRange, maxRange);
    a->d_pWeapon = aiWeapon({gun});
    fired().clear();
    a->actuate();
    a->d_pWeapon->d_pW->update(33);
    return !fired().empty();
  }

  CAnimal* me = nullptr;
  CAnimal* target = nullptr;
  CDoodlebugActuator* a = nullptr;
  Element_PROJECTILE* gun = nullptr;
  float minRange = 0.0f, maxRange = 3000.0f;
};

TEST_F(FlyingCreatureFireTest, FiresOnlyFlyingToAGoalWithTheEnemyNearAndAhead) {
  enemyAt(0.0, 500 * 500);
  EXPECT_FALSE(frame(false));
  EXPECT_FALSE(flight(me)->d_targetMode);
  EXPECT_TRUE(frame(true));
  EXPECT_TRUE(flight(me)->d_targetMode);
  EXPECT_EQ(gun->targetHandle, target->getResourceHandle());

  // At the cruise distance or beyond it: no shot.
  for (std::uint32_t distanceSq : {1000u * 1000u - 1u, 1000u * 1000u, 1200u * 1200u}) {
    enemyAt(0.0, distanceSq);
    EXPECT_EQ(frame(), distanceSq < 1000u * 1000u) << distanceSq;
  }
  // Exactly the fire angle's cosine does not fire.
  enemyAt(20.0, 500 * 500);
  Vector3 towards = body(target)->d_physical.position - body(me)->d_physical.position;
  towards.normalise();
  flight(me)->d_pFlightDef->fireangle = towards.x;
  EXPECT_FALSE(frame());
  flight(me)->d_pFlightDef->fireangle = std::nextafter(towards.x, 0.0f);
  EXPECT_TRUE(frame());
  // No enemy: nothing.
  world(me)->d_pClosestEnemy = nullptr;
  EXPECT_FALSE(frame());
}

TEST_F(FlyingCreatureFireTest, TheFireConeMatchesTheReference) {
  const auto cases = referenceCases("fire", scratch.path());
#ifndef QUARNEL_AICREATURES_PYTHON
  GTEST_SKIP() << "no Python with numpy";
#endif
  ASSERT_FALSE(cases.empty());
  for (const auto& c : cases) {
    flight(me)->d_pFlightDef->fireangle = static_cast<float>(c[0]);
    enemyAt(c[1], 500 * 500);
    EXPECT_EQ(frame(), c[2] != 0.0) << c[0] << " at " << c[1];
  }
}

TEST_F(FlyingCreatureFireTest, OnAPathOnlyTowardsCanFireWaypointsAndInsideTheElementsRange) {
  std::string text =
      "class_super_path\n{\nroute\n{\ninstancename\troute\nPosition_Parent\tSYS_NONE\nPosition\t0, 0, 0\n"
      "Orientation\t0, 0, 0\nGround_Relative_Waypoints\t0\nPositive_steps\t1\nPath_params\t0\nStop_moving\t0\n"
      "Stop_turning\t0\nFull_death\t0\nWaypoints\n{\nnum_array_items\t3\n";
  for (int i = 0; i < 3; ++i) {
    char line[256];
    std::snprintf(line, sizeof line,
                  "Waypoints%d\n{\nPosition\t%d, 0, 1000\nOrientation\t0, 0, 0\nRadius\t10\nCan_fire\t%d\n"
                  "Slave_all_guns\t0\nFollow_only\t0\nCan_Spawn_air\t0\nCan_Spawn_ground\t0\nStop_to_spawn\t0\n"
                  "Speed\t0\n}\n",
                  i, i * 2000, i == 1 ? 1 : 0);
    text += line;
  }
  text += "}\n}\n}\n";
  char* cursor = text.data();
  CBlock* block = nullptr;
  ASSERT_TRUE(parseBlock(&cursor, &block, 0, 16) && block);
  ASSERT_TRUE(getWorldMgr()->getPathMgr()->loadPaths(block));
  delete block;
  CPathFollower* follower = me->getPathFollower();
  ASSERT_TRUE(follower);
  follower->followPath(getWorldMgr()->getPathMgr()->getPathIndex("route"), 0, -1);
  ASSERT_TRUE(follower->isPathActive());

  enemyAt(0.0, 500 * 500);
  follower->d_targetWayPoint = 0;  // next: waypoint 1, which may fire
  EXPECT_TRUE(frame());
  follower->d_targetWayPoint = 1;  // next: waypoint 2, which may not
  EXPECT_FALSE(frame());
  follower->d_targetWayPoint = 0;

  // Inside the element's minimum range, or beyond its maximum: no shot.
  minRange = 200.0f;
  maxRange = 600.0f;
  struct {
    std::uint32_t distance;
    bool fires;
  } const table[] = {{150, false}, {200, false}, {201, true}, {599, true}, {600, false}};
  for (const auto& row : table) {
    enemyAt(0.0, row.distance * row.distance);
    EXPECT_EQ(frame(), row.fires) << row.distance;
  }
}

TEST_F(FlyingCreatureFireTest, RefusedRequestsOnlyReportAndDeathFiresTheVolley) {
  const TSensedObject entry = entryFor(target, 100);
  {
    AssertCapture asserts;
    a->moveTo(Vector3(1, 0, 0), 5000, 1);
    EXPECT_TRUE(a->attack(&entry));
    EXPECT_EQ(a->d_state, ACT_MOVE);
    a->feed();
    const Vector3 east(1, 0, 0);
    a->turnToFace(&east);
    EXPECT_EQ(a->d_state, ACT_MOVE);
    a->look();
    EXPECT_EQ(a->d_state, ACT_WAIT);
    EXPECT_EQ(asserts.count(), 4u);
  }
  // A move runs out by time alone; unknown paces and states stop the program.
  a->moveTo(Vector3(1, 0, 0), 0, 0);
  step();
  a->actuate();
  EXPECT_EQ(a->d_state, ACT_NONE);
  EXPECT_EXIT(a->moveTo(Vector3(1, 0, 0), 100, 5, Vector3()), ::testing::ExitedWithCode(FATAL_EXIT_CODE),
              "unknown pace");
  a->d_state = ACT_FEED_ON;
  EXPECT_EXIT(a->actuate(), ::testing::ExitedWithCode(FATAL_EXIT_CODE), "flying creature");

  CModelInst model;
  model.transform.translation = Vector3(10, 20, 1000);
  flight(me)->setModelInstance(&model, 0);
  flight(me)->d_physical.forward = Vector3(0, 1, 0);
  Weapon* volley = makeWeapon();
  volley->elements[0] = element(0, 100);
  me->d_pDeathWeapon = volley;
  fired().clear();
  a->die();
  EXPECT_EQ(a->d_state, ACT_DIE);
  ASSERT_EQ(fired().size(), 1u);
  EXPECT_FLOAT_EQ(fired()[0].launch.x, 10.0f);
  EXPECT_NEAR(fired()[0].direction.y, 1.0f, 1e-5f);
  a->actuate();
  EXPECT_EQ(a->d_state, ACT_NONE);
  flight(me)->setModelInstance(nullptr, 0);
}

}  // namespace
}  // namespace creature_fixture::flying_creature_test
