// Cylinders, spheres and rays against random hulls, and cylinder pairs, on random poses
// against Bullet: its convex hull built from qhalf's corners, its signed distances (GJK and
// EPA) for the static tests, its ray test for entry points, and its convex sweep for the
// swept tests. Poses within a hundredth of touching are left out: float rounding decides
// them. Contacts that Bullet does not see are counted rather than failed: the geometric
// routines test a fixed set of separating directions (near edges and rims they answer early)
// and let a ray's entry stand a tenth of a unit outside the other faces.
#include "CollisionFixture.h"
#include "HullReference.h"

#include <btBulletCollisionCommon.h>
#include <BulletCollision/NarrowPhaseCollision/btContinuousConvexCollision.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>

#include <cstdio>
#include <memory>
#include <random>

namespace collision_bullet_reference_test {

using hull_reference::PlaneSet;
using hull_reference::ReferenceHull;

namespace {

constexpr float BAND = 0.01f;

#if defined(QUARNEL_SCIPY_PYTHON) && defined(QUARNEL_HULL_ORACLE) && defined(QUARNEL_QHALF)
constexpr bool HAVE_ORACLE = true;
std::vector<ReferenceHull> describe(const std::vector<PlaneSet>& sets, const std::string& folder) {
  return hull_reference::describe(sets, folder, QUARNEL_SCIPY_PYTHON, QUARNEL_HULL_ORACLE, QUARNEL_QHALF);
}
#else
constexpr bool HAVE_ORACLE = false;
std::vector<ReferenceHull> describe(const std::vector<PlaneSet>&, const std::string&) { return {}; }
#endif

btVector3 bt(const Vector3& v) { return btVector3(v.x, v.y, v.z); }
Vector3 ours(const btVector3& v) { return Vector3(v.x(), v.y(), v.z()); }

// A frame whose rows are the shape's axes, placed at its centre.
btTransform frame(const Matrix3x3& rows, const Vector3& centre) {
  btMatrix3x3 basis;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) basis[r][c] = rows(c, r);
  return btTransform(basis, bt(centre));
}
btTransform at(const Vector3& centre) { return btTransform(btMatrix3x3::getIdentity(), bt(centre)); }
btTransform moved(const btTransform& t, const Vector3& by) { return btTransform(t.getBasis(), t.getOrigin() + bt(by)); }

// Bullet's shapes without collision margins, so that they are exactly the solids compared.
std::unique_ptr<btConvexHullShape> hullShape(const ReferenceHull& hull) {
  auto shape = std::make_unique<btConvexHullShape>();
  for (const auto& v : hull.vertices)
    shape->addPoint(btVector3(static_cast<btScalar>(v[0]), static_cast<btScalar>(v[1]), static_cast<btScalar>(v[2])),
                    false);
  shape->recalcLocalAabb();
  shape->setMargin(0);
  return shape;
}
std::unique_ptr<btCylinderShapeX> cylinderShape(float radius, float height) {
  auto shape = std::make_unique<btCylinderShapeX>(btVector3(height * 0.5f, radius, radius));
  shape->setMargin(0);
  return shape;
}
std::unique_ptr<btConvexHullShape> segmentShape(const Vector3& from, const Vector3& to) {
  auto shape = std::make_unique<btConvexHullShape>();
  shape->addPoint(bt(from), false);
  shape->addPoint(bt(to), false);
  shape->recalcLocalAabb();
  shape->setMargin(0);
  return shape;
}
btTransform cylinderFrame(const CCollisionCylinder* c) {
  return frame(c->worldOrientation, c->worldBase + c->axis() * (c->height * 0.5f));
}

// Distance between the shapes, negative by the penetration depth when they overlap; NaN
// when Bullet has no answer.
float signedDistance(const btConvexShape& a, const btTransform& ta, const btConvexShape& b, const btTransform& tb) {
  btVoronoiSimplexSolver simplex;
  btGjkEpaPenetrationDepthSolver epa;
  btGjkPairDetector gjk(&a, &b, &simplex, &epa);
  btGjkPairDetector::ClosestPointInput input;
  input.m_transformA = ta;
  input.m_transformB = tb;
  btPointCollector out;
  gjk.getClosestPoints(input, out, nullptr);
  return out.m_hasResult ? out.m_distance : std::nanf("");
}
// -1 clearly apart, 1 clearly overlapping, 0 within the band (or no answer).
int classify(float distance) {
  if (distance > BAND) return -1;
  if (distance < -BAND) return 1;
  return 0;
}

// The fraction of the motion at which a, moving by motion, first meets b at rest; -1 for none.
// normal gets the direction between the two at that moment.
float sweepTime(const btConvexShape& a, const btTransform& ta, const Vector3& motion, const btConvexShape& b,
                const btTransform& tb, Vector3* normal = nullptr) {
  btVoronoiSimplexSolver simplex;
  btGjkEpaPenetrationDepthSolver epa;
  btContinuousConvexCollision cast(&a, &b, &simplex, &epa);
  btConvexCast::CastResult result;
  if (!cast.calcTimeOfImpact(ta, moved(ta, motion), tb, tb, result)) return -1.0f;
  if (normal) *normal = ours(result.m_normal.normalized());
  return result.m_fraction <= 1.0f ? result.m_fraction : -1.0f;
}

Matrix3x3 randomTurn(std::mt19937& rng) {
  std::normal_distribution<double> g;
  btQuaternion q(static_cast<btScalar>(g(rng)), static_cast<btScalar>(g(rng)), static_cast<btScalar>(g(rng)),
                 static_cast<btScalar>(g(rng)));
  q.normalize();
  const btMatrix3x3 r(q);
  Matrix3x3 m;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m(i, j) = r[j][i];
  return m;
}
Vector3 randomUnit(std::mt19937& rng) {
  std::normal_distribution<float> g;
  Vector3 v(g(rng), g(rng), g(rng));
  return v / std::sqrt(v.dot(v));
}

// Random hulls with their shrunk and grown twins (planes moved in and out by the band).
struct HullSets {
  std::vector<PlaneSet> planes;
  std::vector<ReferenceHull> exact, shrunk, grown;
  bool usable(std::size_t k) const { return exact[k].bounded && shrunk[k].bounded && grown[k].bounded; }
};
HullSets randomHulls(std::uint32_t seed, std::size_t count, const std::string& folder) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> planeCount(6, 20);
  HullSets sets;
  std::vector<PlaneSet> all;
  for (std::size_t k = 0; k < count; ++k) sets.planes.push_back(hull_reference::randomPlanes(rng, planeCount(rng), 0.5f, 2.0f));
  for (const PlaneSet& p : sets.planes) all.push_back(p);
  for (const PlaneSet& p : sets.planes) all.push_back(hull_reference::moved(p, -BAND));
  for (const PlaneSet& p : sets.planes) all.push_back(hull_reference::moved(p, BAND));
  const std::vector<ReferenceHull> hulls = describe(all, folder);
  if (hulls.size() != all.size()) return {};
  sets.exact.assign(hulls.begin(), hulls.begin() + count);
  sets.shrunk.assign(hulls.begin() + count, hulls.begin() + 2 * count);
  sets.grown.assign(hulls.begin() + 2 * count, hulls.end());
  return sets;
}

