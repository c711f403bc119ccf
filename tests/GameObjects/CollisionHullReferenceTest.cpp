// Random convex solids given as planes, checked against qhull and scipy: the debug mesh
// rebuilt from the planes has qhalf's corners and scipy's face areas, and spheres and
// cylinders meet the hulls where FCL's convex shape, built from qhalf's corners, says.
#include "CollisionFixture.h"
#include "GameObjects/CollisionDebugMesh.h"
#include "HullReference.h"

#include <fcl/geometry/shape/convex.h>
#include <fcl/geometry/shape/cylinder.h>
#include <fcl/geometry/shape/sphere.h>
#include <fcl/narrowphase/collision.h>
#include <fcl/narrowphase/collision_object.h>

#include <algorithm>
#include <cstdio>
#include <random>

namespace collision_hull_reference_test {

using hull_reference::PlaneSet;
using hull_reference::ReferenceHull;

namespace {

#if defined(QUARNEL_SCIPY_PYTHON) && defined(QUARNEL_HULL_ORACLE) && defined(QUARNEL_QHALF)
// Plain data rather than a preprocessor test around the tests themselves: both still compile
// without the tools and skip at run time. All three macros are needed; one missing turns the
// oracle off.
constexpr bool HAVE_ORACLE = true;
std::vector<ReferenceHull> describe(const std::vector<PlaneSet>& sets, const std::string& folder) {
  return hull_reference::describe(sets, folder, QUARNEL_SCIPY_PYTHON, QUARNEL_HULL_ORACLE, QUARNEL_QHALF);
}
#else
constexpr bool HAVE_ORACLE = false;
// This stub only satisfies the compiler. Both tests skip on HAVE_ORACLE before they reach it, so
// its empty list is not compared.
std::vector<ReferenceHull> describe(const std::vector<PlaneSet>&, const std::string&) { return {}; }
#endif

Vector3 toVector(const std::array<double, 3>& v) {
  return Vector3(static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2]));
}

// The result borrows the vectors' storage, so the PlaneSet must outlive it and must not be resized
// meanwhile.
TCollisionPlaneSet view(const PlaneSet& set) {
  return TCollisionPlaneSet{static_cast<std::uint32_t>(set.normals.size()), set.normals.data(), set.distances.data()};
}

// The plane a triangle lies on: the one nearest its centre.
std::size_t planeOf(const PlaneSet& set, const Vector3& a, const Vector3& b, const Vector3& c) {
  // A plane holds the points where normal.dot(p) + distance is 0: normal (0, 0, 1) with distance
  // -5 is the plane z = 5. Rounding can put the centre on either side, so the absolute value is
  // compared. A tie keeps the lower index, and an empty set gives 0.
  const Vector3 centre = (a + b + c) / 3.0f;
  std::size_t nearest = 0;
  float nearestDistance = 1e30f;
  for (std::size_t i = 0; i < set.normals.size(); ++i) {
    const float distance = std::fabs(set.normals[i].dot(centre) + set.distances[i]);
    if (distance < nearestDistance) nearestDistance = distance, nearest = i;
  }
  return nearest;
}

std::shared_ptr<fcl::Convexd> fclConvex(const ReferenceHull& hull) {
  auto vertices = std::make_shared<std::vector<fcl::Vector3d>>();
  for (const auto& v : hull.vertices) vertices->emplace_back(v[0], v[1], v[2]);
  // FCL wants one flat list in which each face starts with its corner count, so two triangles take
  // eight ints: 3, a, b, c, 3, d, e, f. The face count therefore has to be passed separately.
  auto faces = std::make_shared<std::vector<int>>();
  for (const auto& t : hull.triangles) faces->insert(faces->end(), {3, t[0], t[1], t[2]});
  return std::make_shared<fcl::Convexd>(vertices, static_cast<int>(hull.triangles.size()), faces);
}

