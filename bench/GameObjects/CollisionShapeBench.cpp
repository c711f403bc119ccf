// Cylinders and convex hulls through the collision dispatch beside FCL's and Bullet's narrow
// phases on the same poses and the same solids: cylinder pairs, a sphere against a hull of
// 12 planes (a rhombic dodecahedron: 14 corners), and a cylinder swept against that hull
// (FCL's conservative advancement, Bullet's continuous convex sweep). Bullet's shapes have no
// collision margin, so that all three see the same solids.
#include "GameObjects/CollisionConvexHull.h"
#include "GameObjects/CollisionCylinder.h"
#include "GameObjects/CollisionObjectResourceManager.h"
#include "GameObjects/CollisionSphere.h"
#include "CollisionBenchScope.h"
#include "ai/WorldMgr.h"
#include "utility/vectormath.h"
#include "global/ProjectData.h"
#include "support/RatioReport.h"
#include "utility/LList.h"

#include <benchmark/benchmark.h>
#include <btBulletCollisionCommon.h>
#include <BulletCollision/NarrowPhaseCollision/btContinuousConvexCollision.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>
#include <fcl/geometry/shape/convex.h>
#include <fcl/geometry/shape/cylinder.h>
#include <fcl/geometry/shape/sphere.h>
#include <fcl/narrowphase/collision.h>
#include <fcl/narrowphase/collision_object.h>
#include <fcl/narrowphase/continuous_collision.h>
#include <fcl/narrowphase/distance.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <memory>
#include <random>
#include <vector>

