// Path following: the end modes, the arrival tests, the corridor, the nearest-segment choice
// against shapely, and many followers over flat and hilly ground against a numpy integrator.
#include "PathWorldFixture.h"
#include "support/AssertCapture.h"
#include "ai/WorldMgr.h"

#include <cmath>
#include <fstream>
#include <sstream>

namespace path_follower_test {

using namespace path_world;
using testing_support::AssertCapture;

namespace {

const std::vector<TextWaypoint> FOUR = {
    {0, 0, 0, 10, ""}, {100, 0, 0, 10, ""}, {200, 0, 0, 10, ""}, {300, 0, 0, 10, ""}};

// Puts the object just past its target in the direction of travel (the paths run along x)
// and steps, n times; the targets after each step.
std::vector<std::int32_t> arriveRepeatedly(CPathFollower& follower, Mover* mover, int n) {
  std::vector<std::int32_t> targets;
  for (int i = 0; i < n && follower.isPathActive(); ++i) {
    const float ahead = follower.hasFlag(PATH_POSITIVE_STEPS) ? 1.0f : -1.0f;
    mover->position = *follower.getTargetWaypoint(nullptr) + Vector3(ahead, 0.0f, 0.0f);
    follower.update();
    targets.push_back(follower.isPathActive() ? follower.d_targetWayPoint : -1);
  }
  return targets;
}

}  // namespace

TEST_F(PathWorld, EndModesOfAFourWaypointPath) {
  struct Case {
    const char* name;
    int pathParams;
    std::string endKeys;
    std::uint32_t type;
    bool hasOwner;
    std::vector<std::int32_t> targets;  // after each arrival; -1: the follower went idle
    std::int32_t pathAfter;
    bool holding;
    int deaths, destroys;
    bool queued, stopRequested, faceOnHold;
  };
  const std::string none = "Stop_moving\t0\nStop_turning\t0\nFull_death\t0\n";
  const Case cases[] = {
      {"turn back", 0, none, MOVER, false, {1, 2, 3, 2, 1, 0, 1, 2}, 0, false, 0, 0, false, false, false},
      {"wrap around", 3, none, MOVER, false, {1, 2, 3, 0, 1, 2}, 0, false, 0, 0, false, false, false},
      {"stop and switch", 1, none, MOVER, false, {1, 2, 3, 1, 0}, 1, false, 0, 0, false, false, false},
      {"remove", 2, none, MOVER, false, {1, 2, 3, -1}, -1, false, 0, 0, true, false, false},
      {"remove with full death", 2, "Stop_moving\t0\nStop_turning\t0\nFull_death\t1\n", MOVER, false,
       {1, 2, 3, -1}, -1, false, 1, 0, false, false, false},
      {"remove a vehicle body", 2, none, MOVER, true, {1, 2, 3, -1}, -1, false, 0, 1, false, false, false},
      {"hold", 4, "Stop_moving\t1\nStop_turning\t1\nFull_death\t0\n", MOVER, false, {1, 2, 3, 3, 3}, 0, true, 0, 0,
       false, false, false},
      {"hold a unit", 4, "Stop_moving\t1\nStop_turning\t1\nFull_death\t0\n", UNIT, false, {1, 2, 3, 3}, 0, true, 0, 0,
       false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(loadPathText(pathsText({pathText("four", FOUR, c.pathParams, 1, "SYS_NONE", c.endKeys),
                                        pathText("next", {{0, 0, 0, 10, ""}, {0, 100, 0, 10, ""}})})));
    Mover* owner = spawn(GENERIC_STATIC, Vector3(0, 0, 0));
    Mover* mover = spawn(c.type, Vector3(0, 0, 0));
    mover->ownerSet = c.hasOwner;
    mover->d_ownerHandle = owner->getResourceHandle();
    CPathFollower follower(mover);
    follower.followPath(0, 0, 1);
    ASSERT_TRUE(follower.isPathActive());
    EXPECT_EQ(arriveRepeatedly(follower, mover, static_cast<int>(c.targets.size())), c.targets);
    EXPECT_EQ(follower.d_pathIdx, c.pathAfter);
    EXPECT_EQ(follower.d_holding != 0, c.holding);
    EXPECT_EQ(mover->deaths, c.deaths);
    EXPECT_EQ(owner->destroys, c.destroys);
    if (c.destroys) {
      EXPECT_EQ(owner->destroyFlag, 0);
    }
    EXPECT_EQ(mover->d_queuedForDeletion, c.queued);
    EXPECT_EQ(mover->d_stopRequested, c.stopRequested);
    EXPECT_EQ(mover->d_faceOnHold, c.faceOnHold);
    if (!follower.isPathActive()) {
      EXPECT_EQ(follower.d_margin, 0);
      EXPECT_FLOAT_EQ(follower.d_desiredDirection.x, 1.0f);
    }
    manager->update();
  }
}

TEST_F(PathWorld, ArrivalNeedsToBeStrictlyInsideTheRadius) {
  ASSERT_TRUE(loadPathText(pathsText({pathText("four", FOUR)})));
  Mover* mover = spawn(MOVER, Vector3(0, 0, 0));
  CPathFollower follower(mover);
  follower.followPath(0, 0, -1);
  follower.update();  // at waypoint 0: heads for 1
  ASSERT_EQ(follower.d_targetWayPoint, 1);
  mover->position = Vector3(90.0f, 0.0f, 0.0f);  // exactly the radius away
  follower.update();
  EXPECT_EQ(follower.d_targetWayPoint, 1);
  mover->position = Vector3(90.5f, 0.0f, 0.0f);
  follower.update();
  EXPECT_EQ(follower.d_targetWayPoint, 2);
}

TEST_F(PathWorld, StopToSpawnArrivalIsCappedAt200AndNeedsTheHeight) {
  ASSERT_TRUE(loadPathText(pathsText({pathText(
      "spawn", {{0, 0, 0, 10, ""}, {1000, 0, 0, 500, "Stop_to_spawn"}, {2000, 0, 0, 10, ""}})})));
  struct Case {
    Vector3 at;
    bool arrives, insideSquare, heightReached;
  } cases[] = {
      {{750, 0, 0}, false, false, true},   // within 500 but not 200
      {{850, 0, 4}, true, true, true},     // within 200, 4 below
      {{850, 0, 6}, false, true, false},   // 6 below
      {{900, 120, 0}, true, true, true},   // inside the square and the circle
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.at.x << " " << c.at.y << " " << c.at.z);
    Mover* mover = spawn(MOVER, Vector3(0, 0, 0));
    CPathFollower follower(mover);
    follower.followPath(0, 0, -1);
    follower.update();
    ASSERT_EQ(follower.d_targetWayPoint, 1);
    mover->position = c.at;
    follower.update();
    EXPECT_EQ(follower.d_targetWayPoint, c.arrives ? 2 : 1);
    EXPECT_EQ(follower.d_insideSquare != 0, c.insideSquare);
    EXPECT_EQ(follower.d_heightReached != 0, c.heightReached);
  }
}

// The corridor is the segment the object travels, from the waypoint it left to its target.
TEST_F(PathWorld, TheCorridorMarginSteersBackOntoThePath) {
  ASSERT_TRUE(loadPathText(pathsText({pathText("straight", {{0, 0, 0, 8, ""}, {1000, 0, 0, 8, ""},
                                                            {2000, 0, 0, 8, ""}})})));
  Mover* mover = spawn(MOVER, Vector3(1000, 50, 0));
  CPathFollower follower(mover);
  follower.followPath(0, 1, -1);
  follower.update();  // the first step finds the nearest part: waypoint 1 stays the target
  ASSERT_EQ(follower.d_targetWayPoint, 1);
  EXPECT_EQ(follower.d_outside, 1);

  // On its way from waypoint 0 to 1, inside: no error, straight for the target.
  mover->position = Vector3(500, 5, 0);
  follower.update();
  EXPECT_EQ(follower.d_margin, 3);
  EXPECT_EQ(follower.d_outside, 0);
  const Vector3 towardTarget = Vector3(500, -5, 0) * (1.0f / std::sqrt(500.0f * 500.0f + 25.0f));
  EXPECT_NEAR(follower.d_desiredDirection.x, towardTarget.x, 1e-6f);
  EXPECT_NEAR(follower.d_desiredDirection.y, towardTarget.y, 1e-6f);

  // 10 off the line with a radius of 8: outside, straight back onto the line.
  mover->position = Vector3(500, 10, 0);
  follower.update();
  EXPECT_EQ(follower.d_margin, 0);
  EXPECT_EQ(follower.d_outside, 1);
  EXPECT_NEAR(follower.d_desiredDirection.x, 0.0f, 1e-6f);
  EXPECT_NEAR(follower.d_desiredDirection.y, -1.0f, 1e-6f);

  // Past the target without reaching it: back to the target.
  mover->position = Vector3(1100, 0, 0);
  follower.update();
  EXPECT_EQ(follower.d_outside, 1);
  EXPECT_NEAR(follower.d_desiredDirection.x, -1.0f, 1e-6f);
}

// What keeps clear of the corridor blocks nothing on the route: a body clears it when its
// reach stays outside the corridor's radius about the travelled segment, seen from above.
TEST_F(PathWorld, ABodyClearsTheCorridorWhenItsReachStaysOutsideTheSegmentsRadius) {
  ASSERT_TRUE(loadPathText(pathsText({pathText("straight", {{0, 0, 0, 8, ""}, {1000, 0, 0, 8, ""},
                                                            {2000, 0, 0, 8, ""}})})));
  Mover* mover = spawn(MOVER, Vector3(500, 0, 0));
  CPathFollower follower(mover);
  EXPECT_FALSE(follower.corridorClearOf(Vector3(5000, 5000, 0), 1.0f));  // no path yet
  follower.followPath(0, 1, -1);
  follower.update();
  ASSERT_EQ(follower.d_targetWayPoint, 1);
  struct Case {
    Vector3 centre;
    float reach;
    bool clear;
  };
  const Case cases[] = {
      {{500, 20, 0}, 10, true},     // beside the segment, 2 beyond radius and reach
      {{500, -17, 0}, 10, false},   // its edge inside the corridor, the other side
      {{500, 5, 400}, 10, false},   // above the line: height does not count
      {{-30, 0, 0}, 10, true},      // behind the waypoint left
      {{-15, 0, 0}, 10, false},
      {{1000, 30, 0}, 10, true},    // beside the target
      {{1500, 0, 0}, 10, true},     // on the line beyond the target: not the segment travelled
  };
  for (const Case& c : cases)
    EXPECT_EQ(follower.corridorClearOf(c.centre, c.reach), c.clear) << c.centre.x << ", " << c.centre.y;
}

TEST_F(PathWorld, AHoldingFollowerKeepsSteeringToTheLastWaypoint) {
  ASSERT_TRUE(loadPathText(pathsText({pathText("four", FOUR, 4)})));
  Mover* mover = spawn(MOVER, Vector3(0, 0, 0));
  CPathFollower follower(mover);
  follower.followPath(0, 0, -1);
  arriveRepeatedly(follower, mover, 4);
  ASSERT_EQ(follower.d_holding, 1);
  mover->position = Vector3(300, 40, 0);
  follower.update();
  EXPECT_EQ(follower.d_outside, 1);
  EXPECT_NEAR(follower.d_desiredDirection.y, -1.0f, 1e-6f);
  mover->position = Vector3(300, 4, 0);
  follower.update();
  EXPECT_EQ(follower.d_outside, 0);
  EXPECT_EQ(follower.d_margin, 6);
}

TEST_F(PathWorld, FollowOnlyIsReadFromTheNextWaypoint) {
  ASSERT_TRUE(loadPathText(pathsText({pathText(
      "gate", {{0, 0, 0, 10, ""}, {100, 0, 0, 10, ""}, {200, 0, 0, 10, "Follow_only"}}, 1)})));
  Mover* mover = spawn(MOVER, Vector3(0, 0, 0));
  CPathFollower follower(mover);
  EXPECT_FALSE(follower.isFollowOnly());
  follower.followPath(0, 0, -1);
  EXPECT_FALSE(follower.isFollowOnly());
  follower.followPath(0, 1, -1);
  EXPECT_TRUE(follower.isFollowOnly());
  follower.followPath(0, 2, -1);  // no next waypoint: the target's own record
  EXPECT_TRUE(follower.isFollowOnly());
}

TEST_F(PathWorld, APathOfOneWaypointIsNotFollowed) {
  ASSERT_TRUE(loadPathText(pathsText({pathText("four", FOUR)})));
  paths()->getPath(0)->numWaypoints = 1;
  Mover* mover = spawn(MOVER, Vector3(0, 0, 0));
  CPathFollower follower(mover);
  AssertCapture capture;
  follower.followPath(0, 0, -1);
  EXPECT_TRUE(capture.sawExpression("pPath->numPoints>1"));
  EXPECT_FALSE(follower.isPathActive());
  follower.update();
  EXPECT_FLOAT_EQ(follower.d_desiredDirection.x, 1.0f);
}

TEST_F(PathWorld, FindNearestChoosesTheSegmentShapelyProjectsOnto) {
  // Just past the middle of segment 2 travelling up: waypoint 3.
  ASSERT_TRUE(loadPathText(pathsText({pathText("four", FOUR)})));
  Mover* mover = spawn(MOVER, Vector3(260, 20, 0));
  CPathFollower follower(mover);
  follower.followPath(0, 0, -1);
  follower.findNearest();
  EXPECT_EQ(follower.d_targetWayPoint, 3);

  if (!havePython()) GTEST_SKIP() << "python3 with numpy, shapely and transforms3d not found";
  const std::string dir = scratch.path();
  ASSERT_EQ(reference("nearest", dir), 0);
  std::ifstream in(dir + "/polylines.txt");
  int compared = 0;
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string kind;
    fields >> kind;
    if (kind == "line") {
      std::vector<TextWaypoint> points;
      for (float x, y; fields >> x >> y;) points.push_back({x, y, 0, 5, ""});
      ASSERT_TRUE(loadPathText(pathsText({pathText("random", points)})));
      follower.followPath(0, 0, -1);
      continue;
    }
    float x = 0, y = 0;
    int target = 0, ambiguous = 0;
    fields >> x >> y >> target >> ambiguous;
    if (ambiguous) continue;
    mover->position = Vector3(x, y, 0);
    follower.findNearest();
    EXPECT_EQ(follower.d_targetWayPoint, target) << line;
    ++compared;
  }
  EXPECT_GT(compared, 900);
}