fcl::Transform3d framePose(const Matrix3x3& rows, const Vector3& at) {
  Eigen::Matrix3d rotation;
  // The rows of a Matrix3x3 are the object's axes in the world, where Eigen keeps them as columns,
  // so row c is copied into column c.
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) rotation(r, c) = rows(c, r);
  fcl::Transform3d t = fcl::Transform3d::Identity();
  // Eigen multiplies each step on the right, so a point is turned first and then moved. With the
  // two calls swapped, the position itself would be turned.
  t.translate(Eigen::Vector3d(at.x, at.y, at.z));
  t.rotate(rotation);
  return t;
}

// FCL's cylinder lies along its z: the cylinder's rows 1, 2, 0 become its columns.
fcl::Transform3d cylinderPose(const CCollisionCylinder* c) {
  Matrix3x3 rows;
  // Moving all three rows round by one keeps the frame right-handed, so the result is still a
  // rotation and not a mirror image.
  rows.setRow(0, c->worldOrientation.getRow(1));
  rows.setRow(1, c->worldOrientation.getRow(2));
  rows.setRow(2, c->worldOrientation.getRow(0));
  // FCL centres its cylinder on the origin, while worldBase is the middle of one end. A cylinder
  // of height 4 is therefore placed 2 along its axis from the base.
  return framePose(rows, c->worldBase + c->axis() * (c->height * 0.5f));
}

// Four independent normal values, normalised as a quaternion, give every rotation the same chance.
// The matrix is stored transposed, which framePose undoes.
Matrix3x3 randomTurn(std::mt19937& rng) {
  std::normal_distribution<double> g;
  const Eigen::Quaterniond q(g(rng), g(rng), g(rng), g(rng));
  const Eigen::Matrix3d r = q.normalized().toRotationMatrix();
  Matrix3x3 m;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m(i, j) = static_cast<float>(r(j, i));
  return m;
}

}  // namespace

// Solids a few hundred units across, as the game's are: corners within half a unit (the faces
// are cut from 200000-unit squares in float), areas within a thousandth of the surface.
TEST_F(CollisionTest, DebugMeshOfRandomSolidsHasQhalfsCornersAndScipysFaceAreas) {
  if (!HAVE_ORACLE) GTEST_SKIP() << "qhalf or Python with scipy not found";
  std::mt19937 rng(50);
  std::uniform_int_distribution<int> planeCount(5, 24);
  std::vector<PlaneSet> sets;
  for (int s = 0; s < 120; ++s) sets.push_back(hull_reference::randomPlanes(rng, planeCount(rng), 200.0f, 1000.0f));
  // One call describes the whole batch, and hulls[s] belongs to sets[s].
  const std::vector<ReferenceHull> hulls = describe(sets, dir.path());
  ASSERT_EQ(hulls.size(), sets.size());
  constexpr float SAME = 0.5f;
  int compared = 0, unbounded = 0;
  for (std::size_t s = 0; s < sets.size(); ++s) {
    SCOPED_TRACE(s);
    const PlaneSet& set = sets[s];
    const ReferenceHull& hull = hulls[s];
    // Random planes need not close into a solid. Such a set has no complete corner list to
    // compare, so it is only counted and limited below.
    if (!hull.bounded) {
      ++unbounded;
      continue;
    }
    // Corners closer than the tolerance cannot be told apart.
    bool crowded = false;
    // Corners less than 2 units apart (4 * 0.5) drop the solid. Two corners 0.4 apart, for
    // example, would merge into one in the list below and spoil the count.
    for (std::size_t i = 0; i < hull.vertices.size(); ++i)
      for (std::size_t j = i + 1; j < hull.vertices.size(); ++j)
        crowded |= (toVector(hull.vertices[i]) - toVector(hull.vertices[j])).length() < 4 * SAME;
    if (crowded) continue;
    ++compared;

    std::vector<Vector3> v;
    std::vector<std::uint32_t> idx;
    collectDebugMeshFaces(view(set), &v, &idx);
    std::vector<Vector3> corners;
    // A corner may come once per face that meets there, so only the first of each cluster is kept.
    for (const Vector3& p : v)
      if (std::none_of(corners.begin(), corners.end(), [&](const Vector3& q) { return (p - q).length() < SAME; }))
        corners.push_back(p);
    EXPECT_EQ(corners.size(), hull.vertices.size());
    // Wanted corners are at least 2 apart, so one mesh corner cannot lie within 0.5 of two of
    // them. With equal counts, finding each wanted corner makes the match one to one.
    for (const auto& want : hull.vertices) {
      const Vector3 w = toVector(want);
      EXPECT_TRUE(std::any_of(corners.begin(), corners.end(), [&](const Vector3& q) { return (w - q).length() < SAME; }))
          << "qhalf's corner " << w.x << " " << w.y << " " << w.z << " is missing";
    }

    std::vector<double> areas(set.normals.size(), 0.0);
    double surface = 0;
    for (std::size_t t = 0; t + 2 < idx.size(); t += 3) {
      const Vector3 &a = v[idx[t]], &b = v[idx[t + 1]], &c = v[idx[t + 2]];
      const Vector3 winding = (b - a).cross(c - a);
      const std::size_t plane = planeOf(set, a, b, c);
      // The cross product is twice the triangle's area: legs of 3 and 4 give length 12 and area 6.
      areas[plane] += 0.5 * winding.length();
      // The direction of a sliver's cross product is mostly rounding, so its winding is not
      // checked, though its area has been added.
      if (winding.lengthSquared() > 1e-6f) {
        EXPECT_LT(winding.dot(set.normals[plane]), 0.0f) << "triangle " << t / 3 << " faces out";
      }
    }
    for (double a : hull.faceAreas) surface += a;
    // A plane that cuts nothing off the solid keeps area 0 here and must have about 0 in the
    // reference too.
    for (std::size_t i = 0; i < areas.size(); ++i) EXPECT_NEAR(areas[i], hull.faceAreas[i], 1e-3 * surface) << i;
  }
  // Without these bounds the test could pass by skipping nearly all of its 120 solids.
  EXPECT_GT(compared, 80);
  EXPECT_LT(unbounded, 20);
  std::printf("%d random solids compared, %d unbounded\n", compared, unbounded);
}