namespace {

// A power of two, since the timed loops wrap with & (POSES - 1): iteration 1025 uses 1025 & 1023 =
// 1, the second pose.
constexpr int POSES = 1024;
constexpr float SQRT_HALF = 0.70710678f;

// The rhombic dodecahedron |x| + |y|, |y| + |z|, |z| + |x| <= 1, scaled by HULL_SIZE.
constexpr float HULL_SIZE = 1.5f;
// One description of the hull for the three libraries: ours takes the planes (normals and
// distances), FCL the corners and faces, Bullet the corners alone. A plane holds the points with
// n.x + d = 0, and points inside give a negative value.
struct Dodecahedron {
  std::vector<Vector3> normals, corners;
  std::vector<float> distances;
  std::vector<std::vector<int>> faces;  // corner numbers, counter-clockwise seen from outside
  Dodecahedron() {
    for (int axis = 0; axis < 3; ++axis)
      for (int s : {1, -1}) {
        Vector3 v(0, 0, 0);
        (axis == 0 ? v.x : axis == 1 ? v.y : v.z) = static_cast<float>(s) * HULL_SIZE;
        corners.push_back(v);
      }
    // Six corners lie on the axes, such as (1.5, 0, 0); these eight have half the size on the
    // three axes at once, such as (0.75, 0.75, -0.75), which makes 14.
    for (int sx : {1, -1})
      for (int sy : {1, -1})
        for (int sz : {1, -1})
          corners.emplace_back(0.5f * HULL_SIZE * static_cast<float>(sx), 0.5f * HULL_SIZE * static_cast<float>(sy),
                               0.5f * HULL_SIZE * static_cast<float>(sz));
    // A face normal has two components of equal size and a zero: pair = 0 fills x and y, pair = 1
    // fills y and z, and pair = 2 wraps round to z and x. Three pairs times four sign choices make
    // the 12 planes.
    for (int pair = 0; pair < 3; ++pair)
      for (int s1 : {1, -1})
        for (int s2 : {1, -1}) {
          float c[3] = {0, 0, 0};
          c[pair] = static_cast<float>(s1) * SQRT_HALF;
          c[(pair + 1) % 3] = static_cast<float>(s2) * SQRT_HALF;
          normals.emplace_back(c[0], c[1], c[2]);
          // The plane passes through the corners: for the normal (0.707, 0.707, 0), corner (1.5,
          // 0, 0) gives 1.5 * 0.707 = 1.061, and so does (0.75, 0.75, 0.75), so d = -1.061 brings
          // both to zero.
          distances.push_back(-HULL_SIZE * SQRT_HALF);
        }
    // Each face's corners, ordered by angle about its normal.
    for (std::size_t f = 0; f < normals.size(); ++f) {
      const Vector3& n = normals[f];
      std::vector<int> on;
      Vector3 centre(0, 0, 0);
      // Picks the corners on this plane within float rounding. Four pass for each face, for
      // example (1.5, 0, 0), (0, 1.5, 0), (0.75, 0.75, 0.75) and (0.75, 0.75, -0.75); the others
      // lie more than 1 away, far outside the tolerance.
      for (std::size_t i = 0; i < corners.size(); ++i)
        if (std::fabs(n.dot(corners[i]) + distances[f]) < 1e-4f) {
          on.push_back(static_cast<int>(i));
          centre += corners[i];
        }
      centre = centre / static_cast<float>(on.size());
      // u and v span the face: u points from the centre to the first corner, and v = n x u is u
      // turned a quarter counter-clockwise as seen from outside. They have equal length because n
      // is a unit vector at right angles to u, so atan2 below gets true angles.
      const Vector3 u = corners[on[0]] - centre, v = n.cross(u);
      std::sort(on.begin(), on.end(), [&](int a, int b) {
        const Vector3 da = corners[a] - centre, db = corners[b] - centre;
        // The first corner has angle 0. The one opposite may round to +pi or -pi and so land at
        // either end of the list, which leaves the cyclic order round the face unchanged.
        return std::atan2(da.dot(v), da.dot(u)) < std::atan2(db.dot(v), db.dot(u));
      });
      faces.push_back(on);
    }
  }
};
// Built on the first call and kept until the program ends, so pointers into its vectors, such as
// the hulls' plane pointers, stay valid.
const Dodecahedron& hullSolid() {
  static Dodecahedron d;
  return d;
}

// A random rotation without a preferred direction: four normal deviates, scaled to unit length,
// are a uniformly spread quaternion.
Matrix3x3 randomTurn(std::mt19937& rng) {
  std::normal_distribution<float> g;
  btQuaternion q(g(rng), g(rng), g(rng), g(rng));
  q.normalize();
  const btMatrix3x3 r(q);
  Matrix3x3 m;
  // The transpose: column i of Bullet's matrix is where local axis i ends up, and here that
  // becomes row i, the layout that cylinderCentre, fclPose and btPose read back.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m(i, j) = r[j][i];
  return m;
}

// Cylinders a and b, a sphere s and the hull, each at its own place; a's motion for the sweep.
struct Poses {
  std::vector<Vector3> ca, cb, s, h, motion;
  std::vector<Matrix3x3> ta, tb, th;
  std::vector<float> ra, ha, rb, hb, rs;
  Poses() {
    std::mt19937 rng(50);
    // Radii run from 0.3 to 1.5 and heights, drawn from the same range and doubled, from 0.6 to 3;
    // a sweep covers up to 4 on each axis in either direction.
    std::uniform_real_distribution<float> place(-3.0f, 3.0f), size(0.3f, 1.5f), travel(-4.0f, 4.0f);
    for (int i = 0; i < POSES; ++i) {
      ca.emplace_back(place(rng), place(rng), place(rng));
      cb.emplace_back(place(rng), place(rng), place(rng));
      s.emplace_back(place(rng), place(rng), place(rng));
      h.emplace_back(place(rng), place(rng), place(rng));
      motion.emplace_back(travel(rng), travel(rng), travel(rng));
      ta.push_back(randomTurn(rng));
      tb.push_back(randomTurn(rng));
      th.push_back(randomTurn(rng));
      ra.push_back(size(rng));
      ha.push_back(2 * size(rng));
      rb.push_back(size(rng));
      hb.push_back(2 * size(rng));
      rs.push_back(size(rng));
    }
  }
};
const Poses& poses() {
  static Poses p;
  return p;
}

// A manager of its own, with its limits file in a scratch folder.
struct ManagerScope : CollisionBenchScope {
  ManagerScope() : CollisionBenchScope("quarnel-collision-shape-bench") {}
};

// Our shapes on the poses: the owners' positions and matrices are the poses' own.
struct OurShapes {
  ManagerScope scope;
  // The shapes made below store the addresses of elements of this copy, so its vectors must not
  // grow once the constructor has run.
  Poses p = poses();
  std::vector<CCollisionCylinder*> a, b;
  std::vector<CCollisionSphere*> s;
  std::vector<CCollisionConvexHull*> h;
  OurShapes() {
    const Dodecahedron& solid = hullSolid();
    for (int i = 0; i < POSES; ++i) {
      auto* ca = scope.make<CCollisionCylinder>(CCollisionObject::COLLISION_CYLINDER);
      ca->position = &p.ca[i];
      ca->orientation = &p.ta[i];
      ca->radius = p.ra[i];
      ca->height = p.ha[i];
      a.push_back(ca);
      auto* cb = scope.make<CCollisionCylinder>(CCollisionObject::COLLISION_CYLINDER);
      cb->position = &p.cb[i];
      cb->orientation = &p.tb[i];
      cb->radius = p.rb[i];
      cb->height = p.hb[i];
      b.push_back(cb);
      auto* sphere = scope.make<CCollisionSphere>(CCollisionObject::COLLISION_SPHERE);
      sphere->position = &p.s[i];
      sphere->orientation = &getProjData()->m3Ident;
      sphere->radius = p.rs[i];
      s.push_back(sphere);
      // The planes are shared, as a hierarchy's hulls share theirs.
      auto* hull = scope.make<CCollisionConvexHull>(CCollisionObject::COLLISION_CONVEXHULL);
      hull->position = &p.h[i];
      hull->orientation = &p.th[i];
      hull->numPlanes = static_cast<std::uint32_t>(solid.normals.size());
      hull->pPlaneNormals = const_cast<Vector3*>(solid.normals.data());
      hull->pPlaneD = const_cast<float*>(solid.distances.data());
      // Encloses the solid: the corners on the axes lie 1.5 from the centre, the other eight 0.75
      // * sqrt(3) = 1.30.
      hull->radius = HULL_SIZE;
      h.push_back(hull);
    }
  }
  // Takes the borrowed planes away from the hulls before the manager goes: the body of a
  // destructor runs before the members, scope among them, are destroyed, so the teardown meets
  // hulls without pointers to arrays that belong to hullSolid().
  ~OurShapes() {
    for (CCollisionConvexHull* hull : h) hull->numPlanes = 0, hull->pPlaneNormals = nullptr, hull->pPlaneD = nullptr;
  }
};

// The cylinder's axis is row 0 of its frame and its base is the owner's position: FCL's and
// Bullet's cylinders are centred, FCL's along its z, Bullet's (btCylinderShapeX) along its x.
Vector3 cylinderCentre(const Vector3& base, const Matrix3x3& frame, float height) {
  // Row 0 is a unit vector, so half the height along it reaches the middle: base (1, 0, 0), axis
  // (0, 0, 1) and height 3 give (1, 0, 1.5).
  return base + frame.getRow(0) * (height * 0.5f);
}
// Builds FCL's rotation, with the local axes as columns, from a frame that has them as rows. With
// axisToZ the columns are rows 1, 2 and 0, so the cylinder's own axis becomes FCL's z; the shift
// is cyclic, which keeps the frame right-handed where a plain swap of two rows would mirror it.
fcl::Transform3d fclPose(const Matrix3x3& rows, const Vector3& at, bool axisToZ) {
  Eigen::Matrix3d rotation;
  const int order[3] = {1, 2, 0};
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) rotation(r, c) = rows(axisToZ ? order[c] : c, r);
  fcl::Transform3d t = fcl::Transform3d::Identity();
  // Order matters: Eigen multiplies on the right, so translate and then rotate gives T * R, which
  // turns a point about the shape's centre and then moves it. The other way round, the translation
  // would be turned as well.
  t.translate(Eigen::Vector3d(at.x, at.y, at.z));
  t.rotate(rotation);
  return t;
}
// The same transpose without reordering, because btCylinderShapeX already lies along x, the axis
// that row 0 describes.
btTransform btPose(const Matrix3x3& rows, const Vector3& at) {
  btMatrix3x3 basis;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) basis[r][c] = rows(c, r);
  return btTransform(basis, btVector3(at.x, at.y, at.z));
}

