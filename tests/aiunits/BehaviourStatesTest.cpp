// The behaviour states on a unit whose actuator records the requests and is idle when told:
// the Wait State's choice, the Run Away heard State's suppression off the path, the weapons
// fire state's refusal, the Avoiding State's mass rule and missing entry, and the Killed
// State's corpse delay.
#include "AnimalFixture.h"

#include "ai/AnimalClasses.h"
#include "ai/BehaviourStates.h"
#include "ai/Brain.h"
#include "ai/BrainKinds.h"
#include "ai/PathFollower.h"
#include "ai/PathMgr.h"
#include "utility/blockFile.h"
#include "ai/WorldMgr.h"
#include "ai/AnimalTypes.h"
#include "support/AssertCapture.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <memory>
#include <string>
#include <vector>

namespace behaviour_states_test {

using namespace animal_fixture;
using testing_support::AssertCapture;

namespace {

struct Request {
  std::string what;
  Vector3 direction;
  std::uint32_t duration = 0;
  std::int32_t pace = 0;
};

class ScriptedActuator : public CActuator {
 public:
  using CActuator::CActuator;
  void actuate() override {}
  bool isIdle() override { return idle; }
  void stop() override { record("stop"); }
  void moveTo(const Vector3& d, std::uint32_t ms, std::int32_t pace) override { record("moveTo", d, ms, pace); }
  void moveDirect(const Vector3&, std::uint32_t) override {}
  bool attack(const TSensedObject*) override {
    record("attack");
    return attackAnswer;
  }
  void standFast(std::uint32_t) override {}
  void die() override { record("die"); }
  void look() override { record("look"); }
  void feed() override { record("feed"); }
  void turnToFace(const Vector3* d) override { record("turnToFace", *d); }
  std::int32_t drawDebug(std::int32_t, std::int32_t y) override { return y; }

  void record(const char* what, const Vector3& d = Vector3(), std::uint32_t ms = 0, std::int32_t pace = 0) {
    requests.push_back(Request{what, d, ms, pace});
    // A move, a turn or dying keeps the actuator busy for the rest of the step.
    const std::string w = what;
    if (w == "moveTo" || w == "turnToFace" || w == "die") idle = false;
  }

  bool idle = true;
  bool attackAnswer = true;
  std::vector<Request> requests;
};

void scriptedParts(CBrain* brain) {
  if (!brain->d_pMotion) brain->d_pMotion = new CNoMotion;
  if (!brain->d_pWorldState) brain->d_pWorldState = new CWorldState;
  if (!brain->d_pSenses) brain->d_pSenses = new CountingSenses(brain, brain->d_pWorldState);
  if (!brain->d_pActuator) brain->d_pActuator = new ScriptedActuator(brain);
  brain->d_pStateData = &brain->d_pWorldState->d_stateData;
}

// One straight path of three waypoints along x, 100 wide; canFire: the units on it may fire.
std::string straightPath(bool canFire = false) {
  std::string t = "class_super_path\n{\nroad\n{\ninstancename\troad\nPosition_Parent\tSYS_NONE\n"
                  "Position\t0, 0, 0\nOrientation\t0, 0, 0\nGround_Relative_Waypoints\t0\nPositive_steps\t1\n"
                  "Path_params\t0\nStop_moving\t0\nStop_turning\t0\nFull_death\t0\nWaypoints\n{\nnum_array_items\t3\n";
  for (int j = 0; j < 3; ++j) {
    t += "Waypoints" + std::to_string(j) + "\n{\nPosition\t" + std::to_string(j * 1000) +
         ", 0, 0\nOrientation\t0, 0, 0\nRadius\t100\n";
    t += std::string("Can_fire\t") + (canFire ? "1" : "0") + "\n";
    for (const char* key : {"Slave_all_guns", "Follow_only", "Can_Spawn_air", "Can_Spawn_ground", "Stop_to_spawn"})
      t += std::string(key) + "\t0\n";
    t += "Speed\t0\n}\n";
  }
  return t + "}\n}\n}\n";
}

}  // namespace

class BehaviourStatesTest : public AnimalWorld {
 protected:
  void SetUp() override {
    AnimalWorld::SetUp();
    CBrain::s_giveParts = scriptedParts;
    define(STEG, ANIMAL_STEG);
    unit = make(STEG, Vector3(500, 0, 0));
    ASSERT_TRUE(unit);
    brain = unit->getBrain();
    actuator = static_cast<ScriptedActuator*>(brain->d_pActuator);
    ws = brain->d_pWorldState;
    data = &ws->d_stateData;
    getProjData()->gameTime = 10000;
  }

