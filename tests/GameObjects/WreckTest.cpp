// Wrecks: settling to the target height (against a numpy integration), the new-wreck
// countdown and the player machine, who passes through and who collides, ghost and solid
// flags, the shared point left clean, refusals, and two wrecks saved with a level state,
// read by an independent block reader and loaded back.
#include "PickupWreckFixture.h"

#include "GameObjects/CollisionSimpleShapes.h"
#include "platform/win32/PathMap.h"
#include "utility/intersection.h"
#include "ai/WorldMgr.h"
#include "ai/AnimalTypes.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace pickup_wreck::wreck_test {
namespace {

class WreckTest : public Level {};

// Runs a shell command and returns its standard output as lines with their line ends stripped. If
// the pipe can't be opened the list is empty, and the exit status is dropped, so callers notice a
// failed command only by comparing the lines. Output lines longer than 1023 characters arrive
// split over several entries.
std::vector<std::string> run(const std::string& command) {
  std::vector<std::string> lines;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return lines;
  char line[1024];
  while (std::fgets(line, sizeof line, pipe)) {
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    lines.push_back(text);
  }
  pclose(pipe);
  return lines;
}

TEST_F(WreckTest, AWreckAboveItsTargetMovesFastThenSlowsAndSettles) {
  CWreck* w = wreck(HULK, Vector3(0.0f, 0.0f, 1000.0f), 0x80);
  ASSERT_NE(w, nullptr);
  EXPECT_FALSE(w->animate(10));  // settled until told otherwise
  w->setTargetHeight(0.0f);
  std::vector<float> path;
  // animate returns true while the wreck is still moving, which ends the loop when it settles. The
  // cap of 5000 steps keeps a wreck that never settles from hanging the test; the d_settled check
  // then fails instead.
  for (int i = 0; i < 5000 && w->animate(10); ++i) path.push_back(w->d_pModelInst->transform.translation.z);
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(w->d_settled, 1);
  EXPECT_NEAR(w->d_pModelInst->transform.translation.z, 0.0f, 1e-6f);
  // 2 units per ms at first, slower every step, never below 0.1 units per ms but on the last.
  EXPECT_FLOAT_EQ(1000.0f - path[0], 20.0f);
  // The first step, 1000 down to path[0] = 980, is the bound for the second one.
  float previousStep = 20.0f;
  // The last recorded step is left out because it may be cut short at the target. Writing i + 1 <
  // size rather than i < size - 1 also avoids unsigned wrap-around.
  for (std::size_t i = 1; i + 1 < path.size(); ++i) {
    const float step = path[i - 1] - path[i];
    EXPECT_LE(step, previousStep + 1e-4f) << i;
    // The floor of 0.1 units per ms over a 10 ms step is 1 unit.
    EXPECT_GE(step, 1.0f - 1e-4f) << i;
    previousStep = step;
  }
#if defined(QUARNEL_NUMPY_PYTHON) && defined(QUARNEL_PICKUP_WRECK_ORACLE)
  // The arguments repeat this test's start height 1000, target 0 and step of 10 ms; they must
  // change together with the values above.
  const auto expected =
      run(std::string(QUARNEL_NUMPY_PYTHON) + " " + QUARNEL_PICKUP_WRECK_ORACLE + " settle 1000 0 10");
  // Stops here on a length mismatch, since the loop below indexes both lists. An oracle that
  // failed to run gives an empty list and is caught here too.
  ASSERT_EQ(expected.size(), path.size());
  for (std::size_t i = 0; i < path.size(); ++i) EXPECT_FLOAT_EQ(path[i], std::stof(expected[i])) << i;
#endif
  // Rising works the same way.
  w->setTargetHeight(50.0f);
  int steps = 0;
  while (w->animate(10)) ++steps;
  EXPECT_NEAR(w->d_pModelInst->transform.translation.z, 50.0f, 1e-6f);
  // More than one step shows that the wreck climbed to 50 rather than jumping there.
  EXPECT_GT(steps, 1);
}

// The boundary lies between four and five updates: after 4 the machine still removes the wreck,
// after 5 it stays. Flag 0x100 (0x180 is 0x100 with 0x80) makes a wreck count as old from the
// start, so it stays even after 0 updates.
TEST_F(WreckTest, TheMachineRemovesANewWreckButNotAfterFiveUpdatesOrWithFlag0x100) {
  const struct {
    std::uint32_t flags;
    int updates;
    bool removed;
  } cases[] = {{0x80, 0, true}, {0x80, 4, true}, {0x80, 5, false}, {0x180, 0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.flags) + " after " + std::to_string(c.updates));
    std::uint32_t handle = 0;
    CWreck* w = wreck(HULK, Vector3(0.0f, 0.0f, 0.0f), c.flags, &handle);
    ASSERT_NE(w, nullptr);
    for (int i = 0; i < c.updates; ++i) w->update(33);
    Machine machine;
    w->onCollision(&machine, Vector3(), Vector3(), nullptr);
    // The removal is only queued during the collision; this update carries it out. From here on w
    // may dangle, so the check below goes through the handle.
    objects->update();
    EXPECT_EQ(object<CWreck>(handle) == nullptr, c.removed);
    if (!c.removed) {
      // A surviving wreck is deleted by hand so that the next case starts without it.
      objects->queueDelete(w);
      objects->update();
    }
  }
}

