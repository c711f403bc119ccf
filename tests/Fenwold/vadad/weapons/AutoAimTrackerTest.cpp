// The auto-aim tracker: its target choice on bodies of the object manager (checked against a
// numpy model on random sets), the held target, line of sight, compounds, and its pitch and
// range moves over logic steps.
#include "ElementFlightFixture.h"

#include "Fenwold/vadad/weapons/AutoAimTracker.h"
#include "global/WorldObjectBuffer.h"
#include "weapons/WeaponDesc.h"
#include "ai/WorldMgr.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <random>

namespace auto_aim_tracker_test {

namespace {

using element_test::Body;

// The tests place bodies in the object manager, list their handles in a candidate buffer and ask
// the tracker for an answer. The choose helper goes through chooseTarget and settles which body
// wins; the step helper goes through update, which also moves pitch and range over time. Tracker,
// buffer, firing point and held handle are shared by both helpers and keep their values between
// calls. A test that asks more than once therefore clears the buffer or sets the held handle
// itself, to fix what the next call starts from.
constexpr std::uint32_t ANIMAL = 0x02000004;

class AutoAimTrackerTest : public element_test::ElementFlightTest {
 protected:
  void SetUp() override {
    ElementFlightTest::SetUp();
    TAutoAim a;
    // Angles are in radians, so 0.5 opens each cone about 28.6 degrees to either side of the
    // heading. Tests that don't replace these settings rely on them, above all on the distance
    // band from 100 to 3000.
    a.horizontalThreshold = 0.5f;
    a.verticalThreshold = 0.5f;
    a.minDistance = 100.0f;
    a.maxDistance = 3000.0f;
    a.moveOntoTargetDelay = 0.0f;
    a.moveOffTargetDelay = 0.0f;
    a.pitchSpeed = 2.0f;
    tracker.setSettings(a, 8000.0f);
  }

  // A targetable body of a player team in the buffer.
  Body* candidate(const Vector3& at, std::int32_t team = 3, float radius = 5.0f) {
    Body* b = spawn(ANIMAL, at, team);
    b->sphere.radius = radius;
    buffer.addEntry({b->getResourceHandle(), 0});
    return b;
  }
  // The held handle goes in as the current target and comes back as the chosen one, so a call with
  // reselect 0 depends on what the previous call left there. A result of 0 means no target was
  // found.
  std::uint32_t choose(std::int32_t reselect = 1, std::uint32_t excluded = 0, float yaw = 0.0f) {
    tracker.setHeading(yaw);
    Vector3 centre;
    return tracker.chooseTarget(from, &centre, &held, &buffer, reselect, excluded) == CAutoAimTracker::FOUND ? held : 0;
  }
  // Runs one logic step of 33 ms at heading 0. The new pitch is left in tracker.pitch, and the
  // caller has to pass it back in for the next step if the aim is to travel.
  bool step(float pitch, std::int32_t reselect = 1) {
    return tracker.update(from, 0.0f, pitch, &held, 33, &buffer, 0, 0, reselect);
  }

