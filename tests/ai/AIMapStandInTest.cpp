#include "ai/WorldServicesStandIn.h"

#include "support/AssertCapture.h"

#include <gtest/gtest.h>

#include <cmath>

using testing_support::AssertCapture;

namespace {

// A 10 x 10 grid whose heights follow the plane z = 0.5 x + 0.25 y (world units).
CAIMap slopedMap() {
  // A column adds 50 over 100 units, which is the 0.5 slope, and a row adds 25. The split flag
  // alternates like a chessboard so that both diagonals are met.
  CAIMap map(10);
  for (std::uint32_t j = 0; j < 10; ++j)
    for (std::uint32_t i = 0; i < 10; ++i)
      map.setCell(i, j, static_cast<std::uint16_t>(50 * i + 25 * j), (i + j) % 2 == 1);
  return map;
}

}  // namespace

TEST(AIMapStandIn, GroundHeightFollowsThePlaneWithEitherDiagonal) {
  const CAIMap map = slopedMap();
  // The upward normal of z = ax + by is (-a, -b, 1), here of length sqrt(0.25 + 0.0625 + 1).
  const Vector3 expectedNormal = Vector3(-0.5f, -0.25f, 1.0f) * (1.0f / std::sqrt(1.3125f));
  for (const auto& [x, y] : {std::pair{150.0f, 120.0f}, {275.5f, 333.0f}, {700.0f, 700.0f}, {410.0f, 190.0f}}) {
    Vector3 n;
    EXPECT_NEAR(map.getGroundHeight(x, y, &n), 0.5f * x + 0.25f * y, 0.05f) << x << "," << y;
    EXPECT_NEAR(n.x, expectedNormal.x, 2e-3f);
    EXPECT_NEAR(n.y, expectedNormal.y, 2e-3f);
    EXPECT_NEAR(n.z, expectedNormal.z, 2e-3f);
  }
}

TEST(AIMapStandIn, PointsOffTheMapOrInItsLastTwoRowsHaveNoGround) {
  const CAIMap map = slopedMap();
  EXPECT_EQ(map.getGroundHeight(-1.0f, 50.0f, nullptr), -1.0f);
  EXPECT_EQ(map.getGroundHeight(50.0f, 800.0f, nullptr), -1.0f);  // row 8 of 10
  float h = 5.0f;
  EXPECT_TRUE(map.getHeightIfInside(1000.0f, 1000.0f, &h, nullptr));  // the extent is inclusive
  EXPECT_EQ(h, -1.0f);
  EXPECT_FALSE(map.getHeightIfInside(1000.5f, 10.0f, &h, nullptr));
  // Outside the extent the height becomes 0, whereas a point inside it without ground gives -1.
  EXPECT_EQ(h, 0.0f);
  EXPECT_EQ(map.getCellHeight(10, 0), 0);
  EXPECT_EQ(map.getShadowDepthAtPos(5000, 5), 0u);
}

TEST(AIMapStandIn, CellWordsKeepHeightSplitAndShadowApart) {
  CAIMap map(4);
  map.setCell(1, 2, 0x7FFF, true, 321);
  EXPECT_EQ(map.getCellHeight(1, 2), 0x7FFF);
  // The flag is inverted on reading: a cell set with true reports split 0, and one left at the
  // default reports 1.
  EXPECT_EQ(map.getTriangleSplit(1, 2), 0u);
  EXPECT_EQ(map.getTriangleSplit(2, 1), 1u);
  EXPECT_EQ(map.getHeightAtPos(150, 250), 0x7FFF);
  EXPECT_EQ(map.getShadowDepthAtPos(199, 299), 321u);
  AssertCapture asserts;
  EXPECT_EQ(map.getTriangleSplit(4, 0), 1u);
  EXPECT_EQ(asserts.count(), 1u);
}

TEST(AIMapStandIn, RayStopsAtTheNearestTerrainWithinItsLength) {
  CAIMap map(20);
  for (std::uint32_t j = 0; j < 20; ++j)
    for (std::uint32_t i = 0; i < 20; ++i) map.setCell(i, j, i >= 10 ? 300 : 100);
  Vector3 point, normal;
  std::int32_t distance = 0;
  // Straight down onto the low ground.
  ASSERT_TRUE(map.intersectRay(Vector3(450, 450, 500), Vector3(0, 0, -1), 1000, &point, &normal, &distance));
  EXPECT_NEAR(point.z, 100.0f, 1e-3f);
  EXPECT_EQ(distance, 400);
  EXPECT_NEAR(normal.z, 1.0f, 1e-6f);
  // Level at z = 200 towards the rise that starts at column 9: it meets the slope first.
  ASSERT_TRUE(map.intersectRay(Vector3(150, 450, 200), Vector3(1, 0, 0), 5000, &point, &normal, &distance));
  // The ground climbs from 100 at x = 900 to 300 at x = 1000, so it reaches 200 halfway, at 950.
  // That is 800 units from the start, beyond the 700 allowed in the last call.
  EXPECT_NEAR(point.x, 950.0f, 1e-2f);
  EXPECT_LT(normal.x, 0.0f);
  // Too short to reach it.
  EXPECT_FALSE(map.intersectRay(Vector3(150, 450, 200), Vector3(1, 0, 0), 700, &point, &normal, &distance));
}