// Tallies of one pair kind.
struct Tally {
  const char* name;
  int compared = 0, hits = 0, missed = 0, extra = 0;
  void add(int want, bool got) {
    if (want == 0) return;
    ++compared;
    hits += want > 0;
    missed += want > 0 && !got;
    extra += want < 0 && got;
  }
  void check(int minimumCompared) const {
    SCOPED_TRACE(name);
    EXPECT_GT(compared, minimumCompared);
    EXPECT_GT(hits, compared / 20);
    EXPECT_LT(hits, compared - compared / 20);
    EXPECT_EQ(missed, 0) << "contacts Bullet sees that were missed";
    EXPECT_LT(extra, compared / 10) << extra << " contacts Bullet does not see";
    std::printf("%s: %d poses compared, %d touching, %d missed, %d extra contacts\n", name, compared, hits, missed,
                extra);
  }
};

}  // namespace

class CollisionBulletTest : public CollisionTest {
 protected:
  void SetUp() override {
    CollisionTest::SetUp();
    if (!HAVE_ORACLE) GTEST_SKIP() << "qhalf or Python with scipy not found";
    sets = randomHulls(52, 40, dir.path());
    ASSERT_EQ(sets.exact.size(), 40u);
    hull = make<CCollisionConvexHull>(CCollisionObject::COLLISION_CONVEXHULL);
    hull->position = &hullAt;
    hull->orientation = &hullTurn;
  }
  void TearDown() override {
    // The plane arrays were only lent.
    if (hull) hull->numPlanes = 0, hull->pPlaneNormals = nullptr, hull->pPlaneD = nullptr;
    CollisionTest::TearDown();
  }
  // Lends hull k's planes to the hull object and places it at random; false for an unusable set.
  bool placeHull(std::size_t k, std::mt19937& rng) {
    if (!sets.usable(k)) return false;
    std::uniform_real_distribution<float> place(-3.0f, 3.0f);
    hull->numPlanes = static_cast<std::uint32_t>(sets.planes[k].normals.size());
    hull->pPlaneNormals = sets.planes[k].normals.data();
    hull->pPlaneD = sets.planes[k].distances.data();
    hull->radius = hull_reference::boundingRadius(sets.exact[k]) * 1.0001f;
    hullAt = Vector3(place(rng), place(rng), place(rng));
    hullTurn = randomTurn(rng);
    exact = hullShape(sets.exact[k]);
    shrunk = hullShape(sets.shrunk[k]);
    grown = hullShape(sets.grown[k]);
    return true;
  }
  btTransform hullFrame() const { return frame(hullTurn, hullAt); }

