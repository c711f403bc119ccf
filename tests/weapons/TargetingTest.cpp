// The targeting kinds: lock-on timelines (several targets from the list, or one held in the
// sights), the round robin over locks, pruning, homing and losing a manoeuvring machine, hits
// that ignore height, heat seekers choosing the nearest warm enemy (checked by numpy), and the
// beam's nearest object on the weapon's list.
#include "TargetingFixture.h"

#include "weapons/ElementTargeting.h"
#include "weapons/ElementSteering.h"
#include "weapons/ElementTrigger.h"

#include <limits>
#include <random>

namespace element_test::targeting_test {
namespace {

using testing_support::AssertCapture;
using Phase = ElementTrigger::ButtonPhase;

// Five bodies go on the list but only two can be locked; the others fail on team, on size or on
// their entry's valid flag. acquireTargets is fed one frame at a time, and the timer and lock
// count are checked after each call, so a wrong step shows up at its own frame.
TEST_F(TargetingTest, MultiTargetLocksFollowTheDetectionTimeAndTheTriggerPhase) {
  Body* enemy = body(Vector3(100.0f, 0.0f, 0.0f), 0);
  Body* other = body(Vector3(200.0f, 0.0f, 0.0f), 4);
  Body* neutral = body(Vector3(300.0f, 0.0f, 0.0f), 2);        // team 2 is never locked
  Body* huge = body(Vector3(400.0f, 0.0f, 0.0f), 0, 40.0f);     // not smaller than MaxTargetSize
  Body* hidden = body(Vector3(500.0f, 0.0f, 0.0f), 5);         // its entry is flagged occluded
  ASSERT_TRUE(enemy && other && neutral && huge && hidden);
  TargetObjectsBuffer list;
  // The key is the body's x, which puts the nearest first and makes hidden, at 500, entry 4.
  // Adding or moving a body changes which entry the next line flags.
  for (Body* b : {enemy, other, neutral, huge, hidden}) list.insertSorted(handleOf(b), static_cast<std::uint32_t>(b->position.x));
  list.entries[4].valid = 0;

  // phase is the input of the frame; timer and locks are what is expected once acquireTargets has
  // run with it.
  struct Frame {
    std::int32_t phase;
    std::uint32_t timer;
    std::int32_t locks;
  };
  struct Case {
    const char* name;
    std::uint32_t timeToDetect;
    std::vector<Frame> frames;
  };
  // In the 500 ms case the press frame adds nothing to the timer, while the release frame still
  // does (300 to 400). The locks appear when the timer reaches exactly 500, so equality is enough
  // here, unlike for a single lock.
  const Case cases[] = {
      // Without a detection time the list is refreshed every frame, even with the trigger idle.
      {"no detection time", 0, {{Phase::IDLE, 100, 2}, {Phase::IDLE, 200, 2}, {Phase::JUST_PRESSED, 300, 2}}},
      // Held 300 ms, released one frame: the timer keeps counting, then idle resets it; the
      // locks found stay through idle frames.
      {"500 ms",
       500,
       {{Phase::HELD, 100, 0},
        {Phase::HELD, 200, 0},
        {Phase::HELD, 300, 0},
        {Phase::JUST_RELEASED, 400, 0},
        {Phase::IDLE, 0, 0},
        {Phase::JUST_PRESSED, 0, 0},
        {Phase::HELD, 100, 0},
        {Phase::HELD, 200, 0},
        {Phase::HELD, 300, 0},
        {Phase::HELD, 400, 0},
        {Phase::HELD, 500, 2},
        {Phase::IDLE, 0, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameObjectTargeting t;
    // One slot more than there are lockable bodies, so the count of 2 comes from the filters and
    // not from this cap.
    t.numberOfTargets = 3;
    t.timeToDetect = c.timeToDetect;
    t.maxTargetSize = 40.0f;
    int frame = 0;
    for (const Frame& f : c.frames) {
      SCOPED_TRACE(frame++);
      t.acquireTargets(Vector3(1.0f, 2.0f, 3.0f), 100, 0, f.phase, &list);
      EXPECT_EQ(t.detectTimer, f.timer);
      ASSERT_EQ(t.getNumAimedAtObjects(), f.locks);
      if (f.locks == 2) {
        EXPECT_EQ(t.getAimedAtObject(0), handleOf(enemy));
        EXPECT_EQ(t.getAimedAtObject(1), handleOf(other));
        EXPECT_EQ(t.getAimedAtObject(2), 0u);
      }
    }
    EXPECT_EQ(t.targetBuffer, &list);
    EXPECT_FLOAT_EQ(t.targetPosition.z, 3.0f);
  }
}

// With singleLock set, the target is the candidate handle passed in each frame. It has to stay the
// same until the timer passes timeToDetect; after that the lock no longer depends on the candidate
// or the trigger and ends only when it is cleared.
TEST_F(TargetingTest, ASingleLockRestartsOnANewAimAndHoldsOnceLocked) {
  Body* a = body(Vector3(100.0f, 0.0f, 0.0f), 0, 9.0f);
  Body* b = body(Vector3(200.0f, 0.0f, 0.0f), 0, 9.0f);
  ASSERT_TRUE(a && b);
  GameObjectTargeting t;
  t.singleLock = true;
  t.timeToDetect = 300;
  t.maxTargetSize = 10.0f;
  // Each call is a 100 ms frame. The list is null because a single lock takes its target from the
  // candidate argument.
  auto frame = [&](std::uint32_t candidate, std::int32_t phase) {
    t.acquireTargets(Vector3(), 100, candidate, phase, nullptr);
  };
  frame(handleOf(a), Phase::HELD);
  frame(handleOf(a), Phase::HELD);
  EXPECT_EQ(t.lockCandidate, handleOf(a));
  EXPECT_EQ(t.detectTimer, 200u);
  // 200 of the 300 ms have passed, so 1 - 200/300 leaves one third.
  EXPECT_NEAR(t.getLockOnRemainder(), 1.0f / 3.0f, 1e-6f);
  // The frame that brings a different handle only clears the old candidate; b is taken up in the
  // frame after it. From there b counts 100, 200, 300 and locks at 400.
  frame(handleOf(b), Phase::HELD);  // the aim moved on before the lock: start again
  EXPECT_EQ(t.lockCandidate, 0u);
  EXPECT_EQ(t.detectTimer, 0u);
  for (int i = 0; i < 3; ++i) frame(handleOf(b), Phase::HELD);
  EXPECT_EQ(t.getNumAimedAtObjects(), 0);  // 300 is not more than 300
  frame(handleOf(b), Phase::HELD);
  EXPECT_EQ(t.getAimedAtObject(0), handleOf(b));
  EXPECT_EQ(t.getNumAimedAtObjects(), 1);
  frame(handleOf(a), Phase::HELD);  // locked: the lock holds wherever the aim goes
  frame(0, Phase::IDLE);
  EXPECT_EQ(t.getAimedAtObject(0), handleOf(b));
  EXPECT_EQ(t.lockCandidate, handleOf(b));
  t.clearAimedAtObjects();
  EXPECT_EQ(t.getAimedAtObject(0), 0u);
  EXPECT_EQ(t.lockCandidate, 0u);
  EXPECT_EQ(t.detectTimer, 0u);

  // A bounding radius equal to MaxTargetSize is never locked; strictly smaller is.
  for (float radius : {10.0f, 9.99f}) {
    a->sphere.radius = radius;
    // A formed lock ignores a new aim, so whatever the previous pass left must be cleared before
    // this radius is tried.
    t.clearAimedAtObjects();
    // Ten frames make 1000 ms, far beyond the 300 needed, so only the size can keep the lock from
    // forming.
    for (int i = 0; i < 10; ++i) frame(handleOf(a), Phase::HELD);
    EXPECT_EQ(t.getNumAimedAtObjects(), radius < 10.0f ? 1 : 0) << radius;
  }
  // Releasing the trigger drops a lock that had not formed.
  t.clearAimedAtObjects();
  frame(handleOf(a), Phase::HELD);
  frame(handleOf(a), Phase::JUST_RELEASED);
  EXPECT_EQ(t.lockCandidate, 0u);
  EXPECT_EQ(t.detectTimer, 0u);
}

// The index nextAimedAt outlives changes to the lock list, so it can point past the end after a
// prune, or at nothing when there are no locks. Both must give a usable answer: the first
// remaining lock, or handle 0.
TEST_F(TargetingTest, TheRoundRobinIsSafeWithoutLocksAndWrapsAfterAPrune) {
  Body* a = body(Vector3(100.0f, 0.0f, 0.0f), 0);
  Body* b = body(Vector3(200.0f, 0.0f, 0.0f), 0);
  Body* c = body(Vector3(300.0f, 0.0f, 0.0f), 0);
  GameObjectTargeting t;
  for (int i = 0; i < 25; ++i) ASSERT_EQ(t.nextAimedAtObject(), 0u);
  EXPECT_EQ(t.nextAimedAt, 0);

  TargetObjectsBuffer list;
  for (Body* x : {a, b, c}) list.insertSorted(handleOf(x), static_cast<std::uint32_t>(x->position.x));
  t.numberOfTargets = 10;
  // timeToDetect keeps its default here, under which a single 20 ms frame takes all three locks.
  t.acquireTargets(Vector3(), 20, 0, Phase::HELD, &list);
  ASSERT_EQ(t.getNumAimedAtObjects(), 3);
  // Five calls over three locks go round once and end on b, which leaves the index at 2 for the
  // prune below.
  const std::uint32_t expected[] = {handleOf(a), handleOf(b), handleOf(c), handleOf(a), handleOf(b)};
  for (std::uint32_t h : expected) EXPECT_EQ(t.nextAimedAtObject(), h);
  // b and c leave the enemy team: the prune keeps a, and the index (at c) wraps onto it.
  b->d_team = 4;
  c->d_team = 3;
  // The prune is stricter on teams than acquireTargets: team 4 could be locked in the first test,
  // yet b is dropped here for being on it.
  t.pruneAimedAtObjects();
  ASSERT_EQ(t.getNumAimedAtObjects(), 1);
  EXPECT_EQ(t.getAimedAtObject(1), 0u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(t.nextAimedAtObject(), handleOf(a));
  EXPECT_EQ(nextAimedAtObject(nullptr), 0u);
  SetDirectionTargeting straight;
  EXPECT_EQ(straight.nextAimedAtObject(), 0u);
}

// A machine is lost only when it is both close and not trackable. With loseRadius 200 it is still
// followed at 300 while untrackable and at 150 while trackable; untrackable at 150 it is lost. The
// loss clears the handle and moves switchOnTime to expiryTime, so homing does not start again in
// the element's lifetime.
TEST_F(TargetingTest, HomingLosesAManoeuvringMachineInsideTwiceTheLoseRadiusForGood) {
  Body* machine = body(Vector3(1000.0f, 0.0f, 0.0f), 0, 5.0f, ElementTargeting::PLAYER_MACHINE_TYPE);
  ASSERT_NE(machine, nullptr);
  GameObjectTargeting t;
  t.loseRadius = 200.0f;
  ElementDrawData d{};
  d.direction.set(0.0f, 1.0f, 0.0f);
  d.targetHandle = handleOf(machine);
  d.switchOnTime = 100;
  d.expiryTime = 5000;
  Vector3 out;
  d.elementAge = 50;  // before switch-on: straight on
  t.getDirection(out, &d);
  EXPECT_FLOAT_EQ(out.y, 1.0f);
  d.elementAge = 150;
  d.position.set(700.0f, 0.0f, 0.0f);
  machine->trackable = false;
  t.getDirection(out, &d);
  EXPECT_NEAR(out.x, 1.0f, 1e-3f);
  d.position.set(850.0f, 0.0f, 0.0f);  // 150 away, trackable: still followed
  machine->trackable = true;
  t.getDirection(out, &d);
  EXPECT_NEAR(out.x, 1.0f, 1e-3f);
  machine->trackable = false;  // manoeuvring: lost
  t.getDirection(out, &d);
  EXPECT_FLOAT_EQ(out.y, 1.0f);
  EXPECT_EQ(d.targetHandle, 0u);
  EXPECT_EQ(d.switchOnTime, 5000u);

  // A heat seeker loses it the same way.
  HeatSeekingTargeting h;
  h.loseRadius = 200.0f;
  // The loss above left the handle at 0 and switchOnTime at 5000, the very values checked below.
  // Without setting both again, the checks would pass even if the heat seeker did nothing.
  d.targetHandle = handleOf(machine);
  d.switchOnTime = 100;
  h.getDirection(out, &d);
  EXPECT_EQ(d.targetHandle, 0u);
  EXPECT_EQ(d.switchOnTime, 5000u);
}

// The targetBuffer pointer is what tells the two weapon kinds apart: null homes on team 2, while a
// list, even an empty one, makes the element fly straight on.
TEST_F(TargetingTest, PlayerWeaponsLeaveTeamTwoAloneWhileAIWeaponsHomeOnAnyTeam) {
  Body* neutral = body(Vector3(0.0f, 500.0f, 0.0f), 2);
  GameObjectTargeting t;
  ElementDrawData d{};
  d.direction.set(1.0f, 0.0f, 0.0f);
  d.targetHandle = handleOf(neutral);
  Vector3 out;
  t.getDirection(out, &d);
  EXPECT_NEAR(out.y, 1.0f, 1e-3f);
  TargetObjectsBuffer list;
  t.targetBuffer = &list;
  t.getDirection(out, &d);
  EXPECT_FLOAT_EQ(out.x, 1.0f);
}

// Distance is taken in x and y only, so 900 above still hits and (10, 10) counts as 14.1, inside
// 20. With hitOnMoveAway the wider radius of 30 applies too, but only once the direction points
// away from the target.
TEST_F(TargetingTest, HitsIgnoreHeightAndAMoveAwayCountsOnlyBehindTheElement) {
  Body* target = body(Vector3(0.0f, 0.0f, 0.0f), 0);
  struct Case {
    Vector3 position;
    Vector3 direction;
    bool hitOnMoveAway;
    bool hit;
  };
  const Case cases[] = {
      {{0.0f, 0.0f, 900.0f}, {1.0f, 0.0f, 0.0f}, false, true},    // straight above
      {{10.0f, 10.0f, -500.0f}, {1.0f, 0.0f, 0.0f}, false, true}, // below, 14 sideways
      {{25.0f, 0.0f, 0.0f}, {-1.0f, 0.0f, 0.0f}, false, false},   // 25 sideways
      {{25.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, true, true},      // passed it, within 30
      {{25.0f, 0.0f, 0.0f}, {-1.0f, 0.0f, 0.0f}, true, false},    // still coming
      {{40.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, true, false},     // passed, too far
  };
  for (const Case& c : cases) {
    GameObjectTargeting g;
    g.hitDetectionRadius = 20.0f;
    g.moveAwayDetectionRadius = 30.0f;
    g.hitOnMoveAway = c.hitOnMoveAway;
    HeatSeekingTargeting h;
    h.hitDetectionRadius = 20.0f;
    h.moveAwayDetectionRadius = 30.0f;
    h.hitOnMoveAway = c.hitOnMoveAway;
    ElementDrawData d{};
    d.position = c.position;
    d.direction = c.direction;
    d.targetHandle = handleOf(target);
    d.targetPoint = target->position;
    EXPECT_EQ(g.hasHitTarget(&d), c.hit) << c.position.x << " " << c.position.z;
    EXPECT_EQ(h.hasHitTarget(&d), c.hit) << c.position.x << " " << c.position.z;
  }
  // Everything here sits at the origin and the radius is huge, so distance alone would report a
  // hit; the missing target handle has to prevent it.
  ElementDrawData none{};
  GameObjectTargeting g;
  g.hitDetectionRadius = 1.0e6f;
  EXPECT_FALSE(g.hasHitTarget(&none));
  EXPECT_FALSE(hasSteeringHitTarget(nullptr, &none));
}

TEST_F(TargetingTest, AHeatSeekerPicksTheNearestWarmEnemyOfAnotherKindAndTeam) {
  std::mt19937 random(56);
  std::uniform_real_distribution<float> coordinate(-900.0f, 900.0f);
  const std::uint32_t kinds[] = {0x02000004, 0x02000005, 0x01000004, 0x01000007, 0x01000005, 0x06000006, 0x04000000};
  Body* owner = body(Vector3(), 3);
  Body* self = body(Vector3(), 3);
  ASSERT_TRUE(owner && self);
  self->d_ownerHandle = handleOf(owner);
  for (int scene = 0; scene < 12; ++scene) {
    SCOPED_TRACE(scene);
    // The bodies of the previous scene were released at its end, so their pointers must leave the
    // tree before the next query walks the list.
    tree.near.clear();
    tree.near.push_back(owner);  // the owner is reported too, and never picked
    std::vector<Body*> scene_objects;
    for (int i = 0; i < 25; ++i) {
      Body* b = body(Vector3(coordinate(random), coordinate(random), coordinate(random)),
                     static_cast<std::int32_t>(random() % 5));
      ASSERT_NE(b, nullptr);
      b->d_typeId = kinds[random() % 7];
      b->d_heatSignature = static_cast<std::int32_t>(random() % 3);
      b->d_enabled = random() % 6 != 0;
      scene_objects.push_back(b);
      tree.near.push_back(b);
    }
    HeatSeekingTargeting h;
    // Coordinates reach 900 on each axis, at most about 1559 from the origin, so range never rules
    // an object out.
    h.heatSeekRadius = 5000.0f;
    ElementDrawData d{};
    d.selfHandle = handleOf(self);
    d.position = self->position;
    d.elementAge = 10;
    h.updateTarget(&d);
    // An index into scene_objects, or -1 for no pick. The owner is not in that vector, so picking
    // it would leave -1 with a nonzero handle and fail the check below.
    int chosen = -1;
    for (std::size_t i = 0; i < scene_objects.size(); ++i)
      if (handleOf(scene_objects[i]) == d.targetHandle) chosen = static_cast<int>(i);
    if (chosen >= 0) {
      EXPECT_FLOAT_EQ(d.targetPoint.x, scene_objects[chosen]->position.x);
      EXPECT_NE(scene_objects[chosen]->d_team, 3);
      EXPECT_NE(scene_objects[chosen]->d_heatSignature, 0);
    } else {
      EXPECT_EQ(d.targetHandle, 0u);
    }
    // The first line holds the seeker's position, its team 3 and the chosen index; the objects
    // follow in vector order, so the index matches their line. The oracle judges the scene as
    // generated, and no expected picks are stored.
    const std::string path = dir.path() + "/nearest" + std::to_string(scene) + ".txt";
    std::ofstream out(path);
    out << d.position.x << " " << d.position.y << " " << d.position.z << " 3 " << chosen << "\n";
    for (Body* b : scene_objects)
      out << b->position.x << " " << b->position.y << " " << b->position.z << " " << b->d_team << " "
          << b->d_heatSignature << " " << b->d_typeId << " " << (b->d_enabled ? 1 : 0) << "\n";
    // Closing flushes the stream; the oracle is a separate process and could otherwise read a
    // cut-off file.
    out.close();
    EXPECT_TRUE(oracleAgrees("nearest", path));
    // A target once found is kept while it lives; before switch-on the element's own stays.
    const std::uint32_t kept = d.targetHandle;
    h.updateTarget(&d);
    EXPECT_EQ(d.targetHandle, kept);
    for (Body* b : scene_objects) objects->releaseResource(handleOf(b));
  }
}

TEST_F(TargetingTest, TheBeamsNearestObjectIsMeasuredFromTheRayStart) {
  // Met at 250 and at 350: from the ray's middle (500) the far one would look nearer.
  Body* nearBody = body(Vector3(300.0f, 0.0f, 0.0f), 0, 50.0f);
  Body* farBody = body(Vector3(600.0f, 0.0f, 0.0f), 0, 250.0f);
  std::uint32_t rayHandle = 0;
  CResource* r = nullptr;
  ASSERT_TRUE(objects->instantiateByName(0x81000000, "CollisionFiniteRay", &rayHandle));
  ASSERT_TRUE(objects->acquireResource(rayHandle, &r));
  auto* ray = dynamic_cast<CCollisionRay*>(r);
  ASSERT_NE(ray, nullptr);
  Vector3 start, direction(1.0f, 0.0f, 0.0f);
  // The ray keeps pointers to these locals, so they must stay alive for as long as it is used.
  ray->position = &start;
  ray->direction = &direction;
  // An odd length, different from every search length below, so the check that it is restored
  // means something.
  ray->length = 7.0f;

  SetDirectionTargeting t;
  float distance = 0.0f;
  std::uint32_t handle = 99;
  EXPECT_FALSE(t.findNearestRayHit(ray, &distance, &handle, 1000.0f));  // no list
  TargetObjectsBuffer list;
  // The far body gets the lower key and comes first in the list, so taking the first hit would
  // give the wrong answer.
  list.insertSorted(handleOf(farBody), 1);
  list.insertSorted(handleOf(nearBody), 2);
  t.targetBuffer = &list;
  ASSERT_TRUE(findNearestRayHit(&t, ray, &distance, &handle, 1000.0f));
  EXPECT_EQ(handle, handleOf(nearBody));
  EXPECT_NEAR(distance, 250.0f, 0.5f);
  EXPECT_FLOAT_EQ(ray->length, 7.0f);  // given back
  // True means the search ran, not that something was hit. A miss shows as handle 0 and the
  // largest float as distance, so callers must look at the handle.
  ASSERT_TRUE(t.findNearestRayHit(ray, &distance, &handle, 100.0f));  // too short for either
  EXPECT_EQ(handle, 0u);
  EXPECT_EQ(distance, std::numeric_limits<float>::max());

  AssertCapture asserts;
  EXPECT_FALSE(t.findNearestRayHit(&nearBody->sphere, &distance, &handle, 100.0f));
  EXPECT_TRUE(asserts.sawMessage("Cant get collision primitive length for non ray primitive"));
  objects->releaseResource(rayHandle);
}

}  // namespace
}  // namespace element_test::targeting_test