// Ten objects step at a fixed speed along their followers' directions for 600 steps, over flat
// ground and over a generated height map; the numpy integrator of the same rules must agree
// on every waypoint and position.
TEST_F(PathWorld, TenFollowersMatchTheReferenceIntegrator) {
  if (!havePython()) GTEST_SKIP() << "python3 with numpy, shapely and transforms3d not found";
  for (bool flat : {true, false}) {
    SCOPED_TRACE(flat ? "flat" : "hills");
    const std::string dir = scratch.path();
    installMap(32, dir + "/cells.txt", flat);
    ASSERT_EQ(reference("scenario-setup", dir), 0);
    ASSERT_TRUE(loadPathFile("paths.txt"));
    struct Walker {
      Mover* mover;
      std::unique_ptr<CPathFollower> follower;
      float speed;
    };
    std::vector<Walker> walkers;
    std::ifstream objects(dir + "/objects.txt");
    for (std::string line; std::getline(objects, line);) {
      std::istringstream f(line);
      int path = 0, start = 0, next = 0;
      float x = 0, y = 0, z = 0, speed = 0;
      f >> path >> start >> next >> x >> y >> z >> speed;
      Mover* mover = spawn(MOVER, Vector3(x, y, z));
      auto follower = std::make_unique<CPathFollower>(mover);
      follower->followPath(path, start, next);
      walkers.push_back({mover, std::move(follower), speed});
    }
    ASSERT_EQ(walkers.size(), 10u);
    std::ofstream trace(dir + "/trace.txt");
    char row[160];
    for (int step = 0; step < 600; ++step) {
      getWorldMgr()->setFrameCount(static_cast<std::uint32_t>(step + 1));
      for (std::size_t i = 0; i < walkers.size(); ++i) {
        Walker& w = walkers[i];
        w.follower->update();
        w.mover->position += w.follower->d_desiredDirection * w.speed;
        std::snprintf(row, sizeof row, "%d %zu %d %d %.4f %.4f %.4f\n", step, i, w.follower->d_pathIdx,
                      w.follower->isPathActive() ? w.follower->d_targetWayPoint : -1,
                      static_cast<double>(w.mover->position.x), static_cast<double>(w.mover->position.y),
                      static_cast<double>(w.mover->position.z));
        trace << row;
      }
    }
    trace.close();
    EXPECT_EQ(reference("scenario", dir), 0);
    manager->releaseAllObjects();
    landscape.handles.clear();
  }
}

}  // namespace path_follower_test
