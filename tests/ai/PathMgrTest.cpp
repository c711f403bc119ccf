// The level's paths: reading the path block, world conversion against an independent
// reference (transforms3d), the used-path proximity test against shapely, and the mended
// faults of loading, looking up and re-finding a parent.
#include "PathWorldFixture.h"
#include "support/AssertCapture.h"
#include "ai/WorldMgr.h"

#include <fstream>
#include <sstream>

namespace path_mgr_test {

using namespace path_world;
using testing_support::AssertCapture;

namespace {

// Turns a text table into rows of floats. Reading a row stops at the first field that is not a
// number, and a line without any leading number adds no row, so row indices count only the lines
// kept. A file that cannot be opened gives an empty table, which the callers notice through their
// checks on sizes or on the number of hits.
std::vector<std::vector<float>> readRows(const std::string& file) {
  std::vector<std::vector<float>> rows;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::vector<float> row;
    for (float v; fields >> v;) row.push_back(v);
    if (!row.empty()) rows.push_back(row);
  }
  return rows;
}

const std::vector<TextWaypoint> LINE = {{0, 0, 0, 10, ""}, {100, 0, 0, 10, ""}, {200, 0, 0, 10, ""}};

}  // namespace

TEST_F(PathWorld, WorldConversionFollowsTheParentOncePerUpdateAndMatchesTheReference) {
  if (!havePython()) GTEST_SKIP() << "python3 with numpy, shapely and transforms3d not found";
  const std::string dir = scratch.path();
  // The same cell heights go to the world manager and to the file in the scratch folder, so this
  // has to come before the reference runs on that folder.
  installMap(32, dir + "/cells.txt", false);
  ASSERT_EQ(reference("conversion", dir), 0);
  ASSERT_TRUE(loadPathFile("paths.txt"));
  ASSERT_EQ(paths()->getNumPaths(), 5u);
  const auto poses = readRows(dir + "/parent.txt");
  const auto expected = readRows(dir + "/expected.txt");
  ASSERT_EQ(poses.size(), 3u);
  ASSERT_EQ(expected.size(), 15u);

  Mover* carrier = spawn(MOVER, Vector3(0, 0, 0), "carrier");
  ASSERT_NE(carrier, nullptr);
  // Compares every path with the row for one pose. The rows are grouped by pose, five paths each,
  // so pose 2 and path 3 use row 2 * 5 + 3 = 13. A failed ASSERT in here leaves only the lambda,
  // not the test.
  auto check = [&](std::size_t pose) {
    for (std::int32_t i = 0; i < 5; ++i) {
      SCOPED_TRACE(testing::Message() << "pose " << pose << " path " << i);
      const CPath* path = paths()->getPath(i);
      const std::vector<float>& want = expected[pose * 5 + static_cast<std::size_t>(i)];
      // A row holds x, y and z for each waypoint in turn, so its length also proves the waypoint
      // count before the loop indexes it.
      ASSERT_EQ(want.size(), 3 * path->numWaypoints);
      for (std::uint32_t j = 0; j < path->numWaypoints; ++j) {
        EXPECT_NEAR(path->pWaypoints[j].position.x, want[3 * j], 0.05f);
        EXPECT_NEAR(path->pWaypoints[j].position.y, want[3 * j + 1], 0.05f);
        EXPECT_NEAR(path->pWaypoints[j].position.z, want[3 * j + 2], 0.05f);
      }
    }
  };
  // Running totals, not counts per update: the first update converts four of the five paths, and
  // each later one converts two more.
  const std::uint32_t expectedConversions[] = {4, 6, 8};
  for (std::size_t k = 0; k < poses.size(); ++k) {
    carrier->position = Vector3(poses[k][0], poses[k][1], poses[k][2]);
    eulerXYZToMatrix(poses[k][3], poses[k][4], poses[k][5], carrier->orientation);
    // The new frame count is what permits another conversion, so the parent's pose must be in
    // place before it and before the first look-up.
    getWorldMgr()->setFrameCount(static_cast<std::uint32_t>(k + 1));
    for (std::int32_t i = 0; i < 5; ++i) paths()->getPath(i);
    check(k);  // asks every path a second time in the same update
    EXPECT_EQ(paths()->getConversions(), expectedConversions[k]);
  }

  // The parent goes: the last waypoints stay, and the next look-up is by name again.
  const std::uint32_t oldHandle = paths()->getPath(2)->parentHandle;
  // The deletion is only queued here; the update after it carries it out, and only then is the old
  // handle dead.
  manager->queueDelete(carrier);
  manager->update();
  getWorldMgr()->setFrameCount(10);
  // Pose 2 was the last one converted. With the parent gone the waypoints must still match its
  // rows, and the total must stay at 8 although the frame count has moved on.
  check(2);
  EXPECT_EQ(paths()->getPath(2)->parentHandle, 0u);
  EXPECT_EQ(paths()->getConversions(), 8u);

  // A restart makes the parent again under another handle: the path finds it by name.
  spawn(MOVER, Vector3(0, 0, 0), "spacer");
  // The spacer is made first, so that the new carrier comes under another handle than the old one.
  // The checks below rely on that to tell a search by name from a reuse of the stored handle.
  Mover* again = spawn(MOVER, Vector3(0, 0, 0), "carrier");
  again->position = Vector3(poses[1][0], poses[1][1], poses[1][2]);
  eulerXYZToMatrix(poses[1][3], poses[1][4], poses[1][5], again->orientation);
  getWorldMgr()->setFrameCount(11);
  check(1);
  EXPECT_NE(paths()->getPath(2)->parentHandle, 0u);
  EXPECT_NE(paths()->getPath(2)->parentHandle, oldHandle);
}