// FCL reads the faces as one flat list, a corner count followed by that many corner numbers: 12
// faces of four corners make 60 integers. The numbers index the vertices, so these must be copied
// in the order of solid.corners.
std::shared_ptr<fcl::Convexd> fclHull() {
  const Dodecahedron& solid = hullSolid();
  auto vertices = std::make_shared<std::vector<fcl::Vector3d>>();
  for (const Vector3& v : solid.corners) vertices->emplace_back(v.x, v.y, v.z);
  auto faces = std::make_shared<std::vector<int>>();
  for (const auto& face : solid.faces) {
    faces->push_back(static_cast<int>(face.size()));
    faces->insert(faces->end(), face.begin(), face.end());
  }
  return std::make_shared<fcl::Convexd>(vertices, static_cast<int>(solid.faces.size()), faces);
}
std::unique_ptr<btConvexHullShape> btHull() {
  auto shape = std::make_unique<btConvexHullShape>();
  // false puts off the bounding box update for each added point; recalcLocalAabb then does it once
  // for the 14 corners.
  for (const Vector3& v : hullSolid().corners) shape->addPoint(btVector3(v.x, v.y, v.z), false);
  shape->recalcLocalAabb();
  shape->setMargin(0);
  return shape;
}
// Bullet wants half extents, here with the axis first: height 3 and radius 0.5 give (1.5, 0.5,
// 0.5).
std::unique_ptr<btCylinderShapeX> btCylinder(float radius, float height) {
  auto shape = std::make_unique<btCylinderShapeX>(btVector3(height * 0.5f, radius, radius));
  shape->setMargin(0);
  return shape;
}

