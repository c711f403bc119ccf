// A unit running from danger keeps to the landscape: away from the danger, but never so far
// towards the map's edge that it leaves it (a unit that leaves the landscape is deleted).
#include "ai/FleeDirection.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace flee_direction_test {

namespace {

constexpr float SIDE = 6000.0f;  // the map; its margin is 500 (a twelfth)
constexpr float REACH = 150.0f;  // six seconds' run at 25 a second

struct Case {
  const char* what;
  Vector3 from, away, expected;
};

}  // namespace

TEST(FleeDirectionTest, RunsAwayButNotOffTheMap) {
  const float h = 0.70710677f;
  const Case cases[] = {
      {"in the middle: straight away", {3000, 3000, 0}, {0, -1, 0}, {0, -1, 0}},
      {"the danger's height plays no part", {3000, 3000, 0}, {0, -0.6f, 0.8f}, {0, -1, 0}},
      {"far enough from the edge", {3000, 700, 0}, {0, -1, 0}, {0, -1, 0}},
      {"slanting at the south edge: along it", {3000, 600, 0}, {h, -h, 0}, {1, 0, 0}},
      {"slanting at the east edge: along it", {5400, 3000, 0}, {h, h, 0}, {0, 1, 0}},
      {"straight at the south edge, west half: along it to the middle", {2000, 600, 0}, {0, -1, 0}, {1, 0, 0}},
      {"straight at the south edge, east half", {4000, 600, 0}, {0, -1, 0}, {-1, 0, 0}},
      {"straight at the west edge, north half", {600, 4000, 0}, {-1, 0, 0}, {0, -1, 0}},
      {"already within the margin, running out: along the edge and back in", {3000, 300, 0}, {0.1f, -0.995f, 0},
       {0.89442719f, 0.44721359f, 0}},
      {"within the margin, running along the edge: back in as well", {300, 3000, 0}, {0, -1, 0},
       {0.44721359f, -0.89442719f, 0}},
      {"within the margin, running in", {3000, 300, 0}, {0, 1, 0}, {0, 1, 0}},
      {"into the south-west corner: to the middle", {550, 550, 0}, {-h, -h, 0}, {h, h, 0}},
  };
  for (const Case& c : cases) {
    const Vector3 d = fleeDirectionOnMap(c.from, c.away, REACH, SIDE);
    EXPECT_NEAR(d.x, c.expected.x, 1e-5f) << c.what;
    EXPECT_NEAR(d.y, c.expected.y, 1e-5f) << c.what;
    EXPECT_EQ(d.z, 0.0f) << c.what;
    // Wherever it starts inside the map, the whole run ends inside the margin or no closer to
    // the edge than it began.
    const Vector3 end = c.from + d * REACH;
    EXPECT_TRUE(end.x >= std::min(c.from.x, 500.0f) && end.x <= std::max(c.from.x, 5500.0f)) << c.what;
    EXPECT_TRUE(end.y >= std::min(c.from.y, 500.0f) && end.y <= std::max(c.from.y, 5500.0f)) << c.what;
  }
}

// Without a landscape there is no edge: the run is straight away, over the ground.
TEST(FleeDirectionTest, WithoutAMapTheRunIsStraightAway) {
  const Vector3 d = fleeDirectionOnMap(Vector3(-100, 50, 0), Vector3(0.6f, -0.8f, 0.5f), REACH, 0.0f);
  EXPECT_NEAR(d.x, 0.6f, 1e-5f);
  EXPECT_NEAR(d.y, -0.8f, 1e-5f);
  EXPECT_EQ(d.z, 0.0f);
}

// A step aside keeps to the landscape as a run does, and a flyer's climb or dive stays.
TEST(FleeDirectionTest, AStepAsideKeepsToTheMapAndItsClimb) {
  const float h = 0.70710677f;
  const Case cases[] = {
      {"in the middle: as it was", {3000, 3000, 0}, {0.6f, 0, 0.8f}, {0.6f, 0, 0.8f}},
      {"within the margin, stepping out: back in", {5700, 3000, 0}, {1, 0, 0}, {-0.44721359f, 0.89442719f, 0}},
      {"at the east edge, climbing out: along the edge, still climbing", {5400, 3000, 0}, {0.6f, 0, 0.8f},
       {0, 0.6f, 0.8f}},
      {"straight up: as it was", {5700, 3000, 0}, {0, 0, 1}, {0, 0, 1}},
      {"slanting at the south edge: along it", {3000, 600, 0}, {h, -h, 0}, {1, 0, 0}},
  };
  for (const Case& c : cases) {
    const Vector3 d = stepAsideOnMap(c.from, c.away, REACH, SIDE);
    EXPECT_NEAR(d.x, c.expected.x, 1e-5f) << c.what;
    EXPECT_NEAR(d.y, c.expected.y, 1e-5f) << c.what;
    EXPECT_NEAR(d.z, c.expected.z, 1e-5f) << c.what;
  }
}

}  // namespace flee_direction_test
