// The water surface's collision shape: its tile rules, every kind of shape against it, the
// filing queries, and random rays against shapely's union of the wet squares.
#include "CollisionFixture.h"

#include "GameObjects/CollisionWater.h"
#include "platform/crt/Crt.h"
#include "support/AssertCapture.h"
#include "ai/WorldMgr.h"

#include <cstdio>
#include <fstream>
#include <functional>
#include <vector>

namespace collision_water_test {

namespace {

// Exact equality of two vectors, printed when they differ.
::testing::AssertionResult sameVector(const Vector3& got, const Vector3& want) {
  // Compared with == and no tolerance, so an expected point has to be a value the float arithmetic
  // reaches exactly. A NaN component fails, while -0 passes as 0.
  if (got.x == want.x && got.y == want.y && got.z == want.z) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << got.x << ", " << got.y << ", " << got.z << ") is not (" << want.x
                                       << ", " << want.y << ", " << want.z << ")";
}

// 4 x 3 tiles of 10 from (0, 0, 5); the bounding sphere of the grid.
constexpr std::uint32_t NX = 4, NY = 3;
const Vector3 MIN_CORNER(0.0f, 0.0f, 5.0f);
// The middle of the 40 by 30 grid at surface height. Its corners are sqrt(20 * 20 + 15 * 15) = 25
// away, which is the default radius water() passes to setup.
const Vector3 CENTRE(20.0f, 15.0f, 5.0f);

class CollisionWaterTest : public CollisionTest {
 protected:
  // A water with exactly the listed (ix, iy) tiles wet; the mask handed over is reversed, as
  // the water object lays it out.
  CCollisionWater* water(std::initializer_list<std::pair<std::uint32_t, std::uint32_t>> wet,
                         std::uint32_t nx = NX, std::uint32_t ny = NY, float tile = 10.0f,
                         const Vector3& corner = MIN_CORNER, const Vector3& centre = CENTRE, float radius = 25.0f) {
    std::vector<std::uint8_t> source(nx * ny, 0);
    // Tile (2, 1) of the 4 x 3 grid has row-major index 1 * 4 + 2 = 6 and is written at 12 - 1 - 6
    // = 5. The pairs are not range-checked, so they must lie inside nx by ny.
    for (const auto& [ix, iy] : wet) source[nx * ny - 1 - (iy * nx + ix)] = 1;
    auto* w = make<CCollisionWater>(CCollisionObject::COLLISION_WATER);
    if (!w) return nullptr;
    // source goes away when this helper returns, so the tests rely on setup having taken what it
    // needs from the mask. The check is an EXPECT because a fatal ASSERT cannot be used in a
    // function that returns a value.
    EXPECT_TRUE(w->setup(centre, radius, corner, source.data(), nx, ny, tile, tile));
    return w;
  }
  // The cylinder is given the address of base, not a copy, so the caller's vector has to outlive
  // the cylinder and moving it moves the shape.
  CCollisionCylinder* upright(Vector3* base, float radius, float height) {
    auto* c = make<CCollisionCylinder>(CCollisionObject::COLLISION_CYLINDER);
    c->position = base;
    c->localOrientation.set(0, 0, 1, 1, 0, 0, 0, 1, 0);  // axis up
    c->radius = radius;
    c->height = height;
    return c;
  }
};

TEST_F(CollisionWaterTest, ShapesMeetTheSurfaceOnlyOverAWetTileByTheirOwnIndexRules) {
  // The one wet tile covers x 20..30 and y 10..20 at height 5; the hits expected below are judged
  // against that square.
  CCollisionWater* w = water({{2, 1}});
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->getType(), 0x8100000Du);
  EXPECT_EQ(w->m_pTileMask[1 * NX + 2], 1);  // row-major after the reversal
  // The far corner is the minimum corner plus 4 * 10 and 3 * 10. The height stays 5 because the
  // surface is flat.
  EXPECT_TRUE(sameVector(w->maxCorner, Vector3(40, 30, 5)));