// Bullet's narrow phase for a convex pair: GJK, with EPA for the depth, giving point and normal.
bool bulletContact(const btConvexShape& a, const btTransform& ta, const btConvexShape& b, const btTransform& tb) {
  btVoronoiSimplexSolver simplex;
  btGjkEpaPenetrationDepthSolver epa;
  btGjkPairDetector gjk(&a, &b, &simplex, &epa);
  btGjkPairDetector::ClosestPointInput input;
  input.m_transformA = ta;
  input.m_transformB = tb;
  btPointCollector out;
  gjk.getClosestPoints(input, out, nullptr);
  // GJK reports the closest points of separate shapes too, so a result alone is no contact: the
  // signed distance must be zero or, for overlap, negative. Without a result the answer is false.
  return out.m_hasResult && out.m_distance <= 0;
}

// ---- cylinder pairs ----

// One pose per iteration, a new world frame each time (the placements are computed afresh).
void BM_CylinderPairsDispatched(benchmark::State& state) {
  OurShapes shapes;
  std::uint32_t frame = 1;
  std::size_t i = 0;
  Vector3 point, normal;
  for (auto _ : state) {
    getWorldMgr()->setFrameCount(++frame);
    const std::size_t k = i++ & (POSES - 1);
    benchmark::DoNotOptimize(shapes.a[k]->intersect(shapes.b[k], &point, &normal, nullptr));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CylinderPairsDispatched);

void BM_CylinderPairsFCL(benchmark::State& state) {
  const Poses& p = poses();
  std::vector<std::unique_ptr<fcl::CollisionObjectd>> fa, fb;
  for (int i = 0; i < POSES; ++i) {
    // FCL's cylinder takes the full height, and its pose needs the centre, not the base; true
    // lines the axis up with FCL's z.
    fa.push_back(std::make_unique<fcl::CollisionObjectd>(
        std::make_shared<fcl::Cylinderd>(p.ra[i], p.ha[i]),
        fclPose(p.ta[i], cylinderCentre(p.ca[i], p.ta[i], p.ha[i]), true)));
    fb.push_back(std::make_unique<fcl::CollisionObjectd>(
        std::make_shared<fcl::Cylinderd>(p.rb[i], p.hb[i]),
        fclPose(p.tb[i], cylinderCentre(p.cb[i], p.tb[i], p.hb[i]), true)));
  }
  fcl::CollisionRequestd request;  // contacts asked for, as ours reports point and normal
  request.enable_contact = true;
  std::size_t i = 0;
  for (auto _ : state) {
    const std::size_t k = i++ & (POSES - 1);
    fcl::CollisionResultd result;
    benchmark::DoNotOptimize(fcl::collide(fa[k].get(), fb[k].get(), request, result));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CylinderPairsFCL);

void BM_CylinderPairsBullet(benchmark::State& state) {
  const Poses& p = poses();
  std::vector<std::unique_ptr<btCylinderShapeX>> sa, sb;
  std::vector<btTransform> ta, tb;
  for (int i = 0; i < POSES; ++i) {
    sa.push_back(btCylinder(p.ra[i], p.ha[i]));
    sb.push_back(btCylinder(p.rb[i], p.hb[i]));
    ta.push_back(btPose(p.ta[i], cylinderCentre(p.ca[i], p.ta[i], p.ha[i])));
    tb.push_back(btPose(p.tb[i], cylinderCentre(p.cb[i], p.tb[i], p.hb[i])));
  }
  std::size_t i = 0;
  for (auto _ : state) {
    const std::size_t k = i++ & (POSES - 1);
    benchmark::DoNotOptimize(bulletContact(*sa[k], ta[k], *sb[k], tb[k]));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CylinderPairsBullet);

// ---- a sphere against the 12-plane hull ----

void BM_SphereHullDispatched(benchmark::State& state) {
  OurShapes shapes;
  std::uint32_t frame = 1;
  std::size_t i = 0;
  Vector3 point, normal;
  for (auto _ : state) {
    getWorldMgr()->setFrameCount(++frame);
    const std::size_t k = i++ & (POSES - 1);
    // The sphere is the caller and the hull the argument, the same order as in compareContacts, so
    // the timing and the compared answers take the same path through the dispatch.
    benchmark::DoNotOptimize(shapes.s[k]->intersect(shapes.h[k], &point, &normal, nullptr));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SphereHullDispatched);

void BM_SphereHullFCL(benchmark::State& state) {
  const Poses& p = poses();
  // One hull shape serves the 1024 objects, which differ in their transform; the spheres need a
  // shape apiece for their radii.
  const auto hull = fclHull();
  std::vector<std::unique_ptr<fcl::CollisionObjectd>> fs, fh;
  for (int i = 0; i < POSES; ++i) {
    fcl::Transform3d at = fcl::Transform3d::Identity();
    at.translate(Eigen::Vector3d(p.s[i].x, p.s[i].y, p.s[i].z));
    fs.push_back(std::make_unique<fcl::CollisionObjectd>(std::make_shared<fcl::Sphered>(p.rs[i]), at));
    fh.push_back(std::make_unique<fcl::CollisionObjectd>(hull, fclPose(p.th[i], p.h[i], false)));
  }
  fcl::CollisionRequestd request;
  request.enable_contact = true;
  std::size_t i = 0;
  for (auto _ : state) {
    const std::size_t k = i++ & (POSES - 1);
    fcl::CollisionResultd result;
    benchmark::DoNotOptimize(fcl::collide(fs[k].get(), fh[k].get(), request, result));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SphereHullFCL);

void BM_SphereHullBullet(benchmark::State& state) {
  const Poses& p = poses();
  const auto hull = btHull();
  std::vector<std::unique_ptr<btSphereShape>> spheres;
  std::vector<btTransform> ts, th;
  for (int i = 0; i < POSES; ++i) {
    // Bullet keeps a sphere's radius as its margin, so there is no setMargin(0) here as there is
    // for the other shapes.
    spheres.push_back(std::make_unique<btSphereShape>(p.rs[i]));
    ts.push_back(btTransform(btMatrix3x3::getIdentity(), btVector3(p.s[i].x, p.s[i].y, p.s[i].z)));
    th.push_back(btPose(p.th[i], p.h[i]));
  }
  std::size_t i = 0;
  for (auto _ : state) {
    const std::size_t k = i++ & (POSES - 1);
    benchmark::DoNotOptimize(bulletContact(*spheres[k], ts[k], *hull, th[k]));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SphereHullBullet);

// ---- cylinder a swept by its motion against the hull at rest ----

void BM_SweptCylinderHullDispatched(benchmark::State& state) {
  OurShapes shapes;
  const Vector3 still(0, 0, 0);
  std::uint32_t frame = 1;
  std::size_t i = 0;
  Vector3 point, normal;
  float time = 0;
  for (auto _ : state) {
    getWorldMgr()->setFrameCount(++frame);
    const std::size_t k = i++ & (POSES - 1);
    benchmark::DoNotOptimize(
        shapes.a[k]->intersectTemporal(shapes.h[k], &shapes.p.motion[k], &still, &point, &normal, &time, nullptr));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SweptCylinderHullDispatched);

void BM_SweptCylinderHullFCL(benchmark::State& state) {
  const Poses& p = poses();
  const auto hull = fclHull();
  std::vector<std::shared_ptr<fcl::Cylinderd>> cylinders;
  std::vector<fcl::Transform3d> from, to, at;
  for (int i = 0; i < POSES; ++i) {
    cylinders.push_back(std::make_shared<fcl::Cylinderd>(p.ra[i], p.ha[i]));
    const Vector3 centre = cylinderCentre(p.ca[i], p.ta[i], p.ha[i]);
    from.push_back(fclPose(p.ta[i], centre, true));
    // The end pose has the start's rotation and a centre shifted by the motion, so the cylinder
    // slides without turning.
    to.push_back(fclPose(p.ta[i], centre + p.motion[i], true));
    at.push_back(fclPose(p.th[i], p.h[i], false));
  }
  // At most 10 steps and a tolerance of 1e-4 on the time of contact. CCDM_TRANS moves the shapes
  // in a straight line, which fits since the rotation does not change. compareContacts uses the
  // same settings; change both together, or the compared answers no longer describe the timed
  // work.
  fcl::ContinuousCollisionRequestd request(10, 1e-4, fcl::CCDM_TRANS, fcl::GST_LIBCCD,
                                           fcl::CCDC_CONSERVATIVE_ADVANCEMENT);
  std::size_t i = 0;
  for (auto _ : state) {
    const std::size_t k = i++ & (POSES - 1);
    fcl::ContinuousCollisionResultd result;
    benchmark::DoNotOptimize(
        fcl::continuousCollide(cylinders[k].get(), from[k], to[k], hull.get(), at[k], at[k], request, result));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SweptCylinderHullFCL);

void BM_SweptCylinderHullBullet(benchmark::State& state) {
  const Poses& p = poses();
  const auto hull = btHull();
  std::vector<std::unique_ptr<btCylinderShapeX>> cylinders;
  std::vector<btTransform> from, to, at;
  for (int i = 0; i < POSES; ++i) {
    cylinders.push_back(btCylinder(p.ra[i], p.ha[i]));
    const Vector3 centre = cylinderCentre(p.ca[i], p.ta[i], p.ha[i]);
    from.push_back(btPose(p.ta[i], centre));
    to.push_back(btPose(p.ta[i], centre + p.motion[i]));
    at.push_back(btPose(p.th[i], p.h[i]));
  }
  std::size_t i = 0;
  for (auto _ : state) {
    const std::size_t k = i++ & (POSES - 1);
    // The solvers and the cast are built per pose, inside the timing, as bulletContact builds its
    // own per call.
    btVoronoiSimplexSolver simplex;
    btGjkEpaPenetrationDepthSolver epa;
    btContinuousConvexCollision cast(cylinders[k].get(), hull.get(), &simplex, &epa);
    btConvexCast::CastResult result;
    benchmark::DoNotOptimize(cast.calcTimeOfImpact(from[k], to[k], at[k], at[k], result));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SweptCylinderHullBullet);

// Which poses each library finds touching, compared pose by pose: the three do the same work
// only where they give the same answers. Ours answer the game's way, which is coarser at edges
// and rims: the cylinder pair test looks for a separating direction among the six axes of the
// two cylinders' frames only, so pairs whose gap lies along another direction (rim against rim
// or side) count as touching; the sphere-hull test compares the sphere with each face plane,
// so a sphere off an edge or corner within its radius of every plane counts as touching; the
// swept test spans the cylinder on each plane with a blended radius. Those extra poses are
// listed with their true gap (FCL's distance) where there is one; the two references disagree
// between themselves on the sweep. A pose a reference finds touching and ours does not is a
// miss: then that ratio is refused.
struct Answers {
  std::vector<bool> touching;
  int count() const { return static_cast<int>(std::count(touching.begin(), touching.end(), true)); }
};

// Sorts the disagreements into two lists and returns a line of text; missed gets the number of
// poses that theirs has and ours lacks. With ours touching at poses 0 and 1 and theirs at 0 and 2,
// pose 1 is extra and pose 2 a miss, while both counts are 2: equal totals do not prove equal
// answers.
std::string compareAnswers(const char* test, const char* library, const Answers& ours, const Answers& theirs,
                           const std::function<double(int)>& gap, int* missed) {
  std::vector<int> extra, miss;
  for (int i = 0; i < POSES; ++i) {
    if (ours.touching[i] && !theirs.touching[i]) extra.push_back(i);
    if (!ours.touching[i] && theirs.touching[i]) miss.push_back(i);
  }
  double largestGap = 0.0;
  // gap may be empty, as for the sweep; calling an empty std::function would throw. The maximum
  // starts at 0, so extras with a negative distance do not show up as a gap.
  if (gap)
    for (int i : extra) largestGap = std::max(largestGap, gap(i));
  char text[256];
  std::snprintf(text, sizeof text, "%s: ours %d, %s %d; ours adds %zu", test, ours.count(), library, theirs.count(),
                extra.size());
  std::string line = text;
  if (gap && !extra.empty()) {
    std::snprintf(text, sizeof text, " (true gaps up to %.3f)", largestGap);
    line += text;
  }
  std::snprintf(text, sizeof text, ", misses %zu", miss.size());
  line += text;
  if (!miss.empty()) {
    line += " (poses";
    // Names eight misses at most; a ninth turns the ending into dots.
    for (std::size_t k = 0; k < miss.size() && k < 8; ++k) {
      std::snprintf(text, sizeof text, " %d", miss[k]);
      line += text;
    }
    line += miss.size() > 8 ? " ...)" : ")";
  }
  *missed = static_cast<int>(miss.size());
  return line;
}

// Runs the three tests over the poses with each library and records yes or no, then prints a line
// per test and reference library. The arrays share one numbering, 0 for cylinder pairs, 1 for
// sphere and hull, 2 for the sweep; the name and gap tables at the end follow it, so a new test
// must take the same place in all of them.
void compareContacts() {
  OurShapes shapes;
  const Poses& p = poses();
  const auto fHull = fclHull();
  const auto bHull = btHull();
  const Vector3 still(0, 0, 0);
  Answers ours[3], fcl[3], bullet[3];
  for (int k = 0; k < 3; ++k) ours[k].touching = fcl[k].touching = bullet[k].touching = std::vector<bool>(POSES);
  std::vector<double> cylinderGap(POSES), hullGap(POSES);
  // No contacts are asked for: the count that collide returns is enough for a yes or no.
  fcl::CollisionRequestd request;
  fcl::ContinuousCollisionRequestd sweep(10, 1e-4, fcl::CCDM_TRANS, fcl::GST_LIBCCD, fcl::CCDC_CONSERVATIVE_ADVANCEMENT);
  fcl::DistanceRequestd distance;
  for (int i = 0; i < POSES; ++i) {
    // A new frame number for each pose, starting at 2 as in the benchmarks; the three tests of a
    // pose share it.
    getWorldMgr()->setFrameCount(static_cast<std::uint32_t>(i + 2));
    Vector3 point, normal;
    float time = 0;
    ours[0].touching[i] = shapes.a[i]->intersect(shapes.b[i], &point, &normal, nullptr);
    ours[1].touching[i] = shapes.s[i]->intersect(shapes.h[i], &point, &normal, nullptr);
    ours[2].touching[i] =
        shapes.a[i]->intersectTemporal(shapes.h[i], &p.motion[i], &still, &point, &normal, &time, nullptr);

    const Vector3 ca = cylinderCentre(p.ca[i], p.ta[i], p.ha[i]), cb = cylinderCentre(p.cb[i], p.tb[i], p.hb[i]);
    // Held in a variable of its own because the sweep below needs the bare shape, while the object
    // oa serves the static tests.
    auto fa = std::make_shared<fcl::Cylinderd>(p.ra[i], p.ha[i]);
    fcl::CollisionObjectd oa(fa, fclPose(p.ta[i], ca, true));
    fcl::CollisionObjectd ob(std::make_shared<fcl::Cylinderd>(p.rb[i], p.hb[i]), fclPose(p.tb[i], cb, true));
    fcl::Transform3d sphereAt = fcl::Transform3d::Identity();
    sphereAt.translate(Eigen::Vector3d(p.s[i].x, p.s[i].y, p.s[i].z));
    fcl::CollisionObjectd os(std::make_shared<fcl::Sphered>(p.rs[i]), sphereAt);
    fcl::CollisionObjectd oh(fHull, fclPose(p.th[i], p.h[i], false));
    fcl::CollisionResultd r0, r1;
    fcl[0].touching[i] = fcl::collide(&oa, &ob, request, r0) > 0;
    fcl[1].touching[i] = fcl::collide(&os, &oh, request, r1) > 0;
    fcl::DistanceResultd d0, d1;
    fcl::distance(&oa, &ob, distance, d0);
    fcl::distance(&os, &oh, distance, d1);
    cylinderGap[i] = d0.min_distance;
    hullGap[i] = d1.min_distance;
    fcl::ContinuousCollisionResultd r2;
    fcl::continuousCollide(fa.get(), fclPose(p.ta[i], ca, true), fclPose(p.ta[i], ca + p.motion[i], true), fHull.get(),
                           fclPose(p.th[i], p.h[i], false), fclPose(p.th[i], p.h[i], false), sweep, r2);
    fcl[2].touching[i] = r2.is_collide;

    const auto sa = btCylinder(p.ra[i], p.ha[i]), sb = btCylinder(p.rb[i], p.hb[i]);
    btSphereShape ball(p.rs[i]);
    bullet[0].touching[i] = bulletContact(*sa, btPose(p.ta[i], ca), *sb, btPose(p.tb[i], cb));
    bullet[1].touching[i] = bulletContact(
        ball, btTransform(btMatrix3x3::getIdentity(), btVector3(p.s[i].x, p.s[i].y, p.s[i].z)), *bHull,
        btPose(p.th[i], p.h[i]));
    btVoronoiSimplexSolver simplex;
    btGjkEpaPenetrationDepthSolver epa;
    btContinuousConvexCollision cast(sa.get(), bHull.get(), &simplex, &epa);
    btConvexCast::CastResult result;
    const btTransform at = btPose(p.th[i], p.h[i]);
    bullet[2].touching[i] =
        cast.calcTimeOfImpact(btPose(p.ta[i], ca), btPose(p.ta[i], ca + p.motion[i]), at, at, result);
  }
  const char* names[3] = {"cylinder pairs", "sphere-hull", "swept cylinder-hull"};
  const char* subjects[3] = {"BM_CylinderPairsDispatched", "BM_SphereHullDispatched", "BM_SweptCylinderHullDispatched"};
  const char* fclAnchors[3] = {"BM_CylinderPairsFCL", "BM_SphereHullFCL", "BM_SweptCylinderHullFCL"};
  const char* bulletAnchors[3] = {"BM_CylinderPairsBullet", "BM_SphereHullBullet", "BM_SweptCylinderHullBullet"};
  // The lambdas refer to the local gap vectors, so they must not outlive this function. No
  // distance is measured for the sweep, hence its nullptr.
  const std::function<double(int)> gaps[3] = {[&](int i) { return cylinderGap[i]; }, [&](int i) { return hullGap[i]; },
                                              nullptr};
  for (int k = 0; k < 3; ++k) {
    int missed = 0;
    std::string line = compareAnswers(names[k], "FCL", ours[k], fcl[k], gaps[k], &missed);
    std::printf("%s\n", line.c_str());
    // One miss is enough, and it refuses the ratio against FCL alone; extras refuse nothing.
    // missed must be read here, before the Bullet call overwrites it.
    if (missed > 0) bench_support::refuseRatio(subjects[k], fclAnchors[k], "ours misses poses FCL finds touching");
    line = compareAnswers(names[k], "Bullet", ours[k], bullet[k], gaps[k], &missed);
    std::printf("%s\n", line.c_str());
    if (missed > 0)
      bench_support::refuseRatio(subjects[k], bulletAnchors[k], "ours misses poses Bullet finds touching");
  }
}

}  // namespace

int main(int argc, char** argv) {
  initListElementPool();
  // Runs before runWithRatios gets the arguments, so the comparison is made and printed at each
  // start, whichever benchmarks are chosen. The names it passes to refuseRatio must match the
  // pairs added below.
  compareContacts();
  bench_support::addRatio("BM_CylinderPairsDispatched", "BM_CylinderPairsFCL", 1.0);
  bench_support::addRatio("BM_CylinderPairsDispatched", "BM_CylinderPairsBullet", 1.0);
  bench_support::addRatio("BM_SphereHullDispatched", "BM_SphereHullFCL", 1.0);
  bench_support::addRatio("BM_SphereHullDispatched", "BM_SphereHullBullet", 1.0);
  bench_support::addRatio("BM_SweptCylinderHullDispatched", "BM_SweptCylinderHullFCL", 1.0);
  bench_support::addRatio("BM_SweptCylinderHullDispatched", "BM_SweptCylinderHullBullet", 1.0);
  return bench_support::runWithRatios(argc, argv);
}
