#include "utility/collision.h"
#include "utility/collision_temporal.h"
#include "utility/collision_volume.h"

#include "CollisionTestSupport.h"

#include <functional>
#include <random>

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
  // Negligible motion: the static test, its normal pointing toward the mover too.
  ASSERT_TRUE(sweptSphereSphere(Vector3(), 1, Vector3(-1.5f, 0, 0), 1, Vector3(), Vector3(0.03f, 0, 0), point,
                                normal, time));
  EXPECT_EQ(time, 0.0f);
  EXPECT_NEAR(normal.x, -1.0f, 1e-5f);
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
  // Falling from z = 5 by 4: touches the top face (z = 1) at centre z = 2, time 0.75.
  ASSERT_TRUE(sweptSphereConvexHull(Vector3(0.3f, 0, 5), 1, Vector3(), kIdentity, box.count(), box.normals.data(),
                                    box.distances.data(), Vector3(0, 0, -4), Vector3(), point, normal, time, true,
                                    nullptr, nullptr, &list));
  EXPECT_NEAR(time, 0.75f, 1e-5f);
  EXPECT_NEAR(point.z, 1.0f, 1e-5f);
  EXPECT_NEAR(normal.z, -1.0f, 1e-5f);  // flipped
  ASSERT_EQ(list.getNumItems(), 1u);
  list.gotoHead();
  EXPECT_NEAR(static_cast<CIntersection*>(list.getCurrentItem())->point.z, 1.0f, 1e-5f);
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
  // Each body's own motion: A moving toward a resting B is the same encounter.
  ASSERT_TRUE(sweptCylinderCylinder(Vector3(), upright, 2, 1, Vector3(6, 0, 0), upright, 2, 1, Vector3(8, 0, 0),
                                    Vector3(), point, normal, time));
  EXPECT_NEAR(time, 0.5f, 1e-4f);
  EXPECT_FALSE(sweptCylinderCylinder(Vector3(), upright, 2, 1, Vector3(6, 0, 0), upright, 2, 1, Vector3(),
                                     Vector3(8, 0, 0), point, normal, time));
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