TEST_F(PathWorld, AMotionlessParentIsConvertedOnlyTheFirstTime) {
  // The path is loaded before its parent exists, so the parent can only be found at a later
  // look-up.
  ASSERT_TRUE(loadPathText(pathsText({pathText("hung", LINE, 0, 1, "post")})));
  Mover* post = spawn(MOVER, Vector3(1000, 0, 0), "post");
  post->motionless = true;
  getWorldMgr()->setFrameCount(1);
  // The waypoint at 100 is relative to the parent at 1000, which gives 1100.
  EXPECT_FLOAT_EQ(paths()->getPath(0)->pWaypoints[1].position.x, 1100.0f);
  post->position = Vector3(5000, 0, 0);
  getWorldMgr()->setFrameCount(2);
  // A second conversion would give 5000 + 100 = 5100. The old value shows that a parent reporting
  // itself static is not followed, even in a new update.
  EXPECT_FLOAT_EQ(paths()->getPath(0)->pWaypoints[1].position.x, 1100.0f);
  EXPECT_EQ(paths()->getConversions(), 1u);
}

TEST_F(PathWorld, ADamagedPathIsSkippedWithAReportAndThePathsAfterItAreRead) {
  const std::string good = pathText("good", LINE);
  std::string noWaypoints = pathText("bad", LINE);
  // The line break and brace in the search text keep it from matching the
  // Ground_Relative_Waypoints key, which stands earlier in the block. Only the nine letters of the
  // name are replaced, by nine others.
  noWaypoints.replace(noWaypoints.find("Waypoints\n{"), 9, "Elsewhere");
  std::string missingPoint = pathText("bad", LINE);
  missingPoint.replace(missingPoint.find("Waypoints1\n"), 10, "Waypoints7");
  std::string countTooHigh = pathText("bad", LINE);
  countTooHigh.replace(countTooHigh.find("num_array_items\t3"), 17, "num_array_items\t9");
  std::string missingRadius = pathText("bad", LINE);
  // Only the first waypoint's key is spoilt; one bad waypoint is enough to lose the whole path.
  missingRadius.replace(missingRadius.find("Radius"), 6, "Radios");
  struct Case {
    const char* name;
    std::string path;
    const char* report;  // what the report names: the path and the key
  } cases[] = {
      {"no Waypoints sub-block", noWaypoints, "path bad: key Waypoints "},
      {"a waypoint sub-block missing", missingPoint, "path bad: key Waypoints1 "},
      {"a count above what the block holds", countTooHigh, "path bad: key num_array_items "},
      {"a count of one", pathText("bad", {{0, 0, 0, 10, ""}}), "path bad: key num_array_items "},
      {"a name of 32 characters", pathText(std::string(32, 'n'), LINE), "key instancename "},
      {"a missing required key", missingRadius, "path bad: key Radius "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AssertCapture reports;
    // The load answers false as soon as one path is refused, yet the paths on both sides of it are
    // kept.
    EXPECT_FALSE(loadPathText(pathsText({good, c.path, pathText("after", LINE)})));
    ASSERT_EQ(paths()->getNumPaths(), 2u);
    // The refused path leaves no gap in the numbering: the third path in the text gets index 1.
    EXPECT_EQ(paths()->getPathIndex("after"), 1);
    EXPECT_EQ(paths()->getPath(1)->numWaypoints, 3u);
    // Exactly one report per damaged path; going on to read the rest of it after the first fault
    // would break this.
    ASSERT_EQ(reports.count(), 1u);
    EXPECT_NE(reports.failures()[0].message.find(c.report), std::string::npos) << reports.failures()[0].message;
  }
  // The other side of the limit: 31 characters load, while the 32 in the table above are refused.
  EXPECT_TRUE(loadPathText(pathsText({good, pathText(std::string(31, 'n'), LINE)})));
  EXPECT_EQ(paths()->getNumPaths(), 2u);
}

TEST_F(PathWorld, FlagsAreReadFromTheirKeys) {
  std::string text = pathText("flags", {{0, 0, 0, 10, "Can_fire Follow_only"}, {100, 0, 0, 10, "Stop_to_spawn"}}, 3,
                              1, "SYS_NONE", "Stop_moving\t1\nStop_turning\t0\nFull_death\t1\n");
  // The search finds the first waypoint's Speed, so the second keeps Speed 0. Always_wreck is not
  // among the keys pathText writes, so the second waypoint also shows that a path loads without
  // it.
  text.replace(text.find("Speed\t0"), 7, "Speed\t2\nAlways_wreck\t1");
  ASSERT_TRUE(loadPathText(pathsText({text})));
  const CPath* path = paths()->getPath(0);
  // All 32 bits are compared, so a flag set by mistake fails just as a missing one does.
  for (int bit = 0; bit < 32; ++bit) {
    const bool want = (0x2 | 0x20 | 0x80 | 0x200) & (1u << bit);
    EXPECT_EQ(path->pFlags->test(bit), want) << bit;
  }
  EXPECT_EQ(path->pWaypointData[0].flags, WAYPOINT_CAN_FIRE | WAYPOINT_FOLLOW_ONLY | 0x10 | WAYPOINT_ALWAYS_WRECK);
  // Speed 0 raises a flag of its own, although no switch was asked for it.
  EXPECT_EQ(path->pWaypointData[1].flags, WAYPOINT_STOP_TO_SPAWN | WAYPOINT_SPEED_0);
}

TEST_F(PathWorld, AnUnknownPathNameIsReportedAndGivesNoPath) {
  ASSERT_TRUE(loadPathText(pathsText({pathText("first", LINE), pathText("second", LINE)})));
  EXPECT_EQ(paths()->getPathIndex("second"), 1);
  AssertCapture capture;
  // Names are compared with regard to case: only the capital letter differs from the path found
  // above.
  EXPECT_EQ(paths()->getPathIndex("Second"), -1);
  EXPECT_TRUE(capture.sawMessage("Second path not found"));
}

TEST_F(PathWorld, NearUsedPathMatchesShapelyDistancesAndForgetsDeadUsers) {
  if (!havePython()) GTEST_SKIP() << "python3 with numpy, shapely and transforms3d not found";
  const std::string dir = scratch.path();
  ASSERT_EQ(reference("near", dir), 0);
  ASSERT_TRUE(loadPathFile("paths.txt"));
  Mover* dead = spawn(MOVER, Vector3(0, 0, 0));
  // Taken while the object still exists, since the pointer must not be used after the update
  // below.
  const std::uint32_t deadHandle = dead->getResourceHandle();
  Mover* user = spawn(MOVER, Vector3(0, 0, 0));
  // The order of users matters: path 0 gets a dead user, a live one and the dead one again, path 1
  // only a dead one, and path 2 only a live one.
  paths()->addPathUser(0, deadHandle);
  paths()->addPathUser(0, user->getResourceHandle());
  paths()->addPathUser(0, deadHandle);
  paths()->addPathUser(1, deadHandle);
  paths()->addPathUser(2, user->getResourceHandle());
  manager->queueDelete(dead);
  manager->update();

  const auto queries = readRows(dir + "/queries.txt");
  const auto expected = readRows(dir + "/expected.txt");
  ASSERT_EQ(queries.size(), expected.size());
  int nearCount = 0;
  for (std::size_t q = 0; q < queries.size(); ++q) {
    const bool got = paths()->isNearUsedPath(Vector3(queries[q][0], queries[q][1], queries[q][2]), queries[q][3]);
    EXPECT_EQ(got, expected[q][0] != 0.0f) << "query " << q;
    nearCount += got;
  }
  // Also catches two empty tables, which would pass the size comparison above without a single
  // query.
  EXPECT_GT(nearCount, 20);  // the table holds both answers
  // Only the dead users ahead of the first live one go; a path of dead users empties.
  EXPECT_EQ(paths()->getPathUsers(0).size(), 2u);
  EXPECT_TRUE(paths()->getPathUsers(1).empty());
}

TEST_F(PathWorld, NearUsedPathSkipsCorridorsFarWiderThanTheQuery) {
  ASSERT_TRUE(loadPathText(pathsText({pathText("wide", {{0, 0, 0, 3, ""}, {100, 0, 0, 3, ""}}),
                                      pathText("unused", {{0, 500, 0, 3, ""}, {100, 500, 0, 3, ""}})})));
  Mover* user = spawn(MOVER, Vector3(0, 0, 0));
  paths()->addPathUser(0, user->getResourceHandle());
  // The point lies in the middle of the corridor, so distance cannot be the reason for the
  // refusal.
  EXPECT_FALSE(paths()->isNearUsedPath(Vector3(50, 0, 0), 1.0f));  // 3 / 1 > 2.5
  // With the doubled query radius the ratio is 3 / 2 = 1.5, which is within the limit.
  EXPECT_TRUE(paths()->isNearUsedPath(Vector3(50, 0, 0), 2.0f));
  EXPECT_TRUE(paths()->isNearUsedPath(Vector3(100, 0, 0), 2.0f));  // on a waypoint
  // This point is on a waypoint of the second path, which has no user and so does not count.
  EXPECT_FALSE(paths()->isNearUsedPath(Vector3(100, 500, 0), 2.0f));
}

}  // namespace path_mgr_test