TEST_F(WreckTest, ARunningIntoTheMachineRemovesItWhileNewOrMovingAndIsHandedOnOtherwise) {
  const struct {
    std::uint32_t flags;
    bool moving;
    bool removed;
  } cases[] = {{0x80, false, true}, {0x180, true, true}, {0x180, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.flags) + (c.moving ? " moving" : ""));
    std::uint32_t handle = 0;
    CWreck* w = wreck(HULK, Vector3(0.0f, 0.0f, 0.0f), c.flags, &handle);
    ASSERT_NE(w, nullptr);
    // A new target height is enough to make the wreck count as moving. animate is never called, so
    // it still stands at height 0 where the machine touches it.
    if (c.moving) w->setTargetHeight(-100.0f);
    Machine machine;
    machine.position = Vector3(25.0f, 0.0f, 0.0f);  // touching the sphere of 20
    // The machine stands at x = 25 and heads along -x, towards the wreck at the origin.
    machine.brain()->motion->OISVelocity = Vector3(-5.0f, 0.0f, 0.0f);
    w->onContact(&machine);
    // The contact pair is checked before the update below, while w is still a live object in every
    // case.
    EXPECT_EQ(currentContactPair.first, w);
    EXPECT_EQ(currentContactPair.second, &machine);
    objects->update();
    EXPECT_EQ(object<CWreck>(handle) == nullptr, c.removed);
    if (c.removed) {
      EXPECT_TRUE(machine.collisions.empty());
    } else {
      // A settled wreck that is no longer new is passed to the machine as an ordinary collision,
      // exactly once.
      ASSERT_EQ(machine.collisions.size(), 1u);
      EXPECT_EQ(machine.collisions[0].other, w);
      objects->queueDelete(w);
      objects->update();
    }
  }
  // The shared intersection list must be empty after each kind of outcome, or leftovers would leak
  // into the next contact test.
  EXPECT_EQ(intersectionList.getNumItems(), 0u);
}