  void at(std::uint32_t ms) { getProjData()->gameTime = ms; }

  // The unit follows the straight path, inside or outside its corridor.
  void onPath(bool outside, bool canFire = false) {
    std::string text = straightPath(canFire);
    char* cursor = text.data();
    CBlock* block = nullptr;
    ASSERT_TRUE(parseBlock(&cursor, &block, 0, 16) && block);
    std::unique_ptr<CBlock> owned(block);
    ASSERT_TRUE(getWorldMgr()->getPathMgr()->loadPaths(block));
    CPathFollower* f = unit->getPathFollower();
    f->followPath(0, 0, -1);
    ASSERT_EQ(f->d_pathIdx, 0);
    f->d_outside = outside ? 1 : 0;
  }

  static constexpr std::uint32_t STEG = 1, TANK = 2;
  CAnimal* unit = nullptr;
  CBrain* brain = nullptr;
  ScriptedActuator* actuator = nullptr;
  CWorldState* ws = nullptr;
  CFStateData* data = nullptr;
};

// Looking and turning never follow themselves; looking comes up only in the one-in-ten draw.
TEST_F(BehaviourStatesTest, TheWaitStateNeverLooksTwiceInARow) {
  CWaitState wait(brain);
  std::vector<int> counts(4, 0);
  std::int32_t previous = wait.d_activity;
  for (int i = 0; i < 3000; ++i) {
    wait.chooseActivity();
    ASSERT_GE(wait.d_activity, 0);
    ASSERT_LE(wait.d_activity, 2);
    if (wait.d_activity == CWaitState::LOOKING) {
      ASSERT_NE(previous, CWaitState::LOOKING) << "at choice " << i;
    }
    ++counts[wait.d_activity];
    previous = wait.d_activity;
  }
  EXPECT_GT(counts[CWaitState::LOOKING], 30);
  EXPECT_LT(counts[CWaitState::LOOKING], 3000 / 10);
  EXPECT_GT(counts[CWaitState::WAITING], 1000);
  EXPECT_GT(counts[CWaitState::FEEDING], 1000);
}

// Looking: a turn of 60 degrees either way, then a look once the turn is done, then the end.
TEST_F(BehaviourStatesTest, TheWaitStatesLookTurnsSixtyDegreesThenLooks) {
  CWaitState wait(brain);
  brain->getMotionController()->d_physical.forward = Vector3(1, 0, 0);
  wait.d_activity = CWaitState::WAITING;
  do {
    actuator->requests.clear();
    wait.chooseActivity();
  } while (wait.d_activity != CWaitState::LOOKING);
  ASSERT_EQ(actuator->requests.size(), 1u);
  const Request& turn = actuator->requests[0];
  EXPECT_EQ(turn.what, "turnToFace");
  EXPECT_NEAR(turn.direction.x, 0.5f, 1e-5f);
  EXPECT_NEAR(std::fabs(turn.direction.y), 0.8660254f, 1e-5f);
  EXPECT_EQ(turn.direction.z, 0.0f);
  EXPECT_TRUE(wait.d_turnStarted);
  ws->d_ownKindSeparation = 1;
  actuator->idle = false;
  data->type = CFStateData::DURING;
  EXPECT_TRUE(wait.during(data));
  actuator->idle = true;
  EXPECT_TRUE(wait.during(data));
  EXPECT_EQ(actuator->requests.back().what, "look");
  EXPECT_FALSE(wait.d_turnStarted);
  EXPECT_FALSE(wait.during(data));
  EXPECT_EQ(data->type, CFStateData::END);
}

// Fleeing that takes the unit out of its path's corridor stops, and may not start again for
// 2000 ms.
TEST_F(BehaviourStatesTest, RunningAwayOffThePathIsBlockedForTwoSeconds) {
  onPath(false);
  CRunAwayHeardState run(brain);
  ws->d_enemyHeard = true;
  ws->d_enemies[0].d_direction = Vector3(0, 1, 0);
  ws->d_numEnemies = 1;
  ws->d_pClosestEnemy = &ws->d_enemies[0];
  ASSERT_TRUE(run.test(data));
  ASSERT_FALSE(run.begin(data));
  ASSERT_EQ(actuator->requests.back().what, "moveTo");
  EXPECT_EQ(actuator->requests.back().direction.y, -1.0f);  // away from the enemy
  EXPECT_GE(actuator->requests.back().duration, 3000u);
  EXPECT_LT(actuator->requests.back().duration, 6000u);
  EXPECT_EQ(actuator->requests.back().pace, 0);

  actuator->idle = false;
  EXPECT_TRUE(run.during(data));
  unit->getPathFollower()->d_outside = 1;
  at(12000);
  EXPECT_FALSE(run.during(data));
  EXPECT_EQ(data->type, CFStateData::SELECT);
  unit->getPathFollower()->d_outside = 0;
  for (std::uint32_t t : {12000u, 13000u, 13999u}) {
    at(t);
    EXPECT_FALSE(run.test(data)) << t;
  }
  at(14000);
  EXPECT_TRUE(run.test(data));
  EXPECT_EQ(run.d_suppressedUntil, 0u);
}

// A stamped volley older than 1000 ms makes the state hold fire for 2000 ms.
TEST_F(BehaviourStatesTest, TheWeaponsFireStateHoldsFireAfterAnOldVolley) {
  CWeaponsFireState fire(brain);
  ws->d_enemySeen = true;
  fire.d_firedStamp = 9000;
  at(10000);
  EXPECT_FALSE(fire.test(data));
  EXPECT_EQ(fire.d_firedStamp, 9000u) << "a stamp 1000 ms old is not too old yet";
  EXPECT_EQ(fire.d_nextAllowedStart, 0u);
  at(10001);
  EXPECT_FALSE(fire.test(data));
  EXPECT_EQ(fire.d_firedStamp, 0u);
  EXPECT_EQ(fire.d_nextAllowedStart, 12001u);
  at(12000);
  EXPECT_FALSE(fire.test(data));
  EXPECT_EQ(fire.d_nextAllowedStart, 12001u);
  at(12001);
  fire.test(data);  // no weapon: still no, but the hold is over
  EXPECT_EQ(fire.d_nextAllowedStart, 0u);
  // A burning unit does not fire at all.
  ws->d_onFire = true;
  fire.d_firedStamp = 1;
  EXPECT_FALSE(fire.test(data));
  EXPECT_EQ(fire.d_firedStamp, 1u);
}

// On a waypoint where it may fire, a unit whose enemy flags outlive the enemy entry (no enemy
// about any more) does not fire and asks for no element to fire at nothing.
TEST_F(BehaviourStatesTest, TheWeaponsFireStateWithNoEnemyEntryHoldsFireQuietly) {
  onPath(false, true);
  const TWaypointData* next = unit->getPathFollower()->getNextWaypointData();
  ASSERT_TRUE(next && (next->flags & 0x02)) << "a Can_fire waypoint ahead";
  CWeaponsFireState fire(brain);
  AssertCapture asserts;
  for (const bool seen : {true, false}) {
    ws->d_enemySeen = seen;
    ws->d_enemyHeard = !seen;
    ws->d_pClosestEnemy = nullptr;
    EXPECT_FALSE(fire.test(data)) << seen;
  }
  EXPECT_FALSE(asserts.sawExpression("pTgt"));
  EXPECT_TRUE(asserts.failures().empty());
}

// The attack's end stamps the volley when the actuator fired, and clears it when it did not.
TEST_F(BehaviourStatesTest, TheWeaponsFireStateBeginsWithAStopAndAnAttack) {
  CWeaponsFireState fire(brain);
  actuator->attackAnswer = false;
  EXPECT_FALSE(fire.begin(data));
  ASSERT_EQ(actuator->requests.size(), 2u);
  EXPECT_EQ(actuator->requests[0].what, "stop");
  EXPECT_EQ(actuator->requests[1].what, "attack");
  EXPECT_EQ(data->type, CFStateData::END);
  actuator->attackAnswer = true;
  EXPECT_FALSE(fire.begin(data));
  EXPECT_EQ(data->type, CFStateData::DURING);
}

// Which objects a close unit swerves round: not one much lighter than itself, unless either
// mass is 0 or the object cannot be moved.
TEST_F(BehaviourStatesTest, AvoidingSkipsMuchLighterMovableObjects) {
  CAnimal* other = make(STEG, Vector3(600, 0, 0));
  ASSERT_TRUE(other);
  CAvoidingState avoid(brain);
  ws->d_separation = CWorldState::SEPARATION_CLOSE;
  ws->d_objects[0].d_handle = other->getResourceHandle();
  ws->d_numObjects = 1;
  struct Case {
    float otherMass, myMass;
    bool movable, avoided;
  };
  for (const Case& c : {Case{24.0f, 100.0f, true, false}, Case{25.0f, 100.0f, true, true},
                        Case{0.0f, 100.0f, true, true}, Case{24.0f, 0.0f, true, true},
                        Case{1.0f, 100.0f, false, true}}) {
    other->mass = c.otherMass;
    other->movable = c.movable;
    unit->mass = c.myMass;
    ws->d_pClosest = &ws->d_objects[0];
    EXPECT_EQ(avoid.test(data), c.avoided) << c.otherMass << " against " << c.myMass << " movable " << c.movable;
  }
  // Not close, or nothing closest: nothing to avoid (the separation is cleared then).
  ws->d_pClosest = nullptr;
  EXPECT_FALSE(avoid.test(data));
  EXPECT_EQ(ws->d_separation, CWorldState::SEPARATION_NONE);
}

// A unit on its route swerves only round what reaches into its corridor: one beside the
// route blocks nothing, and stepping aside from it would take the unit off its route for
// nothing (and back, over and over).
TEST_F(BehaviourStatesTest, OnItsRouteAUnitAvoidsOnlyWhatReachesIntoItsCorridor) {
  onPath(false);
  CPathFollower* f = unit->getPathFollower();
  f->d_targetWayPoint = 1;  // on its way from waypoint 0 to 1, corridor radius 100
  CAnimal* other = make(STEG, Vector3(700, 0, 0));
  ASSERT_TRUE(other);
  other->mass = unit->mass = 100.0f;
  other->movable = true;
  CAvoidingState avoid(brain);
  ws->d_objects[0].d_handle = other->getResourceHandle();
  ws->d_numObjects = 1;
  for (const auto& [y, avoided] : {std::pair{50.0f, true}, std::pair{-50.0f, true}, std::pair{3000.0f, false},
                                   std::pair{-3000.0f, false}}) {
    other->d_centre = Vector3(700, y, 0);
    if (CObjAnimInstance* m = other->motion()) m->d_physical.position = other->d_centre;
    ws->d_separation = CWorldState::SEPARATION_CLOSE;
    ws->d_pClosest = &ws->d_objects[0];
    EXPECT_EQ(avoid.test(data), avoided) << "other at y " << y;
  }
}

// Two mates side by side, facing the same way, steer apart (each away from the other) rather
// than walking on side by side; one right behind leaves the body walking straight on.
TEST_F(BehaviourStatesTest, MatesSideBySideSteerApart) {
  CAnimal* mate = make(STEG, Vector3(0, 100, 0));
  ASSERT_TRUE(mate && mate->getBrain() && unit->d_pCollisionObject && mate->d_pCollisionObject);
  CAvoidingState mine(brain), theirs(mate->getBrain());
  unit->motion()->d_physical.forward = mate->motion()->d_physical.forward = Vector3(1, 0, 0);
  unit->d_centre = Vector3(0, 0, 0);
  mate->d_centre = Vector3(0, 100, 0);
  Vector3 dMine, dTheirs;
  ASSERT_TRUE(mine.avoidingDirection(mate, &dMine));
  ASSERT_TRUE(theirs.avoidingDirection(unit, &dTheirs));
  const float half = std::sqrt(0.5f);
  EXPECT_NEAR(dMine.x, half, 1e-5f);
  EXPECT_NEAR(dMine.y, -half, 1e-5f);
  EXPECT_NEAR(dTheirs.x, half, 1e-5f);
  EXPECT_NEAR(dTheirs.y, half, 1e-5f);
  mate->d_centre = Vector3(-100, 0, 0);
  ASSERT_TRUE(mine.avoidingDirection(mate, &dMine));
  EXPECT_NEAR(dMine.x, 1.0f, 1e-5f);
  EXPECT_NEAR(dMine.y, 0.0f, 1e-5f);
}

// Two mates let out on one spot have no way round each other: each steps aside its own way,
// over the ground, rather than both walking on the way they face, one on top of the other.
TEST_F(BehaviourStatesTest, MatesOnOneSpotStepAsideEachItsOwnWay) {
  CAnimal* mate = make(STEG, Vector3(0, 0, 0));
  ASSERT_TRUE(mate && mate->getBrain() && unit->d_pCollisionObject && mate->d_pCollisionObject);
  CAvoidingState mine(brain), theirs(mate->getBrain());
  unit->motion()->d_physical.forward = mate->motion()->d_physical.forward = Vector3(1, 0, 0);
  unit->d_centre = mate->d_centre = Vector3(0, 0, 0);
  crt::srand(7);
  Vector3 dMine, dTheirs;
  ASSERT_TRUE(mine.avoidingDirection(mate, &dMine));
  ASSERT_TRUE(theirs.avoidingDirection(unit, &dTheirs));
  for (const Vector3& d : {dMine, dTheirs}) {
    EXPECT_NEAR(d.length(), 1.0f, 1e-4f);
    EXPECT_EQ(d.z, 0.0f);
  }
  EXPECT_LT(dMine.dot(dTheirs), 0.9999f) << "both the same way";
}

// A step aside keeps its time and its order: asked again every step, a walking body turns to
// its heading anew every step and never walks, and a step renewed every step never ends while
// the other stays close. It is ordered again only when the way round turns, for the time
// left, and ends when that has run out however close the other still is.
TEST_F(BehaviourStatesTest, AStepAsideRunsItsTimeAndIsNotOrderedEveryStep) {
  CAnimal* other = make(STEG, Vector3(600, 50, 0));
  ASSERT_TRUE(other && unit->d_pCollisionObject && other->d_pCollisionObject);
  other->mass = unit->mass = 100.0f;
  other->movable = true;
  unit->motion()->d_physical.forward = Vector3(1, 0, 0);
  unit->d_centre = Vector3(500, 0, 0);
  other->d_centre = Vector3(600, 50, 0);
  CAvoidingState avoid(brain);
  ws->d_objects[0].d_handle = other->getResourceHandle();
  ws->d_numObjects = 1;
  ws->d_separation = CWorldState::SEPARATION_CLOSE;
  ws->d_pClosest = &ws->d_objects[0];
  ASSERT_TRUE(avoid.test(data));
  at(10000);
  data->type = CFStateData::BEGIN;
  EXPECT_FALSE(avoid.begin(data));
  ASSERT_EQ(actuator->requests.size(), 1u);
  EXPECT_EQ(actuator->requests[0].what, "moveTo");
  EXPECT_EQ(actuator->requests[0].duration, 1500u);
  EXPECT_EQ(actuator->requests[0].pace, 2);
  const Vector3 first = actuator->requests[0].direction;
  EXPECT_LT(first.y, 0.0f);  // past the other's right side
  // The other stays where it is: the step aside goes on as ordered.
  for (std::uint32_t t = 10033; t < 11000; t += 33) {
    at(t);
    EXPECT_TRUE(avoid.during(data)) << t;
  }
  EXPECT_EQ(actuator->requests.size(), 1u);
  // It moves across the body's way: the way round turns, for the 500 ms left.
  other->d_centre = Vector3(600, -50, 0);
  at(11000);
  EXPECT_TRUE(avoid.during(data));
  ASSERT_EQ(actuator->requests.size(), 2u);
  EXPECT_GT(actuator->requests[1].direction.y, 0.0f);
  EXPECT_EQ(actuator->requests[1].duration, 500u);
  // Its time over, the state ends though the other is as close as before (and the actuator
  // has not yet told it is idle).
  at(11500);
  EXPECT_TRUE(avoid.during(data));
  at(11501);
  EXPECT_FALSE(avoid.during(data));
  EXPECT_EQ(data->type, CFStateData::END);
  EXPECT_TRUE(avoid.test(data));
  EXPECT_EQ(actuator->requests.size(), 2u);
}

// Beginning to avoid with no closest entry left ends the state without steering anywhere.
TEST_F(BehaviourStatesTest, AvoidingWithNothingClosestEndsAtOnce) {
  CAvoidingState avoid(brain);
  ws->d_pClosest = nullptr;
  data->type = CFStateData::BEGIN;
  EXPECT_FALSE(avoid.begin(data));
  EXPECT_EQ(data->type, CFStateData::END);
  EXPECT_TRUE(actuator->requests.empty());
}

// A killed unit lies for the corpse delay, then leaves its corpse and goes; a gibbed one
// goes at once.
TEST_F(BehaviourStatesTest, AKilledUnitLiesFiveSecondsUnlessGibbed) {
  for (bool gibbed : {false, true}) {
    SCOPED_TRACE(gibbed ? "gibbed" : "whole");
    CAnimal* victim = make(STEG, Vector3(900, 0, 0));
    ASSERT_TRUE(victim);
    dynamic_cast<CAnimalWalker*>(victim)->d_gibbed = gibbed ? 1 : 0;
    CBrain* b = victim->getBrain();
    auto* a = static_cast<ScriptedActuator*>(b->d_pActuator);
    CFStateData* d = &b->d_pWorldState->d_stateData;
    b->d_pWorldState->d_amDead = true;
    CKilledState killed(b);
    ASSERT_TRUE(killed.test(d));
    at(20000);
    EXPECT_FALSE(killed.begin(d));
    EXPECT_EQ(a->requests.back().what, "die");
    a->idle = true;
    EXPECT_FALSE(killed.during(d));
    EXPECT_EQ(d->type, CFStateData::END);
    EXPECT_EQ(killed.d_deathTime, 20000u);
    at(24999);
    EXPECT_TRUE(killed.end(d));
    EXPECT_EQ(victim->d_queuedForDeletion, gibbed);
    at(25000);
    EXPECT_TRUE(killed.end(d));
    EXPECT_TRUE(victim->d_queuedForDeletion);
  }
}

// The path follower state heads for the target waypoint at the pace its successor asks for.
TEST_F(BehaviourStatesTest, ThePathFollowerHeadsForItsTargetWaypoint) {
  onPath(false);
  CPathFollowerState follow(brain);
  brain->getMotionController()->d_physical.position = Vector3(500, 300, 0);
  ASSERT_TRUE(follow.test(data));
  std::int32_t target = -1;
  const Vector3 goal = *unit->getPathFollower()->getTargetWaypoint(&target);
  EXPECT_FALSE(follow.begin(data));
  const Request& r = actuator->requests.back();
  EXPECT_EQ(r.what, "moveTo");
  Vector3 expected = goal - Vector3(500, 300, 0);
  expected.normalise();
  EXPECT_NEAR(r.direction.x, expected.x, 1e-4f);
  EXPECT_NEAR(r.direction.y, expected.y, 1e-4f);
  EXPECT_EQ(r.duration, 500u);
  EXPECT_EQ(r.pace, 0);  // the waypoints' speed 0: run
  // The pace by the next waypoint's speed bits: walk wins over run, neither keeps the pace.
  CPath* path = getWorldMgr()->getPathMgr()->getPath(0);
  for (auto [flags, pace] : {std::pair{0x08u, 1}, std::pair{0x04u, 0}, std::pair{0x0Cu, 1}, std::pair{0x10u, 2},
                             std::pair{0x00u, 2}}) {
    for (std::uint32_t w = 0; w < path->numWaypoints; ++w) path->pWaypointData[w].flags = flags;
    follow.begin(data);
    EXPECT_EQ(actuator->requests.back().pace, pace) << std::hex << flags;
  }
  // Holding or dead: no.
  unit->getPathFollower()->d_holding = 1;
  EXPECT_FALSE(follow.test(data));
  unit->getPathFollower()->d_holding = 0;
  ws->d_amDead = true;
  EXPECT_FALSE(follow.test(data));
}

// The states of a herd animal and of a land vehicle fed scripted worlds give the state ids
// and actuator requests of the Python reference (states_reference.py).
TEST_F(BehaviourStatesTest, StateTracesMatchTheReference) {
#ifndef QUARNEL_AIUNITS_PYTHON
  GTEST_SKIP() << "no Python";
#else
  const std::string folder = scratch.path() + "/states";
  const std::string command = std::string(QUARNEL_AIUNITS_PYTHON) + " " + QUARNEL_AIUNITS_TEST_DIR +
                              "/states_reference.py " + folder;
  ASSERT_EQ(std::system(command.c_str()), 0);
  define(TANK, ANIMAL_LANDVEHICLE_EF);
  auto text = [](const Request& r) {
    char line[160];
    const Vector3& d = r.direction;
    if (r.what == "moveTo")
      std::snprintf(line, sizeof line, "moveTo %.3f %.3f %.3f %u %d", d.x + 0.0f, d.y + 0.0f, d.z + 0.0f, r.duration,
                    r.pace);
    else if (r.what == "turnToFace")
      std::snprintf(line, sizeof line, "turnToFace %.3f %.3f %.3f", d.x + 0.0f, d.y + 0.0f, d.z + 0.0f);
    else
      std::snprintf(line, sizeof line, "%s", r.what.c_str());
    return std::string(line);
  };
  for (int n = 0;; ++n) {
    std::ifstream script(folder + "/script_" + std::to_string(n) + ".txt");
    std::ifstream expected(folder + "/expected_" + std::to_string(n) + ".txt");
    if (!script) {
      EXPECT_EQ(n, 6) << "cases run";
      break;
    }
    std::string kind;
    std::uint32_t seed = 0;
    script >> kind >> seed;
    CAnimal* u = make(kind == "steg" ? STEG : TANK, Vector3(2000.0f * static_cast<float>(n), 5000, 0));
    ASSERT_TRUE(u);
    CBrain* b = u->getBrain();
    registerKindStates(b, kind == "steg" ? ANIMAL_STEG : ANIMAL_LANDVEHICLE_EF, TANK);
    b->restart();
    auto* a = static_cast<ScriptedActuator*>(b->d_pActuator);
    CWorldState* w = b->d_pWorldState;
    w->d_enemies[0].d_direction = Vector3(0, 1, 0);
    w->d_numEnemies = 1;
    w->d_pClosestEnemy = &w->d_enemies[0];
    crt::srand(seed);
    bool removed = false;
    for (int step = 0;; ++step) {
      std::uint32_t t = 0;
      int dead = 0, seen = 0, heard = 0, oks = 0, close = 0, idle = 0;
      if (!(script >> t >> dead >> seen >> heard >> oks >> close >> idle)) break;
      at(t);
      w->d_amDead = dead != 0;
      w->d_enemySeen = seen != 0;
      w->d_enemyHeard = heard != 0;
      w->d_ownKindSeparation = static_cast<std::uint32_t>(oks);
      w->d_separation = close ? CWorldState::SEPARATION_CLOSE : CWorldState::SEPARATION_NONE;
      w->d_pClosest = nullptr;
      a->idle = idle != 0;
      a->requests.clear();
      b->update();
      std::string actual = std::to_string(b->d_pCurrent ? b->d_pCurrent->getId() : 0) + " ";
      for (std::size_t i = 0; i < a->requests.size(); ++i) actual += (i ? "|" : "") + text(a->requests[i]);
      if (u->d_queuedForDeletion && !removed) {
        removed = true;
        actual += std::string(a->requests.empty() ? "" : "|") + "remove";
      }
      std::string want;
      std::getline(expected >> std::ws, want);
      while (!want.empty() && want.back() == ' ') want.pop_back();
      while (!actual.empty() && actual.back() == ' ') actual.pop_back();
      ASSERT_EQ(actual, want) << kind << " seed " << seed << " step " << step;
    }
    EXPECT_TRUE(removed) << kind << " seed " << seed;
  }
#endif
}

}  // namespace behaviour_states_test