// Spheres and cylinders against random hulls at random turns, with FCL asked about the hull
// shrunk by a hundredth (planes moved in; it must then touch) and grown (it should then miss).
TEST_F(CollisionTest, SpheresAndCylindersMeetRandomHullsWhereFCLSays) {
  if (!HAVE_ORACLE) GTEST_SKIP() << "qhalf or Python with scipy not found";
  constexpr float BAND = 0.01f;
  std::mt19937 rng(51);
  std::uniform_int_distribution<int> planeCount(6, 20);
  std::vector<PlaneSet> sets, shrunk, grown;
  // The three lists grow together, so index k means the same solid in each.
  while (sets.size() < 40) {
    sets.push_back(hull_reference::randomPlanes(rng, planeCount(rng), 0.5f, 2.0f));
    shrunk.push_back(hull_reference::moved(sets.back(), -BAND));
    grown.push_back(hull_reference::moved(sets.back(), BAND));
  }
  std::vector<PlaneSet> all = sets;
  // With 40 solids, entries 0 to 39 are the originals, 40 to 79 the shrunk ones and 80 to 119 the
  // grown ones, hence the offsets used with k below.
  all.insert(all.end(), shrunk.begin(), shrunk.end());
  all.insert(all.end(), grown.begin(), grown.end());
  const std::vector<ReferenceHull> hulls = describe(all, dir.path());
  ASSERT_EQ(hulls.size(), all.size());

  std::uniform_real_distribution<float> place(-3.5f, 3.5f), size(0.3f, 2.0f);
  Vector3 hullAt, at;
  Matrix3x3 hullTurn, turn;
  auto* hull = make<CCollisionConvexHull>(CCollisionObject::COLLISION_CONVEXHULL);
  hull->position = &hullAt;
  hull->orientation = &hullTurn;
  auto* s = sphere(&at, 1);
  auto* c = cylinder(&at, Vector3(1, 0, 0), 1, 1);
  c->orientation = &turn;
  int compared[2] = {}, hits[2] = {}, extra[2] = {};
  const char* names[2] = {"sphere-hull", "cylinder-hull"};
  for (int i = 0; i < 3000; ++i) {
    const std::size_t k = static_cast<std::size_t>(i) % sets.size();
    if (!hulls[k].bounded || !hulls[k + sets.size()].bounded || !hulls[k + 2 * sets.size()].bounded) continue;
    nextFrame();
    // The plane arrays are lent to the hull, as a hierarchy's shared planes are.
    hull->numPlanes = static_cast<std::uint32_t>(sets[k].normals.size());
    hull->pPlaneNormals = sets[k].normals.data();
    hull->pPlaneD = sets[k].distances.data();
    hull->radius = hull_reference::boundingRadius(hulls[k]) * 1.0001f;
    hullAt = Vector3(place(rng), place(rng), place(rng));
    at = Vector3(place(rng), place(rng), place(rng));
    hullTurn = randomTurn(rng);
    turn = randomTurn(rng);
    s->radius = size(rng);
    c->radius = size(rng);
    c->height = 2 * size(rng);
    // The updates come after all inputs are set, because the FCL poses below read worldCentre,
    // worldBase and worldOrientation.
    hull->updateWorldTransform();
    s->updateWorldTransform();
    c->updateWorldTransform();

    const fcl::Transform3d hullPose = framePose(hullTurn, hull->worldCentre);
    fcl::Transform3d spherePose = fcl::Transform3d::Identity();
    spherePose.translate(Eigen::Vector3d(at.x, at.y, at.z));
    auto touches = [&](const std::shared_ptr<fcl::CollisionGeometryd>& shape, const fcl::Transform3d& pose,
                       const ReferenceHull& reference) {
      fcl::CollisionObjectd a(shape, pose), b(fclConvex(reference), hullPose);
      fcl::CollisionRequestd request;
      fcl::CollisionResultd result;
      fcl::collide(&a, &b, request, result);
      return result.isCollision();
    };
    // Gives 1 for must touch, -1 for should miss and 0 for too close to call. A sphere of radius 1
    // is tried at 0.99 on the shrunk hull, then at 1.01 on the grown one.
    auto reference = [&](auto makeShape, const fcl::Transform3d& pose) {
      if (touches(makeShape(-BAND), pose, hulls[k + sets.size()])) return 1;
      if (!touches(makeShape(BAND), pose, hulls[k + 2 * sets.size()])) return -1;
      return 0;
    };
    const int want[2] = {
        reference([&](float g) { return std::make_shared<fcl::Sphered>(s->radius + g); }, spherePose),
        reference([&](float g) { return std::make_shared<fcl::Cylinderd>(c->radius + g, c->height + 2 * g); },
                  cylinderPose(c))};
    Vector3 p, n;
    const bool ours[2] = {s->intersect(hull, &p, &n, nullptr), c->intersect(hull, &p, &n, nullptr)};
    for (int m = 0; m < 2; ++m) {
      if (want[m] == 0) continue;
      ++compared[m];
      hits[m] += want[m] > 0;
      // The check is one-sided: missing a sure contact fails at once, while a contact FCL does not
      // see is counted and must stay under a tenth of the poses.
      if (want[m] > 0) {
        EXPECT_TRUE(ours[m]) << names[m] << " pose " << i;
      }
      extra[m] += want[m] < 0 && ours[m];
    }
  }
  // The arrays belong to the local plane sets, so the hull must let go of them before those are
  // destroyed.
  hull->numPlanes = 0;
  hull->pPlaneNormals = nullptr;
  hull->pPlaneD = nullptr;
  for (int m = 0; m < 2; ++m) {
    SCOPED_TRACE(names[m]);
    EXPECT_GT(compared[m], 2000);
    // Both outcomes must be well represented, or an answer that was the same for each pose could
    // pass.
    EXPECT_GT(hits[m], 200);
    EXPECT_LT(hits[m], compared[m] - 200);
    EXPECT_LT(extra[m], compared[m] / 10) << extra[m] << " contacts FCL does not see";
    std::printf("%s: %d poses compared, %d touching, %d extra contacts\n", names[m], compared[m], hits[m], extra[m]);
  }
}

}  // namespace collision_hull_reference_test