// The wreck has flag 0x100, so it is not a new one. Each type meets it twice, once on a hitting
// course and once far off, so both the type filter and the geometric test are covered.
TEST_F(WreckTest, InfantryPassStegsVehiclesAndShotsCollideOthersAreIgnored) {
  CWreck* w = wreck(HULK, Vector3(0.0f, 0.0f, 0.0f), 0x180);
  ASSERT_NE(w, nullptr);
  const struct {
    std::uint32_t type;
    bool collides;
  } cases[] = {{ANIMAL_BLOKE_ISC, false},      {ANIMAL_BLOKE_EF, false},        {ANIMAL_STEG, true},
               {ANIMAL_LANDVEHICLE_EF, true}, {ANIMAL_LANDVEHICLE_ISC, true}, {WEAPON_ELEMENT, true},
               {ANIMAL_CIVILIAN, false},      {0x04000000, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    // Approaching from 40 along x at 30 a step: the swept test finds the sphere of 20.
    Unit unit(c.type);
    // One step leads from x = 40 to x = 10, crossing the sphere's surface at x = 20.
    unit.position = Vector3(40.0f, 0.0f, 0.0f);
    unit.velocity = Vector3(-30.0f, 0.0f, 0.0f);
    w->onContact(&unit);
    EXPECT_EQ(unit.collisions.size(), c.collides ? 1u : 0u);
    if (c.collides) {
      EXPECT_EQ(unit.collisions[0].other, w);
      EXPECT_GT(unit.collisions[0].normal.x, 0.9f);  // the wreck's side faces the unit
    }
    // Standing off and still, nothing is hit.
    Unit away(c.type);
    away.position = Vector3(400.0f, 0.0f, 0.0f);
    w->onContact(&away);
    EXPECT_TRUE(away.collisions.empty());
  }
  // The game camera handles its own contact with the wreck.
  Unit camera(CGameCamera::TYPE_ID);
  w->onContact(&camera);
  ASSERT_EQ(camera.contacts.size(), 1u);
  EXPECT_EQ(camera.contacts[0], w);
  EXPECT_EQ(intersectionList.getNumItems(), 0u);
}

// Flag 0x80 makes a wreck collidable, but 0x40 overrides it: 0xC0 has both and still gets the
// point shape. Drawing depends on neither.
TEST_F(WreckTest, GhostsAreNeverCollidableAndWithout0x80AWreckIsOnlyDrawn) {
  const struct {
    std::uint32_t flags;
    bool collidable;
    std::uint32_t collisionType;
  } cases[] = {{0x00, false, CCollisionObject::COLLISION_SIMPLEHIERARCHY},
               {0x80, true, CCollisionObject::COLLISION_SIMPLEHIERARCHY},
               {0x40, false, CCollisionObject::COLLISION_POINT},
               {0xC0, false, CCollisionObject::COLLISION_POINT}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    CWreck* w = wreck(HULK, Vector3(300.0f, 0.0f, 0.0f), c.flags);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->d_enabled);
    EXPECT_EQ(w->d_collisionFlags.d_collidable, c.collidable);
    ASSERT_NE(w->d_pCollisionObject, nullptr);
    EXPECT_EQ(w->d_pCollisionObject->getType(), c.collisionType);
    // The shape refers to the model's own translation instead of a copy, so it follows the wreck
    // as it moves.
    EXPECT_EQ(w->d_pCollisionObject->getPositionPointer(), &w->d_pModelInst->transform.translation);
    EXPECT_FALSE(drawsOf(*w, Vector3(0.0f, 0.0f, 0.0f)).empty());
    objects->queueDelete(w);
    objects->update();
  }
  EXPECT_TRUE(reports().empty());
}

TEST_F(WreckTest, AGoneGhostLeavesTheSharedPointPointingNowhereUnlessAnotherTookIt) {
  std::uint32_t first = 0, second = 0;
  CWreck* a = wreck(HULK, Vector3(0.0f, 0.0f, 0.0f), 0x40, &first);
  ASSERT_NE(a, nullptr);
  // Kept across the deletion: the point is shared between ghosts and outlives the wreck that used
  // it.
  CCollisionObject* point = a->d_pCollisionObject;
  objects->queueDelete(a);
  objects->update();
  EXPECT_EQ(point->position, nullptr);

  a = wreck(HULK, Vector3(0.0f, 0.0f, 0.0f), 0x40, &first);
  CWreck* b = wreck(HULK, Vector3(50.0f, 0.0f, 0.0f), 0x40, &second);
  ASSERT_TRUE(a && b);
  // The later ghost has taken the point over, so it now refers to b although a is still alive.
  EXPECT_EQ(point->position, &b->d_pModelInst->transform.translation);
  objects->queueDelete(a);
  objects->update();
  // Deleting a must clear the point only if it still refers to a; clearing it regardless would
  // strip b of its position.
  EXPECT_EQ(point->position, &b->d_pModelInst->transform.translation);
  EXPECT_EQ(point->position->x, 50.0f);
}