  const Vector3 down(0, 0, -1), up(0, 0, 1);
  // shape is a callable so that the object is made inside the loop, after the frame count has
  // moved on, and not while the table is built. point is compared for hits alone.
  struct Case {
    const char* name;
    std::function<CCollisionObject*()> shape;
    bool hit;
    Vector3 point;
  };
  // The shapes' places and directions live as long as the table.
  Vector3 o1(25, 15, 100), o2(15, 15, 100), o3(25, 15, 4), o4(25, 15, 100), o5(25, 15, 100);
  Vector3 sideways(1, 0, 0), downward = down, downward2 = down;
  // s3 tops out at -50 + 40 = -10, well under the surface, yet must hit: it is about 55.2 from
  // CENTRE, less than 40 + 25, and no depth test follows for a body below. s4 has the same place
  // but 1 + 25 = 26 falls short of 55.2. s5 has its lowest point at 5.5, above the water.
  Vector3 s1(26, 16, 6), s2(24, 14, 6), s3(24, 14, -50), s4(24, 14, -50), s5(24, 14, 6.5f);
  const std::vector<Case> cases = {
      {"a downward ray over the wet tile", [&] { return infiniteRay(&o1, down); }, true, Vector3(25, 15, 5)},
      {"a downward ray over a dry tile", [&] { return infiniteRay(&o2, down); }, false, {}},
      {"a ray parallel to the surface", [&] { return infiniteRay(&o1, sideways); }, false, {}},
      {"a downward ray from below the surface", [&] { return infiniteRay(&o3, down); }, false, {}},
      {"an upward ray from below", [&] { return infiniteRay(&o3, up); }, true, Vector3(25, 15, 5)},
      {"a finite ray of 90 (the surface is 95 away)", [&] { return finiteRay(&o4, &downward, 90.0f); }, false, {}},
      {"a finite ray of 100", [&] { return finiteRay(&o5, &downward2, 100.0f); }, true, Vector3(25, 15, 5)},
      // 2.6 and 1.6 round to tile (3, 2): dry, although the centre is above the wet tile.
      {"a touching sphere rounded onto a dry tile", [&] { return sphere(&s1, 1.0f); }, false, {}},
      {"a touching sphere rounded onto the wet tile", [&] { return sphere(&s2, 1.0f); }, true, Vector3(24, 14, 5)},
      {"a large sphere far below", [&] { return sphere(&s3, 40.0f); }, true, Vector3(24, 14, 5)},
      {"a small sphere far below, outside the bounding sphere", [&] { return sphere(&s4, 1.0f); }, false, {}},
      {"a sphere wholly above the surface", [&] { return sphere(&s5, 1.0f); }, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh frame number for each case, so that nothing keyed to the frame can carry over from
    // the shape tested before.
    getWorldMgr()->setFrameCount(getWorldMgr()->getFrameCount() + 1);
    CCollisionObject* other = c.shape();
    ASSERT_NE(other, nullptr);
    // Preset to values no case expects, so a reported hit that leaves either output unwritten
    // fails the comparison.
    Vector3 point(-1, -1, -1), normal(-1, -1, -1);
    // As the water object asks it: the other shape against the water.
    EXPECT_EQ(other->intersect(w, &point, &normal, nullptr), c.hit);
    if (c.hit) {
      EXPECT_TRUE(sameVector(point, c.point));
      EXPECT_TRUE(sameVector(normal, Vector3(0, 0, 1)));
    }
    manager->releaseResource(other->getResourceHandle());
  }
}

// The cylinder floors its base point and clamps it into the grid: a base past the far edge
// takes the last column, as long as the cylinder's x reach still overlaps the grid.
TEST_F(CollisionWaterTest, ACylinderBasedPastTheFarEdgeLooksUpTheLastColumn) {
  struct Case {
    const char* name;
    std::pair<std::uint32_t, std::uint32_t> wetTile;
    Vector3 base;
    float radius;
    bool hit;
  };
  // A base at x 45 floors to column 4 and is clamped to 3; y 15 gives row 1. The clamp works at
  // the far side alone: in the last case the reach -6..4 overlaps the grid and column 0 is wet,
  // yet a base at x -1 must miss. In height, a base at 2 with height 10 spans the surface at 5,
  // and a base at 5.5 starts above it.
  const Case cases[] = {
      {"x reach 35..55 overlaps, column 3 wet", {3, 1}, Vector3(45, 15, 0), 10.0f, true},
      {"x reach 35..55 overlaps, column 3 dry", {2, 1}, Vector3(45, 15, 0), 10.0f, false},
      {"x reach 43..47 lies past the grid", {3, 1}, Vector3(45, 15, 0), 2.0f, false},
      {"over the wet tile, reaching down to the surface", {2, 1}, Vector3(25, 15, 2), 1.0f, true},
      {"over the wet tile, wholly above", {2, 1}, Vector3(25, 15, 5.5f), 1.0f, false},
      {"base before the minimum corner", {0, 1}, Vector3(-1, 15, 0), 5.0f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    getWorldMgr()->setFrameCount(getWorldMgr()->getFrameCount() + 1);
    // The wet tile differs from case to case, so the water is built anew and released at the end
    // of the round.
    CCollisionWater* w = water({c.wetTile});
    // upright() wants the address of a modifiable vector and the table is const, hence a local
    // copy that lives until the cylinder is released.
    Vector3 base = c.base;
    CCollisionCylinder* cylinder = upright(&base, c.radius, 10.0f);
    Vector3 point, normal;
    EXPECT_EQ(cylinder->intersect(w, &point, &normal, nullptr), c.hit);
    if (c.hit) {
      // The point keeps the base's own x and y, not the clamped tile's: the first case reports
      // (45, 15, 5), although the grid ends at x 40.
      EXPECT_TRUE(sameVector(point, Vector3(c.base.x, c.base.y, 5.0f)));
      EXPECT_TRUE(sameVector(normal, Vector3(0, 0, 1)));
    }
    manager->releaseResource(cylinder->getResourceHandle());
    manager->releaseResource(w->getResourceHandle());
  }
}

// Swept tests ignore the motion and report time 0; the hull is a body like the sphere.
TEST_F(CollisionWaterTest, SweptTestsAreTheStaticOnesAtTimeZeroAndHullsAreBodies) {
  CCollisionWater* w = water({{2, 1}});
  // The sphere spans 4.5 to 6.5 and so already meets the surface where it stands. A motion of 100
  // along each axis would carry it off the grid, so using the motion would change the answer.
  Vector3 at(24, 14, 5.5f), motion(100, 100, 100), still;
  CCollisionSphere* s = sphere(&at, 1.0f);
  Vector3 point, normal;
  // Starts at -1 so that the 0 expected below has to be written by the call.
  float time = -1.0f;
  EXPECT_TRUE(s->intersectTemporal(w, &motion, &still, &point, &normal, &time, nullptr));
  EXPECT_EQ(time, 0.0f);
  EXPECT_TRUE(sameVector(point, Vector3(24, 14, 5)));

  auto* hull = make<CCollisionConvexHull>(CCollisionObject::COLLISION_CONVEXHULL);
  Vector3 hullAt(24, 14, 6);
  hull->position = &hullAt;
  // The test sets no more than a position and a radius on the hull. At height 6 it reaches down to
  // 4.5 and hits; at 7 it reaches 5.5 and misses. 24 and 14 round to the wet tile (2, 1), as for
  // the sphere.
  hull->radius = 1.5f;
  EXPECT_TRUE(hull->intersect(w, &point, &normal, nullptr));
  EXPECT_TRUE(sameVector(point, Vector3(24, 14, 5)));
  // The hull points at hullAt, so this assignment moves it. The frame count has to advance before
  // the next query, which is to see the new place.
  hullAt = Vector3(24, 14, 7);
  getWorldMgr()->setFrameCount(getWorldMgr()->getFrameCount() + 1);
  EXPECT_FALSE(hull->intersect(w, &point, &normal, nullptr));
}

TEST_F(CollisionWaterTest, FilingQueriesUseTheGridRectangleAndProjectionIsUnbounded) {
  CCollisionWater* w = water({{2, 1}});
  struct Case {
    float minX, minY, maxX, maxY;
    bool inside, overlaps;
  };
  // The grid rectangle is x 0..40, y 0..30, and its edges count: an equal rectangle contains it,
  // and one that meets it just at the corner (40, 30) still overlaps. That corner tile is dry, so
  // wetness plays no part in filing.
  const Case cases[] = {
      {0, 0, 40, 30, true, true},     {-1, -1, 41, 31, true, true},  {1, 0, 40, 30, false, true},
      {40, 30, 50, 50, false, true},  {41, 0, 50, 30, false, false}, {0, -20, 40, -0.5f, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.minX << " " << c.minY << " " << c.maxX << " " << c.maxY);
    EXPECT_EQ(w->isInsideRect(c.minX, c.minY, c.maxX, c.maxY, 100.0f), c.inside);
    const Vector3 lo(c.minX, c.minY, -1000), hi(c.maxX, c.maxY, 1000);
    EXPECT_EQ(w->isInsideRectCorners(&lo, &hi, 0.0f), c.inside);
    EXPECT_EQ(w->overlapsRect(c.minX, c.minY, c.maxX, c.maxY, 100.0f), c.overlaps);
    // False even for the second case, whose box from (-1, -1, -1000) to (41, 31, 1000) encloses
    // the whole grid.
    EXPECT_FALSE(w->isInsideBox(&lo, &hi));
  }
  for (const Vector3& axis : {Vector3(0, 0, 1), Vector3(1, 0, 0), Vector3(0.6f, 0.8f, 0)}) {
    float interval[2] = {0, 0};
    w->projectOntoAxis(&axis, interval);
    // Both ends are positive infinity, so the pair is not an ordered minimum and maximum; code
    // that reads the interval must not take the first for a lower bound.
    EXPECT_TRUE(std::isinf(interval[0]) && interval[0] > 0);
    EXPECT_TRUE(std::isinf(interval[1]) && interval[1] > 0);
  }
  // The water has no position to point at, so its place has to be asked for through getCentre,
  // which gives back the centre handed to setup.
  EXPECT_EQ(w->getPositionPointer(), nullptr);
  Vector3 c;
  float r = 0;
  EXPECT_TRUE(w->getCentre(&c) && w->getBoundingRadius(&r));
  EXPECT_TRUE(sameVector(c, CENTRE));
  EXPECT_EQ(r, 25.0f);
}

// A ray almost parallel to the surface lands far beyond the grid, farther than an integer
// index reaches: it misses, and nothing overflows on the way.
TEST_F(CollisionWaterTest, NearlyParallelRaysMissWithoutOverflowingTheIndex) {
  CCollisionWater* w = water({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {0, 1}, {1, 1}, {2, 1}, {3, 1}});
  Vector3 origin(5, 5, 6);
  // The origin is 1 above the surface, so a slope of 1e-12 lands about 1e12 away, near column
  // 1e11, while a 32-bit index ends near 4e9. The first and third rays stay in row 0, which is wet
  // throughout, so a column wrapped back into 0..3 would show up as a false hit.
  for (const Vector3& d : {Vector3(1, 0, -1e-12f), Vector3(1, 1, -1e-30f), Vector3(-1, 0, -1e-12f)}) {
    CCollisionInfiniteRay* ray = infiniteRay(&origin, d);
    Vector3 point, normal;
    EXPECT_FALSE(ray->intersect(w, &point, &normal, nullptr));
    manager->releaseResource(ray->getResourceHandle());
  }
}

// The tiles and rays go to a text file, a Python script answers with one flag per ray, and the
// flags are compared in the same order. Without both build macros the test is skipped.
TEST_F(CollisionWaterTest, RandomRaysAgreeWithTheUnionOfTheWetSquares) {
#if defined(QUARNEL_SHAPELY_PYTHON) && defined(QUARNEL_WATER_ORACLE)
  // A fixed seed, so a ray number in a failure message means the same ray when that build is run
  // again.
  crt::srand(59);
  auto uniform = [](float lo, float hi) { return lo + (hi - lo) * static_cast<float>(crt::rand()) / 32767.0f; };
  // Unequal counts and a corner away from the origin make a swapped ix and iy, or a forgotten
  // corner offset, visible. The grid covers x -40..72.5 and y 25..112.5.
  const std::uint32_t nx = 9, ny = 7;
  const float tile = 12.5f;
  const Vector3 corner(-40.0f, 25.0f, 3.0f);
  std::vector<std::pair<std::uint32_t, std::uint32_t>> wet;
  std::vector<std::uint8_t> source(nx * ny, 0);
  for (std::uint32_t iy = 0; iy < ny; ++iy)
    for (std::uint32_t ix = 0; ix < nx; ++ix)
      if (crt::rand() % 3 == 0) {
        wet.emplace_back(ix, iy);
        source[nx * ny - 1 - (iy * nx + ix)] = 1;
      }
  auto* w = make<CCollisionWater>(CCollisionObject::COLLISION_WATER);
  // The radius of 1000 is far more than the grid's half diagonal of about 71 and takes in the ray
  // origins too, so the tiles and not the bounding sphere decide the result.
  ASSERT_TRUE(w->setup(corner + Vector3(nx * tile / 2, ny * tile / 2, 0), 1000.0f, corner, source.data(), nx, ny,
                       tile, tile));

  const std::string input = dir.path() + "/rays.txt";
  std::ofstream out(input);
  // Nine significant digits are enough to read a float back unchanged, so the script works on the
  // same numbers as the collision code.
  out.precision(9);
  out << "grid " << corner.x << " " << corner.y << " " << corner.z << " " << tile << " " << tile << " " << nx << " "
      << ny << "\n";
  for (const auto& [ix, iy] : wet) out << "wet " << ix << " " << iy << "\n";
  struct Ray {
    Vector3 origin, direction;
  };
  std::vector<Ray> rays;
  for (int i = 0; i < 400; ++i) {
    Vector3 origin(uniform(-80, 120), uniform(0, 140), uniform(-50, 60));
    // The target lies in the water's plane within x -60..90 and y 10..125, a little wider than the
    // grid, so aimed rays cross the plane but may pass beside the grid or through a dry tile.
    Vector3 target(uniform(-60, 90), uniform(10, 125), corner.z);
    Vector3 d = target - origin;
    if (i % 5 == 0) d = Vector3(uniform(-1, 1), uniform(-1, 1), uniform(-1, 1));  // anywhere, up or down
    d.normalise();
    rays.push_back({origin, d});
    out << "ray " << origin.x << " " << origin.y << " " << origin.z << " " << d.x << " " << d.y << " " << d.z << "\n";
  }
  // Closing flushes the stream; the script started next would otherwise read an incomplete file.
  out.close();
  FILE* pipe = popen((std::string(QUARNEL_SHAPELY_PYTHON) + " " + QUARNEL_WATER_ORACLE + " rays " + input).c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::vector<int> expected;
  int flag = 0;
  while (std::fscanf(pipe, "%d", &flag) == 1) expected.push_back(flag);
  ASSERT_EQ(pclose(pipe), 0);
  // The loop below indexes expected by ray number, so a short answer has to stop the test here.
  ASSERT_EQ(expected.size(), rays.size());
  int hits = 0;
  for (std::size_t i = 0; i < rays.size(); ++i) {
    Vector3 origin = rays[i].origin;
    CCollisionInfiniteRay* ray = infiniteRay(&origin, rays[i].direction);
    Vector3 point, normal;
    const bool hit = ray->intersect(w, &point, &normal, nullptr);
    hits += hit;
    EXPECT_EQ(hit, expected[i] == 1) << "ray " << i;
    manager->releaseResource(ray->getResourceHandle());
  }
  EXPECT_GT(hits, 40);  // the sample reaches the water often enough to mean something
#else
  GTEST_SKIP() << "no Python with shapely";
#endif
}

}  // namespace

}  // namespace collision_water_test
