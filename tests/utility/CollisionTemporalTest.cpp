#include "utility/collision.h"
#include "utility/collision_temporal.h"
#include "utility/collision_volume.h"

#include "CollisionTestSupport.h"

#include <functional>
#include <random>

namespace collision_temporal_test {

using namespace collision_test;
using testing_support::AssertCapture;

namespace {
class TemporalTests : public CollisionFixture {};
const Matrix3x3 kIdentity;

// First time in [0, 1] at which the static test holds, by sampling and bisection.
double firstContactByBisection(const std::function<bool(double)>& touching) {
  const int steps = 400;
  if (touching(0)) return 0;
  for (int i = 1; i <= steps; ++i) {
    double t1 = double(i) / steps;
    if (!touching(t1)) continue;
    double lo = double(i - 1) / steps, hi = t1;
    for (int k = 0; k < 30; ++k) {
      double mid = (lo + hi) / 2;
      (touching(mid) ? hi : lo) = mid;
    }
    return hi;
  }
  return -1;
}
}  // namespace

TEST_F(TemporalTests, SphereSphereCases) {
  Vector3 point, normal;
  float time = -1;
  ASSERT_TRUE(sweptSphereSphere(Vector3(), 1, Vector3(-5, 0, 0), 1, Vector3(-5, 0, 0), Vector3(5, 0, 0), point, normal,
                                time));
  EXPECT_NEAR(time, 0.3f, 1e-5f);
  EXPECT_NEAR(normal.x, -1.0f, 1e-5f);
  EXPECT_NEAR(point.x, -1.0f, 1e-5f);
  EXPECT_FALSE(sweptSphereSphere(Vector3(), 1, Vector3(-5, 0, 0), 1, Vector3(-5, 0, 0), Vector3(-3.1f, 0, 0), point,
                                 normal, time));
  // Negligible motion: the static test with the static sphere first, so the
  // normal points from the mover toward the static sphere.
  ASSERT_TRUE(sweptSphereSphere(Vector3(), 1, Vector3(-1.5f, 0, 0), 1, Vector3(), Vector3(0.03f, 0, 0), point,
                                normal, time));
  EXPECT_EQ(time, 0.0f);
  EXPECT_NEAR(normal.x, 1.0f, 1e-5f);
  EXPECT_NEAR(point.x, -0.75f, 1e-5f);  // the middle of the overlap
}

TEST_F(TemporalTests, RayTestsHaveTimeZeroAndALength) {
  Vector3 point, normal;
  float time = -1;
  ASSERT_TRUE(sweptRaySphere(Vector3(-5, 0, 0), Vector3(1, 0, 0), 4, Vector3(), 1, Vector3(), Vector3(), point, normal,
                             time));
  EXPECT_EQ(time, 0.0f);
  EXPECT_FALSE(sweptRaySphere(Vector3(-5, 0, 0), Vector3(1, 0, 0), 3.9f, Vector3(), 1, Vector3(), Vector3(), point,
                              normal, time));
  BoxHull box(1, 1, 1);
  EXPECT_TRUE(sweptRayConvexHull(Vector3(-5, 0, 0), Vector3(1, 0, 0), floatPositiveInfinity, Vector3(), kIdentity,
                                 box.count(), box.normals.data(), box.distances.data(), Vector3(), Vector3(), false,
                                 point, normal, time));
  std::vector<Vector3> many(256, Vector3(0, 0, 1));
  std::vector<float> d(256, -1.0f);
  AssertCapture asserts;
  sweptRayConvexHull(Vector3(0, 0, 5), Vector3(0, 0, -1), 10, Vector3(), kIdentity, 256, many.data(), d.data(),
                     Vector3(), Vector3(), false, point, normal, time);
  EXPECT_TRUE(asserts.sawExpression("numHullPlanes < 256"));
}

// Where the contact formulas give no direction, or more than a unit, callers still get a
// unit normal: against the motion, or the faces' common direction.
TEST_F(TemporalTests, ContactNormalsAreUnitWhereTheFormulasGiveNone) {
  Vector3 point, normal;
  float time = -1, t = -1;
  struct Case {
    const char* what;
    std::function<bool()> test;
    Vector3 normal;
  };
  BoxHull box(1, 1, 1);
  // A box whose +z face is listed twice.
  std::vector<Vector3> twiceNormals = box.normals;
  std::vector<float> twiceDistances = box.distances;
  twiceNormals.push_back(Vector3(0, 0, -1));
  twiceDistances.push_back(-1.0f);
  const Case cases[] = {
      {"finite ray from a sphere's centre",
       [&] {
         return intersectFiniteRaySphere(Vector3(2, 3, 4), Vector3(0, 1, 0), Vector3(2, 3, 4), 1, t, point, normal);
       },
       {0, -1, 0}},
      {"swept ray from a sphere's centre",
       [&] {
         return sweptRaySphere(Vector3(), Vector3(1, 0, 0), 5, Vector3(), 1, Vector3(), Vector3(), point, normal, time);
       },
       {-1, 0, 0}},
      {"sphere swept from the other's centre",
       [&] {
         return sweptSphereSphere(Vector3(1, 1, 1), 1, Vector3(1, 1, 1), 0.5f, Vector3(), Vector3(0, 0, 3), point,
                                  normal, time);
       },
       {0, 0, -1}},
      {"sphere resting on the other's centre",
       [&] {
         return sweptSphereSphere(Vector3(1, 1, 1), 1, Vector3(1, 1, 1), 0.5f, Vector3(), Vector3(), point, normal,
                                  time);
       },
       {0, 1, 0}},
      {"sphere inside a hull entering through a face listed twice",
       [&] {
         return sweptSphereConvexHull(Vector3(0, 0, 1.5f), 1, Vector3(), kIdentity, std::uint32_t(twiceNormals.size()),
                                      twiceNormals.data(), twiceDistances.data(), Vector3(0, 0, 2), Vector3(), point,
                                      normal, time, false, nullptr, nullptr, nullptr);
       },
       {0, 0, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    normal = Vector3(9, 9, 9);
    ASSERT_TRUE(c.test());
    EXPECT_NEAR(normal.x, c.normal.x, 1e-5f);
    EXPECT_NEAR(normal.y, c.normal.y, 1e-5f);
    EXPECT_NEAR(normal.z, c.normal.z, 1e-5f);
  }
}

TEST_F(TemporalTests, IntervalOverlapTimes) {
  float tIn, tOut;
  int side;
  intervalOverlapTimes(0, 10, 2, 3, 4, 5, tIn, tOut, side);
  EXPECT_EQ(tIn, 0.0f);
  EXPECT_EQ(tOut, 1.0f);
  EXPECT_EQ(side, 0);
  // [-4, -2] moving up by 8 over the step meets [0, 10] at 0.25, leaves at 1.75.
  intervalOverlapTimes(0, 10, -2, -4, 6, 4, tIn, tOut, side);
  EXPECT_NEAR(tIn, 0.25f, 1e-6f);
  EXPECT_NEAR(tOut, 1.75f, 1e-6f);
  EXPECT_EQ(side, 0);
  intervalOverlapTimes(10, 0, 14, 12, 6, 4, tIn, tOut, side);
  EXPECT_NEAR(tIn, 0.25f, 1e-6f);
  EXPECT_EQ(side, 1);
  // Overlapping the bottom and moving down, away: below, overlapping from
  // before the step until its top clears 0 at 0.5.
  intervalOverlapTimes(0, 10, 1, -1, -1, -3, tIn, tOut, side);
  EXPECT_EQ(side, 0);
  EXPECT_LT(tIn, 0.0f);
  EXPECT_NEAR(tOut, 0.5f, 1e-6f);
  // Crossing the whole static extent within the step: it came from below.
  intervalOverlapTimes(0, 1, -2, -1, 5, 6, tIn, tOut, side);
  EXPECT_EQ(side, 0);
  EXPECT_NEAR(tIn, 1.0f / 7, 1e-6f);
  EXPECT_NEAR(tOut, 3.0f / 7, 1e-6f);
  // At rest over part of the static extent: no bound in time; at rest apart: never.
  intervalOverlapTimes(0, 10, 9, 11, 9, 11, tIn, tOut, side);
  EXPECT_EQ(side, 1);
  EXPECT_EQ(tIn, floatNegativeInfinity);
  EXPECT_EQ(tOut, floatPositiveInfinity);
  intervalOverlapTimes(0, 10, 12, 11, 12, 11, tIn, tOut, side);
  EXPECT_GT(tIn, tOut);
}

TEST_F(TemporalTests, SphereHullStartsInsideOrEntersAFace) {
  BoxHull box(1, 1, 1);
  Vector3 point, normal;
  float time = -1;
  ASSERT_TRUE(sweptSphereConvexHull(Vector3(0, 0, 1.5f), 1, Vector3(), kIdentity, box.count(), box.normals.data(),
                                    box.distances.data(), Vector3(0, 0, 2), Vector3(), point, normal, time, false,
                                    nullptr, nullptr, &list));
  EXPECT_EQ(time, 0.0f);
  EXPECT_NEAR(point.z, 1.5f, 1e-6f);
  // Moving up, it came in through the bottom face: that face's normal, and
  // reversed when the caller asks for reversed normals.
  EXPECT_NEAR(normal.z, -1.0f, 1e-6f);
  ASSERT_TRUE(sweptSphereConvexHull(Vector3(0, 0, 1.5f), 1, Vector3(), kIdentity, box.count(), box.normals.data(),
                                    box.distances.data(), Vector3(0, 0, 2), Vector3(), point, normal, time, true,
                                    nullptr, nullptr, nullptr));
  EXPECT_NEAR(normal.z, 1.0f, 1e-6f);
  // Falling from z = 5 by 4: touches the top face (z = 1) at centre z = 2, time 0.75.
  ASSERT_TRUE(sweptSphereConvexHull(Vector3(0.3f, 0, 5), 1, Vector3(), kIdentity, box.count(), box.normals.data(),
                                    box.distances.data(), Vector3(0, 0, -4), Vector3(), point, normal, time, true,
                                    nullptr, nullptr, &list));
  EXPECT_NEAR(time, 0.75f, 1e-5f);
  EXPECT_NEAR(point.z, 1.0f, 1e-5f);
  EXPECT_NEAR(normal.z, -1.0f, 1e-5f);  // flipped
  // The record holds the contact: where the sphere touches the face, not its centre.
  ASSERT_EQ(list.getNumItems(), 1u);
  list.gotoHead();
  EXPECT_NEAR(static_cast<CIntersection*>(list.getCurrentItem())->point.z, 1.0f, 1e-5f);
  EXPECT_NEAR(static_cast<CIntersection*>(list.getCurrentItem())->normal.z, -1.0f, 1e-5f);
  // Stopping short: no contact and no records left behind.
  EXPECT_FALSE(sweptSphereConvexHull(Vector3(0.3f, 0, 5), 1, Vector3(), kIdentity, box.count(), box.normals.data(),
                                     box.distances.data(), Vector3(0, 0, -1), Vector3(), point, normal, time, false,
                                     nullptr, nullptr, &list));
  EXPECT_TRUE(list.Empty());
}

TEST_F(TemporalTests, CylinderFallsFlatOntoABox) {
  BoxHull box(2, 2, 1);
  Matrix3x3 upright;
  upright.set(0, 0, 1, 1, 0, 0, 0, 1, 0);
  Vector3 point, normal;
  float time = -1;
  // Base at z = 3 falling 4: reaches the top face z = 1 after 2, time 0.5.
  ASSERT_TRUE(sweptCylinderConvexHull(Vector3(0.5f, 0, 3), upright, 0.5f, 2, Vector3(), kIdentity, box.count(),
                                      box.normals.data(), box.distances.data(), Vector3(0, 0, -4), Vector3(), point,
                                      normal, time, nullptr, nullptr, &list));
  EXPECT_NEAR(time, 0.5f, 1e-5f);
  EXPECT_NEAR(normal.z, 1.0f, 1e-5f);
  EXPECT_NEAR(point.z, 1.0f, 1e-5f);
  EXPECT_NEAR(point.x, 0.0f, 1e-5f);  // the face's point nearest the hull's origin
  EXPECT_EQ(list.getNumItems(), 1u);
  // Clear of one face at both ends of the motion: clear of the hull.
  EXPECT_FALSE(sweptCylinderConvexHull(Vector3(5, 0, 3), upright, 0.5f, 2, Vector3(), kIdentity, box.count(),
                                       box.normals.data(), box.distances.data(), Vector3(0, 0, -4), Vector3(), point,
                                       normal, time, nullptr, nullptr, &list));
  // Passing by a corner diagonally enters face planes but never the box.
  EXPECT_FALSE(sweptCylinderConvexHull(Vector3(-4, 6, 0), upright, 0.3f, 0.5f, Vector3(), kIdentity, box.count(),
                                       box.normals.data(), box.distances.data(), Vector3(10, 0, 0), Vector3(0, 4, 0),
                                       point, normal, time, nullptr, nullptr, &list));
}

// Faces a small upright cylinder falling by 1 enters at chosen fractions of the
// step: tilted faces (normal theta from the axis, at azimuth phi) whose plane
// lies where the cylinder's lowest point reaches it at time t.
TEST_F(TemporalTests, CylinderHullListsTheLatestEntryAndTheFacesJustAfterIt) {
  const float r = 0.1f, h = 0.1f;
  struct Face {
    float theta, phi, t;
  };
  const float deg = 3.14159265f / 180;
  // Examined before the 0.50 face (dropped though close), the 0.50 face, one
  // after it within 0.1 (listed), one after it 0.15 earlier (not listed).
  const Face faces[] = {{30 * deg, 0, 0.48f}, {40 * deg, 90 * deg, 0.50f}, {50 * deg, 180 * deg, 0.45f},
                        {35 * deg, 270 * deg, 0.35f}};
  std::vector<Vector3> normals;
  std::vector<float> distances;
  for (const Face& f : faces) {
    normals.push_back(Vector3(std::sin(f.theta) * std::cos(f.phi), std::sin(f.theta) * std::sin(f.phi),
                              std::cos(f.theta)));
    distances.push_back(f.t * std::cos(f.theta) + r * std::sin(f.theta));
  }
  Matrix3x3 upright;
  upright.set(0, 0, 1, 1, 0, 0, 0, 1, 0);
  Vector3 point, normal;
  float time = -1;
  ASSERT_TRUE(sweptCylinderConvexHull(Vector3(), upright, r, h, Vector3(), kIdentity, std::uint32_t(normals.size()),
                                      normals.data(), distances.data(), Vector3(0, 0, -1), Vector3(), point, normal,
                                      time, nullptr, nullptr, &list));
  EXPECT_NEAR(time, 0.5f, 1e-5f);
  D3 expected = (D3(normals[1]) + D3(normals[2])).unit();
  EXPECT_NEAR(normal.x, expected.x, 1e-4);
  EXPECT_NEAR(normal.y, expected.y, 1e-4);
  EXPECT_NEAR(normal.z, expected.z, 1e-4);
  // Both listed faces are tilted, so both have records; the latest entry heads the list.
  ASSERT_EQ(list.getNumItems(), 2u);
  list.gotoHead();
  for (int k : {1, 2}) {
    auto* rec = static_cast<CIntersection*>(list.getCurrentItem());
    EXPECT_NEAR(rec->normal.x, normals[k].x, 1e-5f) << k;
    EXPECT_NEAR(rec->normal.y, normals[k].y, 1e-5f) << k;
    EXPECT_NEAR(rec->normal.z, normals[k].z, 1e-5f) << k;
    // The point of the face's plane nearest the hull's origin.
    EXPECT_NEAR(rec->point.x, -distances[k] * normals[k].x, 1e-5f) << k;
    EXPECT_NEAR(rec->point.z, -distances[k] * normals[k].z, 1e-5f) << k;
    list.gotoNextItem();
  }
}

// Already overlapping a box hull (turned a quarter about z) at the start of a
// short motion: time 0; a record per straddled face, or, straddling none, one
// for the face it lies nearest behind while the point and normal stay as given.
TEST_F(TemporalTests, CylinderOverlappingAHullGetsItsRecords) {
  BoxHull box(2, 2, 2);
  Matrix3x3 quarter;
  quarter.set(0, -1, 0, 1, 0, 0, 0, 0, 1);
  Matrix3x3 upright;
  upright.set(0, 0, 1, 1, 0, 0, 0, 1, 0);
  const Vector3 motion(0.1f, 0, 0);
  Vector3 point, normal;
  float time = -1;
  // Through the top face only.
  ASSERT_TRUE(sweptCylinderConvexHull(Vector3(0, 0, 1.5f), upright, 0.5f, 1, Vector3(), quarter, box.count(),
                                      box.normals.data(), box.distances.data(), motion, Vector3(), point, normal, time,
                                      nullptr, nullptr, &list));
  EXPECT_EQ(time, 0.0f);
  EXPECT_NEAR(normal.z, 1.0f, 1e-5f);
  EXPECT_NEAR(point.z, 2.0f, 1e-5f);
  ASSERT_EQ(list.getNumItems(), 1u);
  list.gotoHead();
  EXPECT_NEAR(static_cast<CIntersection*>(list.getCurrentItem())->normal.z, 1.0f, 1e-5f);
  deleteIntersectionList(&list);
  // Through the top and the world +x face (the box's local +y face).
  ASSERT_TRUE(sweptCylinderConvexHull(Vector3(1.8f, 0, 1.5f), upright, 0.5f, 1, Vector3(), quarter, box.count(),
                                      box.normals.data(), box.distances.data(), motion, Vector3(), point, normal, time,
                                      nullptr, nullptr, &list));
  EXPECT_EQ(list.getNumItems(), 2u);
  deleteIntersectionList(&list);
  // Wholly inside, nearest the world +x face.
  point = Vector3(99, 99, 99);
  normal = Vector3(7, 7, 7);
  ASSERT_TRUE(sweptCylinderConvexHull(Vector3(1.2f, 0, -0.5f), upright, 0.5f, 1, Vector3(), quarter, box.count(),
                                      box.normals.data(), box.distances.data(), motion, Vector3(), point, normal, time,
                                      nullptr, nullptr, &list));
  EXPECT_EQ(time, 0.0f);
  EXPECT_EQ(point.x, 99.0f);
  EXPECT_EQ(normal.x, 7.0f);
  ASSERT_EQ(list.getNumItems(), 1u);
  list.gotoHead();
  auto* rec = static_cast<CIntersection*>(list.getCurrentItem());
  EXPECT_NEAR(rec->normal.x, 1.0f, 1e-5f);
  EXPECT_NEAR(rec->point.x, 2.0f, 1e-5f);
}

// An upright cylinder (radius 0.5, height 2) under the bottom face of a slab
// tilted 40 degrees, sliding along the slope with its top rim a given depth
// into the slab. Measured along that face's normal the cylinder reaches
// 2 cos 40 + 0.5 sin 40 = 1.85 from its base; an acos blend of the axis and
// the radius would make it 1.33 and see a rim 0.4 deep as clear.
TEST_F(TemporalTests, CylinderHullSeesATiltedCylinderUnderASlopedFace) {
  BoxHull slab(5, 5, 1);
  Matrix3x3 R;
  R.setRotationX(40 * 3.14159265f / 180);
  Matrix3x3 upright;
  upright.set(0, 0, 1, 1, 0, 0, 0, 1, 0);
  const Vector3 faceNormal = Vector3(0, 0, -1).multiplyByMatrix(R);
  const float reach = 2 * std::cos(40 * 3.14159265f / 180) + 0.5f * std::sin(40 * 3.14159265f / 180);
  for (float depth : {0.4f, 0.1f, -0.05f}) {
    SCOPED_TRACE(depth);
    // Hull position along z so that the face lies (reach - depth) from the base along its normal.
    const float hz = (depth - reach - 1) / faceNormal.z;
    Vector3 point, normal;
    float time = -1;
    bool swept = sweptCylinderConvexHull(Vector3(), upright, 0.5f, 2, Vector3(0, 0, hz), R, slab.count(),
                                         slab.normals.data(), slab.distances.data(), Vector3(1, 0, 0), Vector3(),
                                         point, normal, time, nullptr, nullptr, nullptr);
    bool still = intersectCylinderConvexHull(Vector3(), upright, 2, 0.5f, Vector3(0, 0, hz), R, slab.count(),
                                             slab.normals.data(), slab.distances.data(), point, normal, nullptr,
                                             nullptr, nullptr);
    EXPECT_EQ(swept, depth > 0);
    EXPECT_EQ(still, depth > 0);
    if (swept) {
      EXPECT_EQ(time, 0.0f);
    }
  }
}

TEST_F(TemporalTests, SphereCylinderOverlappingAtTheStart) {
  const Vector3 up(0, 0, 1);
  Vector3 point, normal;
  float time = -1;
  // Sphere (radius 0.5) 0.3 into the side of a unit cylinder, moving in: time
  // 0 at its own centre, the normal against its motion.
  ASSERT_TRUE(sweptSphereCylinder(Vector3(1.2f, 0, 2), 0.5f, Vector3(), up, 4, 1, Vector3(-1, 0, 0), Vector3(), point,
                                  normal, time));
  EXPECT_EQ(time, 0.0f);
  EXPECT_NEAR(normal.x, 1.0f, 1e-5f);
  EXPECT_NEAR(point.x, 1.2f, 1e-5f);
  EXPECT_NEAR(point.z, 2.0f, 1e-5f);
  // Sinking into the top along the axis: the cap struck at the start.
  ASSERT_TRUE(sweptSphereCylinder(Vector3(0.2f, 0, 4.3f), 0.5f, Vector3(), up, 4, 1, Vector3(0, 0, -1), Vector3(),
                                  point, normal, time));
  EXPECT_EQ(time, 0.0f);
  EXPECT_NEAR(normal.z, 1.0f, 1e-5f);
}

TEST_F(TemporalTests, CylinderCylinderReportsTimeAndPoint) {
  Matrix3x3 upright;
  upright.set(0, 0, 1, 1, 0, 0, 0, 1, 0);
  Vector3 point(99, 99, 99), normal;
  float time = -1;
  // B (radius 1) approaches A (radius 1) along x from 6 away: contact after 4 of 8.
  ASSERT_TRUE(sweptCylinderCylinder(Vector3(), upright, 2, 1, Vector3(6, 0, 0), upright, 2, 1, Vector3(),
                                    Vector3(-8, 0, 0), point, normal, time));
  EXPECT_NEAR(time, 0.5f, 1e-4f);
  EXPECT_NEAR(normal.x, 1.0f, 1e-4f);
  EXPECT_NEAR(point.x, 1.0f, 1e-3f);
  EXPECT_GE(point.z, 0.0f);
  EXPECT_LE(point.z, 2.0f);
  // The cylinder object calls (itself, the other, its own motion, the other's
  // motion): itself moving toward the resting other is the same encounter,
  // and the other moving away is none.
  ASSERT_TRUE(sweptCylinderCylinder(Vector3(), upright, 2, 1, Vector3(6, 0, 0), upright, 2, 1, Vector3(8, 0, 0),
                                    Vector3(), point, normal, time));
  EXPECT_NEAR(time, 0.5f, 1e-4f);
  EXPECT_NEAR(normal.x, 1.0f, 1e-4f);
  EXPECT_FALSE(sweptCylinderCylinder(Vector3(), upright, 2, 1, Vector3(6, 0, 0), upright, 2, 1, Vector3(),
                                     Vector3(8, 0, 0), point, normal, time));
  // Both moving: only their relative motion counts.
  ASSERT_TRUE(sweptCylinderCylinder(Vector3(), upright, 2, 1, Vector3(6, 0, 0), upright, 2, 1, Vector3(3, 5, 0),
                                    Vector3(-5, 5, 0), point, normal, time));
  EXPECT_NEAR(time, 0.5f, 1e-4f);
}

// Two upright cylinders side by side are apart only along the line between their axes: one
// moving across that line (past the other, far off) or slowly along it, still apart at the
// end of the step, touches nothing; brought within reach it does.
TEST_F(TemporalTests, CylinderCylinderSideBySideAreApartAcrossTheLineBetweenThem) {
  Matrix3x3 upright;
  upright.set(0, 0, 1, 1, 0, 0, 0, 1, 0);
  struct Case {
    const char* what;
    Vector3 motion;  // of B, which starts 190 off A's axis (radii 60 and 20)
    bool touches;
  };
  const Case cases[] = {
      {"sliding past across the line", Vector3(0, 2, 0), false},
      {"sliding past aslant", Vector3(1.5f, 2, 0), false},
      {"creeping closer", Vector3(2, 0, 0), false},
      {"arriving within reach", Vector3(120, 0, 0), true},
  };
  for (const Case& c : cases) {
    Vector3 point, normal;
    float time = -1;
    EXPECT_EQ(sweptCylinderCylinder(Vector3(), upright, 380, 60, Vector3(-190, 0, 0), upright, 56, 20, Vector3(),
                                    c.motion, point, normal, time),
              c.touches)
        << c.what;
  }
}

// Two upright cylinders, one passing the other, against the closed form: they touch from the
// first time both their heights and their discs overlap (the discs while the axes are within
// the sum of the radii) until either stops. Random pairs at three amounts of travel a step: no
// contact the closed form does not have, none missed, none reported before it begins, and
// the normal of a contact made on the side is the line between the axes at that moment.
TEST_F(TemporalTests, UprightCylindersPassingEachOtherTouchWhereTheyMeet) {
  struct Window {
    bool hit = false;
    double enter = 0, exit = 0;  // times within the step
    double sideEnter = 0, endEnter = 0;
  };
  // B's base moves from b0 by m relative to A (base at the origin, both axes along z).
  auto closedForm = [](double hA, double rA, const D3& b0, double hB, double rB, const D3& m) {
    Window w;
    double lo = 0, hi = 1;
    // Heights: b0.z + t m.z <= hA and b0.z + hB + t m.z >= 0.
    double vIn = -1e30, vOut = 1e30;
    auto below = [&](double c, double k) {  // c + k t <= 0
      if (k == 0) {
        if (c > 0) vIn = 1e30;
      } else if (k > 0) {
        vOut = std::min(vOut, -c / k);
      } else {
        vIn = std::max(vIn, -c / k);
      }
    };
    below(b0.z - hA, m.z);
    below(-(b0.z + hB), -m.z);
    // Discs: |h0 + t mh|^2 <= R^2.
    const double R = rA + rB;
    const double a = m.x * m.x + m.y * m.y, bq = 2 * (b0.x * m.x + b0.y * m.y),
                 c = b0.x * b0.x + b0.y * b0.y - R * R;
    double hIn, hOut;
    if (a < 1e-12) {
      hIn = c <= 0 ? -1e30 : 1e30;
      hOut = c <= 0 ? 1e30 : -1e30;
    } else {
      const double disc = bq * bq - 4 * a * c;
      if (disc < 0) return w;
      hIn = (-bq - std::sqrt(disc)) / (2 * a);
      hOut = (-bq + std::sqrt(disc)) / (2 * a);
    }
    w.enter = std::max({lo, vIn, hIn});
    w.exit = std::min({hi, vOut, hOut});
    w.hit = w.enter <= w.exit;
    w.sideEnter = hIn;
    w.endEnter = vIn;
    return w;
  };
  // How far apart the two are at time t (negative: how deep they overlap).
  auto gapAt = [](double hA, double rA, const D3& b0, double hB, double rB, const D3& m, double t) {
    const D3 b = b0 + m * t;
    const double side = std::hypot(b.x, b.y) - (rA + rB);
    const double height = std::max(b.z - hA, -(b.z + hB));
    return std::max(side, height);
  };

  Matrix3x3 upright;
  upright.set(0, 0, 1, 1, 0, 0, 0, 1, 0);
  std::mt19937 rng(138);
  std::uniform_real_distribution<double> unit(0, 1);
  struct Row {
    double travel;
    int hits, falseContacts, missed, early, normalsOff;
  };
  std::vector<Row> rows;
  for (const double travel : {50.0, 300.0, 2000.0}) {
    Row row{travel, 0, 0, 0, 0, 0};
    for (int i = 0; i < 10000; ++i) {
      const double rA = 20 + unit(rng) * 130, hA = 50 + unit(rng) * 350;
      const double rB = 5 + unit(rng) * 95, hB = 20 + unit(rng) * 280;
      const double spread = travel + rA + rB + 40, bearing = unit(rng) * 2 * M_PI, off = unit(rng) * spread;
      const D3 b0(off * std::cos(bearing), off * std::sin(bearing), -hB - 30 + unit(rng) * (hA + hB + 60));
      const double heading = unit(rng) * 2 * M_PI, climb = (unit(rng) - 0.5) * 0.6, length = unit(rng) * travel;
      const D3 m = D3(std::cos(heading), std::sin(heading), climb).unit() * length;
      // Both may move; only the difference counts.
      const double share = unit(rng);
      const D3 baseA(unit(rng) * 1000 - 500, unit(rng) * 1000 - 500, unit(rng) * 200);
      Vector3 point, normal;
      float time = -1;
      const bool hit = sweptCylinderCylinder(toV(baseA), upright, float(hA), float(rA), toV(baseA + b0), upright,
                                             float(hB), float(rB), toV(m * -share), toV(m * (1 - share)), point,
                                             normal, time);
      const Window w = closedForm(hA, rA, b0, hB, rB, m);
      const double scale = std::max(1.0, travel) * 1e-4;  // float rounding over the distances involved
      if (hit && !w.hit) {
        // Apart all step, by more than rounding.
        double gap = 1e30;
        for (int k = 0; k <= 2000; ++k) gap = std::min(gap, gapAt(hA, rA, b0, hB, rB, m, k / 2000.0));
        if (gap > scale) ++row.falseContacts;
        continue;
      }
      if (!hit && w.hit) {
        if (w.exit - w.enter > 1e-4 && gapAt(hA, rA, b0, hB, rB, m, (w.enter + w.exit) / 2) < -scale) ++row.missed;
        continue;
      }
      if (!hit) continue;
      ++row.hits;
      if (time < w.enter - 1e-3) ++row.early;
      // A contact begun on the side, clearly before the heights meet: across the axes.
      if (w.enter > 1e-3 && w.sideEnter > w.endEnter + 1e-2) {
        const D3 b = b0 + m * w.enter;
        const D3 expected = D3(b.x, b.y, 0).unit();
        if (D3(normal).dot(expected) < std::cos(2.0 * M_PI / 180)) ++row.normalsOff;
      }
    }
    rows.push_back(row);
  }
  for (const Row& row : rows) {
    EXPECT_GT(row.hits, 500) << row.travel;
    EXPECT_EQ(row.falseContacts, 0) << "at " << row.travel << " units a step";
    EXPECT_EQ(row.missed, 0) << "at " << row.travel << " units a step";
    EXPECT_EQ(row.early, 0) << "at " << row.travel << " units a step";
    EXPECT_EQ(row.normalsOff, 0) << "at " << row.travel << " units a step";
  }
}

// A cylinder tilted 45 degrees sliding across the top of an upright one with
// its lowest rim point 0.31 below that top. Along the upright axis its disc
// reaches r * sin 45 = 0.71 down; a linear blend (1 - |k|) * r would give 0.29
// and put the whole of it above the top for the whole step.
TEST_F(TemporalTests, CylinderCylinderTiltedRimSlidingAcrossATop) {
  Matrix3x3 upright, tilted;
  upright.set(0, 0, 1, 1, 0, 0, 0, 1, 0);
  const float c = 0.70710678f;
  tilted.set(c, 0, c, 0, 1, 0, -c, 0, c);
  Vector3 point, normal;
  float time = -1;
  ASSERT_TRUE(sweptCylinderCylinder(Vector3(), upright, 2, 1, Vector3(0, -3, 2.4f), tilted, 2, 1, Vector3(),
                                    Vector3(0, 6, 0), point, normal, time));
  EXPECT_GT(time, 0.0f);
  EXPECT_LT(time, 0.5f);
  // Lifted so that the rim clears the top by 0.09: no contact.
  EXPECT_FALSE(sweptCylinderCylinder(Vector3(), upright, 2, 1, Vector3(0, -3, 2.8f), tilted, 2, 1, Vector3(),
                                     Vector3(0, 6, 0), point, normal, time));
}

// First-contact times agree with bisection on the static tests.
TEST_F(TemporalTests, SweptTimesAgreeWithBisection) {
  std::mt19937 rng(31);
  std::uniform_real_distribution<float> pos(-3, 3), size(0.3f, 1.2f), far(-8, 8);
  int sphereHits = 0, cylinderHits = 0, hullHits = 0;
  for (int i = 0; i < 300; ++i) {
    Vector3 c(far(rng), far(rng), far(rng)), target(pos(rng), pos(rng), pos(rng));
    Vector3 motion = (target - c) * 1.6f;
    float r = size(rng);
    Vector3 point, normal;
    float time;
    // Sphere against sphere.
    {
      Vector3 s(pos(rng) * 0.3f, pos(rng) * 0.3f, pos(rng) * 0.3f);
      float rs = size(rng);
      double expect = firstContactByBisection([&](double t) {
        Vector3 p, n;
        return intersectSphereSphere(s, rs, c + motion * float(t), r, p, n);
      });
      bool hit = sweptSphereSphere(s, rs, c, r, Vector3(), motion, point, normal, time);
      ASSERT_EQ(hit, expect >= 0) << i;
      if (hit) {
        ++sphereHits;
        EXPECT_NEAR(time, expect, 2e-3) << i;
      }
    }
    // Sphere against cylinder.
    {
      Vector3 axis = randomUnit(rng), base(pos(rng) * 0.3f, 0, 0);
      float rc = size(rng), h = size(rng) * 2;
      double expect = firstContactByBisection([&](double t) {
        Vector3 p, n;
        return intersectSphereCylinder(c + motion * float(t), r, base, axis, rc, h, p, n);
      });
      bool hit = sweptSphereCylinder(c, r, base, axis, h, rc, motion, Vector3(), point, normal, time);
      if (hit && expect < 0) {
        // A grazing contact shorter than one sample: the static test holds just after it.
        Vector3 p, n;
        EXPECT_TRUE(intersectSphereCylinder(c + motion * (time + 1e-4f), r, base, axis, rc, h, p, n)) << i;
        continue;
      }
      ASSERT_EQ(hit, expect >= 0) << i;
      if (hit) {
        ++cylinderHits;
        EXPECT_NEAR(time, expect, 2e-3) << i;
      }
    }
    // Sphere against a rotated box hull.
    {
      BoxHull box(size(rng), size(rng), size(rng));
      Matrix3x3 R = randomRotation(rng);
      Vector3 hp(pos(rng) * 0.3f, pos(rng) * 0.3f, pos(rng) * 0.3f);
      double expect = firstContactByBisection([&](double t) {
        Vector3 p, n;
        return intersectSphereConvexHull(c + motion * float(t), r, hp, R, box.count(), box.normals.data(),
                                         box.distances.data(), p, n, false, nullptr, nullptr, nullptr);
      });
      bool hit = sweptSphereConvexHull(c, r, hp, R, box.count(), box.normals.data(), box.distances.data(), motion,
                                       Vector3(), point, normal, time, false, nullptr, nullptr, nullptr);
      // The swept test accepts a first contact up to 0.1 outside the other faces.
      if (expect >= 0) {
        ASSERT_TRUE(hit) << i;
      }
      if (hit && expect >= 0) {
        ++hullHits;
        EXPECT_NEAR(time, expect, 2e-3) << i;
      }
    }
  }
  EXPECT_GT(sphereHits, 50);
  EXPECT_GT(cylinderHits, 50);
  EXPECT_GT(hullHits, 50);
}

}  // namespace collision_temporal_test