TEST_F(WreckTest, AWreckIsDrawnOnlyWithinItsDrawDistance) {
  CWreck* w = wreck(HULK, Vector3(0.0f, 0.0f, 0.0f), 0x80);
  ASSERT_NE(w, nullptr);
  // The level's defaults until the manager writes its own.
  EXPECT_EQ(w->getFadeDistance(), getWorldMgr()->d_pVisMgr->defaultfadedistance);
  EXPECT_EQ(w->getDrawDistance(), getWorldMgr()->d_pVisMgr->defaultdrawdistance);
  EXPECT_EQ(w->d_pModelInst->GetModel()->GetVisibilityType(), CModel::VISIBLE_CUSTOM);
  // Fading starts at 1000 and drawing ends at 2000, so the view from 1500 lies between the two and
  // must still draw, while 2500 must not.
  w->setDistances(1000.0f, 2000.0f);
  const struct {
    float depth;
    bool drawn;
  } views[] = {{500.0f, true}, {1500.0f, true}, {2500.0f, false}};
  for (const auto& v : views)
    EXPECT_EQ(!drawsOf(*w, Vector3(-v.depth, 0.0f, 0.0f)).empty(), v.drawn) << v.depth;
  w->d_enabled = false;
  // 500 is a distance at which the wreck was drawn a moment ago, so only d_enabled can be hiding
  // it.
  EXPECT_TRUE(drawsOf(*w, Vector3(-500.0f, 0.0f, 0.0f)).empty());
}

TEST_F(WreckTest, AWreckWhoseModelCannotBeMadeIsRefused) {
  Vector3 at(0.0f, 0.0f, 0.0f);
  Matrix3x3 turn;
  std::uint32_t handle = 0;
  EXPECT_FALSE(objects->createObjectOfTypeWithHandle(&handle, CWreck::TYPE_ID, 0, 0x830001FFu, &at, &turn, 0x80u));
  EXPECT_TRUE(asserts->sawMessage("Failed to instantiate model"));
  // The refused wreck must not linger half built. This has to be checked before the next line
  // makes a real one.
  EXPECT_EQ(liveObjects(), 0u);
  EXPECT_NE(wreck(HULK, at, 0x80), nullptr);
}