  HullSets sets;
  CCollisionConvexHull* hull = nullptr;
  Vector3 hullAt;
  Matrix3x3 hullTurn;
  std::unique_ptr<btConvexHullShape> exact, shrunk, grown;
};

TEST_F(CollisionBulletTest, StaticContactsAgreeWithBulletsSignedDistance) {
  std::mt19937 rng(53);
  std::uniform_real_distribution<float> place(-3.5f, 3.5f), size(0.3f, 2.0f);
  Vector3 sa, ca, cb;
  Matrix3x3 ta, tb;
  auto* s = sphere(&sa, 1);
  auto* cylA = cylinder(&ca, Vector3(1, 0, 0), 1, 1);
  auto* cylB = cylinder(&cb, Vector3(1, 0, 0), 1, 1);
  cylA->orientation = &ta;
  cylB->orientation = &tb;
  Tally sphereHull{"sphere-hull"}, cylinderHull{"cylinder-hull"}, cylinderPair{"cylinder-cylinder"};
  for (int i = 0; i < 3000; ++i) {
    if (!placeHull(static_cast<std::size_t>(i) % sets.exact.size(), rng)) continue;
    nextFrame();
    sa = Vector3(place(rng), place(rng), place(rng));
    ca = Vector3(place(rng), place(rng), place(rng));
    cb = Vector3(place(rng), place(rng), place(rng));
    ta = randomTurn(rng);
    tb = randomTurn(rng);
    s->radius = size(rng);
    cylA->radius = size(rng), cylA->height = 2 * size(rng);
    cylB->radius = size(rng), cylB->height = 2 * size(rng);
    for (CCollisionObject* o : {static_cast<CCollisionObject*>(s), static_cast<CCollisionObject*>(cylA),
                                static_cast<CCollisionObject*>(cylB), static_cast<CCollisionObject*>(hull)})
      o->updateWorldTransform();

    btSphereShape ball(s->radius);
    const auto shapeA = cylinderShape(cylA->radius, cylA->height);
    const auto shapeB = cylinderShape(cylB->radius, cylB->height);
    Vector3 p, n;
    sphereHull.add(classify(signedDistance(ball, at(sa), *exact, hullFrame())), s->intersect(hull, &p, &n, nullptr));
    cylinderHull.add(classify(signedDistance(*shapeA, cylinderFrame(cylA), *exact, hullFrame())),
                     cylA->intersect(hull, &p, &n, nullptr));
    cylinderPair.add(classify(signedDistance(*shapeA, cylinderFrame(cylA), *shapeB, cylinderFrame(cylB))),
                     cylA->intersect(cylB, &p, &n, nullptr));
  }
  sphereHull.check(2000);
  cylinderHull.check(2000);
  cylinderPair.check(2000);
}