  CAutoAimTracker tracker{2};
  CWorldObjectBuffer buffer;
  Vector3 from{1000.0f, 1000.0f, 100.0f};
  std::uint32_t held = 0;
};

TEST_F(AutoAimTrackerTest, ChoiceAgreesWithTheModelOnRandomSets) {
  // The fixed seed gives the same number stream on each run, so a failing case can be run again.
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  const std::int32_t teams[] = {0, 2, 3, 4, 6, 7};
  std::vector<Body*> bodies;
  // The bodies are made and entered in the buffer once; each case only moves them and changes
  // their radius and team, so their handles stay the same throughout.
  for (int i = 0; i < 25; ++i) bodies.push_back(candidate(Vector3(), 3));
  const std::string path = dir.path() + "/aim_cases.txt";
  std::ofstream out(path);
  int found = 0;
  for (int c = 0; c < 60; ++c) {
    TAutoAim a;
    a.horizontalThreshold = 0.1f + 1.2f * unit(rng);
    a.verticalThreshold = 0.1f + 1.2f * unit(rng);
    a.minDistance = 50.0f + 250.0f * unit(rng);
    a.maxDistance = 1500.0f + 2500.0f * unit(rng);
    a.prioritiseLowLevelTargets = unit(rng) < 0.3f;
    tracker.setSettings(a, 10000.0f);
    const float yaw = 6.2831853f * unit(rng);
    from = Vector3(4000.0f * unit(rng), 4000.0f * unit(rng), 300.0f * unit(rng));
    for (Body* b : bodies) {
      b->position = from + Vector3(8000.0f * unit(rng) - 4000.0f, 8000.0f * unit(rng) - 4000.0f,
                                   2000.0f * unit(rng) - 1000.0f);
      b->sphere.radius = 40.0f * unit(rng);
      b->d_team = teams[rng() % 6];
    }
    held = 0;
    const std::uint32_t chosen = choose(1, 0, yaw);
    found += chosen != 0;
    // Each case is one line with the settings and the tracker's choice, followed by one line per
    // candidate, enough for the model to make the choice again on its own.
    out << "case " << from.x << ' ' << from.y << ' ' << from.z << ' ' << yaw << ' ' << a.horizontalThreshold << ' '
        << a.verticalThreshold << ' ' << a.minDistance << ' ' << a.maxDistance << ' '
        << (a.prioritiseLowLevelTargets ? 1 : 0) << ' ' << chosen << '\n';
    for (Body* b : bodies)
      out << "cand " << b->getResourceHandle() << ' ' << b->position.x << ' ' << b->position.y << ' ' << b->position.z
          << ' ' << b->sphere.radius << ' ' << b->d_team << '\n';
  }
  // Closing flushes the text to disk before another process reads it.
  out.close();
  EXPECT_GT(found, 10);  // the sets are not all empty-handed
#ifdef QUARNEL_AUTO_AIM_ORACLE
  // Runs only in builds that name the model script, whose exit status 0 stands for agreement. In
  // other builds the count of found targets is the only check of this test.
  const std::string command = std::string(QUARNEL_AUTO_AIM_PYTHON) + " " + QUARNEL_AUTO_AIM_ORACLE + " " + path;
  EXPECT_EQ(std::system(command.c_str()), 0);
#endif
}

TEST_F(AutoAimTrackerTest, DistanceBandAndConesDecide) {
  struct Case {
    const char* what;
    Vector3 offset;
    float radius;
    bool taken;
  };
  // The offset of 500 ahead and 400 aside lies at atan(0.8), about 0.67 rad, outside the 0.5 cone.
  // A sphere of radius 200 at that distance of 640 spans about 0.32 rad to each side, so its near
  // edge comes in to about 0.36.
  const Case cases[] = {
      {"5 inside the minimum distance", {95.0f, 0.0f, 0.0f}, 0.0f, false},
      {"at the minimum distance", {100.0f, 0.0f, 0.0f}, 0.0f, true},
      {"beyond the maximum distance", {3001.0f, 0.0f, 0.0f}, 0.0f, false},
      {"straight ahead exactly at the maximum: its score is not below the best", {3000.0f, 0.0f, 0.0f}, 0.0f, false},
      {"behind", {-500.0f, 0.0f, 0.0f}, 0.0f, false},
      {"outside the horizontal cone", {500.0f, 400.0f, 0.0f}, 0.0f, false},
      {"its sphere reaching into the horizontal cone", {500.0f, 400.0f, 0.0f}, 200.0f, true},
      {"above the vertical cone", {500.0f, 0.0f, 400.0f}, 0.0f, false},
  };
  for (const Case& c : cases) {
    // Bodies of earlier cases still exist in the object manager, but only those listed in the
    // buffer are candidates.
    buffer.clear();
    Body* b = candidate(from + c.offset, 3, c.radius);
    held = 0;
    EXPECT_EQ(choose() == b->getResourceHandle(), c.taken) << c.what;
  }
  // Exactly on the heading passes both cones for any threshold up to a right angle.
  for (float threshold : {0.0f, 0.7f, 1.5707963f}) {
    TAutoAim a;
    a.horizontalThreshold = a.verticalThreshold = threshold;
    a.minDistance = 0.0f;
    a.maxDistance = 3000.0f;
    tracker.setSettings(a, 8000.0f);
    // Scores the point directly, without buffer or bodies; a positive score means that it passed.
    // The threshold of 0 shows that the cone's edge itself still counts as inside.
    EXPECT_GT(tracker.scoreTarget(from + Vector3(700.0f, 0.0f, 0.0f), from, 0.0f), 0.0f) << threshold;
  }
}

TEST_F(AutoAimTrackerTest, OnlyTargetableObjectsOfTheAimTeamsAreChosen) {
  // The three nearer bodies each break one condition: a team that is not aimed at, the aimable
  // flag, and being owned. Since a nearer body would otherwise win, choosing the farthest shows
  // that all three were filtered out.
  Body* neutral = candidate(from + Vector3(200.0f, 0.0f, 0.0f), 2);
  Body* unaimable = candidate(from + Vector3(300.0f, 0.0f, 0.0f), 4);
  unaimable->aimable = false;
  Body* owned = candidate(from + Vector3(400.0f, 0.0f, 0.0f), 0);
  owned->ownedBody = true;
  Body* far = candidate(from + Vector3(900.0f, 0.0f, 0.0f), 6);
  (void)neutral;
  EXPECT_EQ(choose(), far->getResourceHandle());
}

TEST_F(AutoAimTrackerTest, HeldTargetStaysUntilReselectedOrDead) {
  Body* farBody = candidate(from + Vector3(1500.0f, 0.0f, 0.0f));
  farBody->d_health = 10;
  held = farBody->getResourceHandle();
  Body* nearBody = candidate(from + Vector3(500.0f, 0.0f, 0.0f));
  EXPECT_EQ(choose(0), farBody->getResourceHandle()) << "the nearer candidate does not take over";
  // Each call writes its choice back to the held handle, so it is set again before each question.
  held = farBody->getResourceHandle();
  EXPECT_EQ(choose(1), nearBody->getResourceHandle()) << "reselect chooses freely";
  held = farBody->getResourceHandle();
  farBody->d_health = 0;
  EXPECT_EQ(choose(0), nearBody->getResourceHandle()) << "a dead held target is dropped";
}

TEST_F(AutoAimTrackerTest, TerrainBeforeTheCandidateHidesIt) {
  auto map = std::make_unique<CAIMap>(64);
  // Raises one whole column of cells to 5000, far above the firing height of 200, so no line along
  // x can pass beside it.
  for (std::uint32_t y = 0; y < 64; ++y) map->setCell(15, y, 5000);
  getWorldMgr()->setAIMap(std::move(map));
  const float T = 100.0f;
  // With cells of 100 units the shot starts in column 10. The first body, at x 1900, lies beyond
  // column 15; the later one, at x 1300, lies before it.
  from = Vector3(10.0f * T, 20.0f * T, 200.0f);
  Body* beyondRidge = candidate(from + Vector3(900.0f, 0.0f, 0.0f));
  tracker.doLineOfSight = 1;
  EXPECT_EQ(choose(), 0u) << "the ridge stands between";
  tracker.doLineOfSight = 0;
  EXPECT_EQ(choose(), beyondRidge->getResourceHandle()) << "without the test the ridge is not asked";
  buffer.clear();
  held = 0;
  Body* beforeRidge = candidate(from + Vector3(300.0f, 0.0f, 0.0f));
  tracker.doLineOfSight = 1;
  EXPECT_EQ(choose(), beforeRidge->getResourceHandle());
}

TEST_F(AutoAimTrackerTest, PartsOfTheExcludedCompoundAreNeverChosen) {
  // The root is not entered in the buffer; it only ties the two parts together. Excluding the
  // sibling at 600 must also rule out the nearer part at 400, which leaves the unit at 800.
  Body* root = spawn(0x04000000, from + Vector3(5000.0f, 0.0f, 0.0f));
  Body* part = spawn(0x04000000, from + Vector3(400.0f, 0.0f, 0.0f), 3);
  Body* sibling = spawn(0x04000000, from + Vector3(600.0f, 0.0f, 0.0f), 3);
  part->d_pParent = root;
  sibling->d_pParent = root;
  buffer.addEntry({part->getResourceHandle(), 0});
  buffer.addEntry({sibling->getResourceHandle(), 0});
  Body* unit = candidate(from + Vector3(800.0f, 0.0f, 0.0f));
  EXPECT_EQ(choose(1, sibling->getResourceHandle()), unit->getResourceHandle());
  // A unit is never excluded by the test, whatever the excluded object is.
  buffer.clear();
  buffer.addEntry({unit->getResourceHandle(), 0});
  EXPECT_EQ(choose(1, part->getResourceHandle()), unit->getResourceHandle());
  // With no excluded object, handle 0, even a part of a compound counts as separate.
  EXPECT_TRUE(CAutoAimTracker::isSeparateFromExcluded(0, part));
  // The parent links are cut so that no body is taken down while it still names another as its
  // parent.
  part->d_pParent = nullptr;
  sibling->d_pParent = nullptr;
}

TEST_F(AutoAimTrackerTest, AimPointFollowsTheTargetAndFallsBackWhenItGoes) {
  // A fresh tracker starts at -20000, while a step without a target writes -10000, so the last
  // check can tell a lost target from a tracker that never ran.
  EXPECT_EQ(tracker.aimPoint.z, -20000.0f);
  Body* b = candidate(from + Vector3(600.0f, 0.0f, 0.0f));
  EXPECT_TRUE(step(0.0f));
  EXPECT_EQ(tracker.hasTarget, 1);
  EXPECT_FLOAT_EQ(tracker.aimPoint.z, b->position.z + 1.0f);
  buffer.clear();
  step(0.0f);
  EXPECT_EQ(tracker.aimPoint.z, -10000.0f);
}

TEST_F(AutoAimTrackerTest, PitchStartsAfterTheOntoDelay) {
  TAutoAim a;
  a.horizontalThreshold = a.verticalThreshold = 1.0f;
  a.maxDistance = 3000.0f;
  a.moveOntoTargetDelay = 0.5f;
  a.pitchSpeed = 2.0f;
  tracker.setSettings(a, 8000.0f);
  candidate(from + Vector3(800.0f, 0.0f, -300.0f));
  int firstMove = 0;
  for (int n = 1; n <= 20 && !firstMove; ++n) {
    step(0.0f);
    if (tracker.moving) firstMove = n;
  }
  // Sixteen steps make 528 ms, the first total above the delay of 500, and the move begins on the
  // step after that.
  EXPECT_EQ(firstMove, 17);
}

TEST_F(AutoAimTrackerTest, PitchMovesAtItsSpeedThenSlowsNearTheGoal) {
  const float goal = 0.5f;
  // A positive pitch looks down, so the body is put below the firing point at exactly the goal
  // angle, 1000 units away.
  candidate(from + Vector3(std::cos(goal), 0.0f, -std::sin(goal)) * 1000.0f);
  // Full steps of speed x 33 ms until within 0.0628 of the goal; inside it the step shrinks
  // in proportion to what is left: at 2 rad/s that is more than is left, so the pitch lands on
  // the goal; at 1.5 rad/s it closes the gap by a constant share each step.
  struct Case {
    float speed;
    int fullSteps;
  };
  // At 2 rad/s a full step is 0.066: after six steps 0.104 is left, so the seventh is still full
  // and leaves 0.038. At 1.5 rad/s a step is 0.0495, and the ninth leaves 0.0545, the first
  // remainder under 0.0628.
  for (const Case c : {Case{2.0f, 7}, Case{1.5f, 9}}) {
    tracker.pitchSpeed = c.speed;
    // Tracker and held target are both cleared so that the second speed starts from the same rest
    // as the first.
    tracker.reset();
    held = 0;
    float pitch = 0.0f;
    step(pitch);  // a delay of 0 still waits one step
    ASSERT_EQ(tracker.moving, 0);
    const float full = c.speed * 0.033f;
    for (int n = 0; n < c.fullSteps; ++n) {
      step(pitch);
      EXPECT_NEAR(tracker.pitch - pitch, full, 1e-6f) << c.speed << " step " << n;
      pitch = tracker.pitch;
    }
    // The factor is one over 0.0628. At 2 rad/s the share is 1.05, capped to the whole remainder;
    // at 1.5 rad/s it is about 0.79, so 0.0545 shrinks to about 0.0116 in one step.
    const float share = full * 15.915494f;
    for (int n = 0; n < 4; ++n) {
      const float left = goal - pitch;
      step(pitch);
      const float expected = share >= 1.0f ? left : left * share;
      EXPECT_NEAR(tracker.pitch - pitch, expected, 2e-5f) << c.speed << " slow step " << n;
      pitch = tracker.pitch;
    }
  }
}

TEST_F(AutoAimTrackerTest, RangeApproachesTheTargetDistance) {
  candidate(from + Vector3(1000.0f, 0.0f, 0.0f));
  step(0.0f);
  step(0.0f);  // first move: the goal is 9000 nearer, so 20 % of the gap
  // The range starts at 10000 and the target is 1000 away, so the first move brings it to 8200.
  EXPECT_FLOAT_EQ(tracker.range, 10000.0f - 0.2f * 9000.0f);
  buffer.clear();
  float r = tracker.range;
  // A pitch other than 0 keeps the tracker away from rest. The range then goes from 8200 to 8160,
  // a fifth of the 200 that separates it from the default.
  step(0.1f);  // off delay 0 waits a step
  step(0.1f);  // back toward the default range of 8000, under 500 away: 20 %
  EXPECT_FLOAT_EQ(tracker.range, r + 0.2f * (8000.0f - r));
}

TEST_F(AutoAimTrackerTest, AtRestWithoutTargetTheStepAnswersFalse) {
  EXPECT_FALSE(step(0.0f));
  EXPECT_EQ(tracker.returning, 0);
  TAutoAim a;
  // One step of 33 ms is well inside this delay of 200 ms, so the tracker is already returning but
  // not yet moving.
  a.moveOffTargetDelay = 0.2f;
  tracker.setSettings(a, 8000.0f);
  EXPECT_TRUE(step(0.3f)) << "away from rest, during the off delay";
  EXPECT_EQ(tracker.returning, 1);
  EXPECT_EQ(tracker.moving, 0);
}

}  // namespace

}  // namespace auto_aim_tracker_test