TEST_F(WreckTest, TwoSavedWrecksReadByAnIndependentReaderLoadBackAsTheSameWrecks) {
  CWreckMgr* manager = CWreckMgr::Instance();
  std::uint32_t hulk = 0, ball = 0;
  ASSERT_TRUE(objects->addDefinitionToManager(0x83000000, HULK, &hulk));
  ASSERT_TRUE(objects->addDefinitionToManager(0x83000000, BALL, &ball));
  Matrix3x3 quarter;
  // A quarter turn about z is not symmetric, so rows and columns swapped while saving or loading
  // would show; the identity could not reveal that.
  quarter.setRow(0, Vector3(0.0f, 1.0f, 0.0f));
  quarter.setRow(1, Vector3(-1.0f, 0.0f, 0.0f));
  quarter.setRow(2, Vector3(0.0f, 0.0f, 1.0f));
  const Matrix3x3 identity;
  // Forced, saved, kept at their height; the second with its own distances and a ghost.
  ASSERT_TRUE(manager->spawnWreck(Vector3(100.0f, 200.0f, 5.0f), quarter, hulk, nullptr,
                                  WRECK_FORCED | WRECK_SAVED | WRECK_KEEP_HEIGHT, 0.0f, 0.0f, 1));
  ASSERT_TRUE(manager->spawnWreck(Vector3(-50.5f, 25.25f, 0.0f), identity, ball, nullptr,
                                  WRECK_FORCED | WRECK_SAVED | WRECK_KEEP_HEIGHT | WRECK_OWN_DISTANCES | WRECK_CORPSE,
                                  1500.0f, 2500.0f, 2));
  std::filesystem::create_directories("data/savedstates");
  ASSERT_TRUE(objects->saveState(1, 2));

  const std::string file = platform::hostPath("data\\savedstates\\c01m2.pst");
#if defined(QUARNEL_PYTHON3) && defined(QUARNEL_WRECK_STATE_READER)
  const auto lines = run(std::string(QUARNEL_PYTHON3) + " " + QUARNEL_WRECK_STATE_READER + " " + file);
  // The first wreck was spawned with distances 0 and 0 but without WRECK_OWN_DISTANCES, so -1 is
  // stored for both. Its flags 146 are 0x92; the second's 218 are 0xDA, the extra 0x48 coming from
  // its two additional flags.
  const std::vector<std::string> expected = {
      "NumWrecks 2",
      "Wreck000 position=100,200,5 orientation=0,1,0,-1,0,0,0,0,1 flags=146 fade=-1 draw=-1 "
      "model=data\\models\\hulk.rsm priority=1",
      "Wreck001 position=-50.5,25.25,0 orientation=1,0,0,0,1,0,0,0,1 flags=218 fade=1500 draw=2500 "
      "model=data\\models\\ball.rsm priority=2",
  };
  EXPECT_EQ(lines, expected);
#endif

  // The next run of the level: no wrecks until the state is applied.
  CWreckMgr::destroyInstance();
  objects->releaseAllObjects();
  // With nothing left alive, the wrecks found below can only come from the saved file.
  EXPECT_EQ(liveObjects(), 0u);
  ASSERT_TRUE(objects->loadSavedState(1, 2, false));
  // The manager was destroyed above, so the old pointer is stale and must be fetched again.
  manager = CWreckMgr::Instance();
  // Exactly one wreck under each priority also makes index 0 valid in the loop below.
  ASSERT_EQ(manager->getNumWrecks(1), 1u);
  ASSERT_EQ(manager->getNumWrecks(2), 1u);
  const struct {
    std::uint32_t priority;
    Vector3 position;
    const Matrix3x3* orientation;
    std::uint32_t flags, model;
    float fade, draw;
    std::uint32_t collisionType;
  } wrecks[] = {{1, Vector3(100.0f, 200.0f, 5.0f), &quarter, 0x92, hulk, -1.0f, -1.0f,
                 CCollisionObject::COLLISION_SIMPLEHIERARCHY},
                {2, Vector3(-50.5f, 25.25f, 0.0f), &identity, 0xDA, ball, 1500.0f, 2500.0f,
                 CCollisionObject::COLLISION_POINT}};
  for (const auto& want : wrecks) {
    SCOPED_TRACE(want.priority);
    CWreck* w = object<CWreck>(manager->getWrecks(want.priority)[0]);
    ASSERT_NE(w, nullptr);
    Vector3 at;
    ASSERT_TRUE(w->GetCurrentPosition(at));
    // Exact comparison works because coordinates such as -50.5 and 25.25 have exact binary forms
    // and short decimal ones, so the text file loses nothing.
    EXPECT_EQ(at.x, want.position.x);
    EXPECT_EQ(at.y, want.position.y);
    EXPECT_EQ(at.z, want.position.z);
    const Matrix3x3* turn = nullptr;
    ASSERT_TRUE(w->getOrientation(&turn));
    for (int k = 0; k < 9; ++k) EXPECT_EQ(turn->M[k], want.orientation->M[k]) << k;
    EXPECT_EQ(w->d_flags, want.flags);
    // The file names the model by its path, so loading has to arrive at the same definition id
    // again.
    EXPECT_EQ(w->d_modelTypeId, want.model);
    EXPECT_EQ(w->getFadeDistance(), want.fade);
    EXPECT_EQ(w->getDrawDistance(), want.draw);
    EXPECT_EQ(w->d_pCollisionObject->getType(), want.collisionType);
  }
}

}  // namespace
}  // namespace pickup_wreck::wreck_test