// Rays aimed near random hulls: hit or miss as Bullet's distance from the segment says, the
// entry where Bullet's ray test finds it, and the normal a world face normal of the face hit.
TEST_F(CollisionBulletTest, RaysEnterHullsWhereBulletsRayTestDoes) {
  std::mt19937 rng(54);
  std::uniform_real_distribution<float> aim(-2.5f, 2.5f), length(4.0f, 24.0f);
  Vector3 start, direction;
  auto* finite = finiteRay(&start, &direction, 1);
  auto* infinite = infiniteRay(&start, Vector3(1, 0, 0));
  Tally finiteTally{"finite ray-hull"}, infiniteTally{"infinite ray-hull"};
  int entries = 0, entriesAgreeing = 0, normalsAgreeing = 0;
  for (int i = 0; i < 4000; ++i) {
    if (!placeHull(static_cast<std::size_t>(i) % sets.exact.size(), rng)) continue;
    if (hull->radius > 9.0f) continue;
    nextFrame();
    hull->updateWorldTransform();
    start = hullAt + randomUnit(rng) * 10.0f;
    direction = (hullAt + Vector3(aim(rng), aim(rng), aim(rng))) - start;
    direction = direction / std::sqrt(direction.dot(direction));
    const bool isInfinite = i % 2 == 1;
    const float reach = isInfinite ? 1000.0f : length(rng);
    finite->length = reach;
    infinite->direction = direction;
    CCollisionObject* ray = isInfinite ? static_cast<CCollisionObject*>(infinite) : finite;
    ray->updateWorldTransform();
    const Vector3 end = start + direction * reach;
    const auto segment = segmentShape(start, end);
    const int want = classify(signedDistance(*segment, btTransform::getIdentity(), *exact, hullFrame()));
    Vector3 p, n;
    const bool got = ray->intersect(hull, &p, &n, nullptr);
    (isInfinite ? infiniteTally : finiteTally).add(want, got);
    if (want <= 0 || !got) continue;

    btCollisionObject object;
    object.setCollisionShape(exact.get());
    object.setWorldTransform(hullFrame());
    btCollisionWorld::ClosestRayResultCallback result(bt(start), bt(end));
    btCollisionWorld::rayTestSingle(at(start), at(end), &object, exact.get(), hullFrame(), result);
    ASSERT_TRUE(result.hasHit()) << "pose " << i;
    ++entries;
    const float bulletEntry = result.m_closestHitFraction * reach;
    // Bullet's ray test against a convex shape stops its sweep a little short of the surface.
    const float entry = (p - start).dot(direction);
    EXPECT_GE(entry, bulletEntry - 2e-3f) << "pose " << i;
    EXPECT_LE(entry, bulletEntry + 0.1f) << "pose " << i;
    entriesAgreeing += std::fabs(entry - bulletEntry) < 0.01f;
    // The hull answers with the outward normal of the face entered, turned into the world.
    bool onFace = false;
    for (std::uint32_t k = 0; k < hull->numPlanes; ++k) {
      const Vector3 face = hull->pPlaneNormals[k].multiplyByMatrix(hullTurn);
      onFace |= (n - face).length() < 1e-4f && std::fabs(face.dot(p - hullAt) + hull->pPlaneD[k]) < 1e-3f;
    }
    EXPECT_TRUE(onFace) << "pose " << i;
    normalsAgreeing += ours(result.m_hitNormalWorld.normalized()).dot(n) > 0.999f;
  }
  finiteTally.check(1500);
  infiniteTally.check(1500);
  // Bullet's normal is its sweep's separating direction: off a face only at edges and corners.
  EXPECT_GT(normalsAgreeing, entries * 9 / 10);
  EXPECT_GT(entriesAgreeing, entries * 9 / 10);
  std::printf("%d entries, %d within 0.01 of Bullet's, %d with Bullet's normal\n", entries, entriesAgreeing,
              normalsAgreeing);
}

// Swept tests against Bullet's convex sweep from a separated start: Bullet's sweep of the
// shrunk shapes hitting means a hit, of the grown shapes missing means a miss; on a clear hit
// the time is Bullet's, to within the band along the motion. A hull moving over a ray is
// tested as it stands at the start, with time 0.
TEST_F(CollisionBulletTest, SweptTimesAgreeWithBulletsConvexSweep) {
  std::mt19937 rng(55);
  std::uniform_real_distribution<float> place(-4.0f, 4.0f), size(0.3f, 2.0f), travel(1.0f, 8.0f);
  Vector3 sa, ca, cb, rayStart, rayDirection;
  Matrix3x3 ta, tb;
  auto* s = sphere(&sa, 1);
  auto* cylA = cylinder(&ca, Vector3(1, 0, 0), 1, 1);
  auto* cylB = cylinder(&cb, Vector3(1, 0, 0), 1, 1);
  cylA->orientation = &ta;
  cylB->orientation = &tb;
  auto* ray = finiteRay(&rayStart, &rayDirection, 1);
  Tally tallies[4] = {{"swept sphere-hull"}, {"swept cylinder-hull"}, {"swept cylinder-cylinder"},
                      {"hull moving over a ray"}};
  int timed[4] = {}, timesAgreeing[4] = {};
  float worstLead[4] = {}, worstAcross[4] = {};
  const Vector3 still(0, 0, 0);
  for (int i = 0; i < 3000; ++i) {
    if (!placeHull(static_cast<std::size_t>(i) % sets.exact.size(), rng)) continue;
    nextFrame();
    sa = Vector3(place(rng), place(rng), place(rng));
    ca = Vector3(place(rng), place(rng), place(rng));
    cb = Vector3(place(rng), place(rng), place(rng));
    ta = randomTurn(rng);
    tb = randomTurn(rng);
    s->radius = size(rng);
    cylA->radius = size(rng), cylA->height = 2 * size(rng);
    cylB->radius = size(rng), cylB->height = 2 * size(rng);
    rayStart = Vector3(place(rng), place(rng), place(rng));
    rayDirection = randomUnit(rng);
    ray->length = 2 * size(rng);
    for (CCollisionObject* o : {static_cast<CCollisionObject*>(s), static_cast<CCollisionObject*>(cylA),
                                static_cast<CCollisionObject*>(cylB), static_cast<CCollisionObject*>(hull),
                                static_cast<CCollisionObject*>(ray)})
      o->updateWorldTransform();
    // Each mover heads for somewhere near what it may meet.
    auto motionTowards = [&](const Vector3& from, const Vector3& target) {
      const Vector3 aim = target + Vector3(place(rng), place(rng), place(rng)) * 0.5f - from;
      const float length = std::sqrt(aim.dot(aim));
      return length > 1e-3f ? aim * (travel(rng) / length) : Vector3(travel(rng), 0, 0);
    };
    const Vector3 sphereMotion = motionTowards(sa, hullAt);
    Vector3 cylinderCentre;
    cylA->getPosition(&cylinderCentre);
    const Vector3 cylinderMotion = motionTowards(cylinderCentre, hullAt);
    Vector3 otherCentre;
    cylB->getPosition(&otherCentre);
    const Vector3 pairMotion = motionTowards(cylinderCentre, otherCentre);
    const Vector3 hullMotion = motionTowards(hullAt, rayStart);

    struct Pair {
      const btConvexShape *mover, *moverShrunk, *moverGrown;
      btTransform moverFrame;
      Vector3 motion;
      const btConvexShape *target, *targetShrunk, *targetGrown;
      btTransform targetFrame;
    };
    btSphereShape ball(s->radius), ballShrunk(s->radius - BAND), ballGrown(s->radius + BAND);
    const auto cyl = cylinderShape(cylA->radius, cylA->height);
    const auto cylShrunk = cylinderShape(cylA->radius - BAND, cylA->height - 2 * BAND);
    const auto cylGrown = cylinderShape(cylA->radius + BAND, cylA->height + 2 * BAND);
    const auto other = cylinderShape(cylB->radius, cylB->height);
    const auto otherShrunk = cylinderShape(cylB->radius - BAND, cylB->height - 2 * BAND);
    const auto otherGrown = cylinderShape(cylB->radius + BAND, cylB->height + 2 * BAND);
    const auto segment = segmentShape(rayStart, rayStart + rayDirection * ray->length);
    const Pair pairs[4] = {
        {&ball, &ballShrunk, &ballGrown, at(sa), sphereMotion, exact.get(), shrunk.get(), grown.get(), hullFrame()},
        {cyl.get(), cylShrunk.get(), cylGrown.get(), cylinderFrame(cylA), cylinderMotion, exact.get(), shrunk.get(),
         grown.get(), hullFrame()},
        {cyl.get(), cylShrunk.get(), cylGrown.get(), cylinderFrame(cylA), pairMotion, other.get(), otherShrunk.get(),
         otherGrown.get(), cylinderFrame(cylB)},
        {exact.get(), shrunk.get(), grown.get(), hullFrame(), hullMotion, segment.get(), segment.get(),
         segment.get(), btTransform::getIdentity()},
    };
    Vector3 p, n;
    float times[4] = {-1, -1, -1, -1};
    const bool got[4] = {s->intersectTemporal(hull, &sphereMotion, &still, &p, &n, &times[0], nullptr),
                         cylA->intersectTemporal(hull, &cylinderMotion, &still, &p, &n, &times[1], nullptr),
                         cylA->intersectTemporal(cylB, &pairMotion, &still, &p, &n, &times[2], nullptr),
                         ray->intersectTemporal(hull, &still, &hullMotion, &p, &n, &times[3], nullptr)};
    for (int k = 0; k < 4; ++k) {
      const Pair& pair = pairs[k];
      const float startDistance = signedDistance(*pair.mover, pair.moverFrame, *pair.target, pair.targetFrame);
      // A ray is an instant: its swept test is the static one at the start, motion or not.
      if (k == 3) {
        tallies[k].add(classify(startDistance), got[k]);
        if (got[k]) {
          EXPECT_EQ(times[k], 0.0f);
        }
        continue;
      }
      if (startDistance <= BAND) continue;
      int want = 0;
      if (sweepTime(*pair.moverShrunk, pair.moverFrame, pair.motion, *pair.targetShrunk, pair.targetFrame) >= 0)
        want = 1;
      else if (sweepTime(*pair.moverGrown, pair.moverFrame, pair.motion, *pair.targetGrown, pair.targetFrame) < 0)
        want = -1;
      tallies[k].add(want, got[k]);
      if (want <= 0 || !got[k]) continue;
      Vector3 contactNormal;
      const float reference =
          sweepTime(*pair.mover, pair.moverFrame, pair.motion, *pair.target, pair.targetFrame, &contactNormal);
      if (reference < 0) continue;
      const float apart = (times[k] - reference) * std::sqrt(pair.motion.dot(pair.motion));
      // Never later than the true contact: the mover would already be inside.
      EXPECT_LE(apart, 2 * BAND) << tallies[k].name << " pose " << i;
      worstLead[k] = std::min(worstLead[k], apart);
      // Contacts across a face (of a hull, or a cylinder's disc or side) come at the true time;
      // at edges and rims the fixed separating directions answer early.
      bool acrossAFace = false;
      if (k < 2) {
        for (std::uint32_t f = 0; f < hull->numPlanes; ++f)
          acrossAFace |= std::fabs(contactNormal.dot(hull->pPlaneNormals[f].multiplyByMatrix(hullTurn))) > 0.999f;
      } else {
        const float alongA = std::fabs(contactNormal.dot(cylA->axis())), alongB = std::fabs(contactNormal.dot(cylB->axis()));
        acrossAFace = alongA > 0.999f || alongB > 0.999f || (alongA < 0.001f && alongB < 0.001f);
      }
      if (!acrossAFace) continue;
      ++timed[k];
      timesAgreeing[k] += std::fabs(apart) <= 2 * BAND;
      worstAcross[k] = std::max(worstAcross[k], std::fabs(apart));
    }
  }
  for (int k = 0; k < 4; ++k) {
    tallies[k].check(1500);
    if (k == 3) continue;
    SCOPED_TRACE(tallies[k].name);
    EXPECT_GT(timesAgreeing[k], timed[k] * 9 / 10);
    std::printf("%s: %d contacts across a face, %d within %.2f (worst %.3f) along the motion; earliest at an edge %.3f\n",
                tallies[k].name, timed[k], timesAgreeing[k], 2 * BAND, worstAcross[k], worstLead[k]);
  }
}

}  // namespace collision_bullet_reference_test
