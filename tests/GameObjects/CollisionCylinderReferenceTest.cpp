// Cylinders and hulls on random poses against FCL. FCL is asked twice, with its shapes a
// hundredth smaller and a hundredth larger: a pair that touches even shrunk has to touch,
// one that misses even grown should miss, and the band between is float rounding's.
// The geometric routines test a fixed set of separating directions, so near edges and rims
// they can report a contact FCL does not see: a miss is a fault, a few such extra contacts
// are not (their share is bounded below).
#include "CollisionFixture.h"

#include <fcl/geometry/shape/box.h>
#include <fcl/geometry/shape/cylinder.h>
#include <fcl/geometry/shape/sphere.h>
#include <fcl/narrowphase/collision.h>
#include <fcl/narrowphase/collision_object.h>

#include <cstdio>
#include <random>

namespace collision_cylinder_reference_test {

namespace {
constexpr double BAND = 0.01;

Matrix3x3 randomTurn(std::mt19937& rng) {
  std::uniform_real_distribution<float> angle(-3.14159f, 3.14159f);
  const Eigen::Matrix3d r = (Eigen::AngleAxisd(angle(rng), Eigen::Vector3d::UnitZ()) *
                             Eigen::AngleAxisd(angle(rng), Eigen::Vector3d::UnitY()) *
                             Eigen::AngleAxisd(angle(rng), Eigen::Vector3d::UnitX()))
                                .toRotationMatrix();
  Matrix3x3 m;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m(i, j) = static_cast<float>(r(j, i));
  return m;
}

// A frame whose rows are the shape's axes as FCL's column rotation, with the given column
// order (FCL's cylinder lies along its z).
fcl::Transform3d pose(const Matrix3x3& rows, const Vector3& at, int zRow) {
  Eigen::Matrix3d rotation;
  const int order[3][3] = {{1, 2, 0}, {0, 1, 2}, {0, 1, 2}};
  const int* cols = zRow == 0 ? order[0] : order[1];
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) rotation(r, c) = rows(cols[c], r);
  fcl::Transform3d t = fcl::Transform3d::Identity();
  t.translate(Eigen::Vector3d(at.x, at.y, at.z));
  t.rotate(rotation);
  return t;
}

std::shared_ptr<fcl::CollisionGeometryd> fclCylinder(const CCollisionCylinder* c, double grow) {
  return std::make_shared<fcl::Cylinderd>(c->radius + grow, c->height + 2 * grow);
}
fcl::Transform3d cylinderPose(const CCollisionCylinder* c) {
  return pose(c->worldOrientation, c->worldBase + c->axis() * (c->height * 0.5f), 0);
}

// -1 the pair misses even grown, 1 it touches even shrunk, 0 inside the band.
template <typename MakeA, typename MakeB>
int reference(MakeA makeA, MakeB makeB) {
  auto touches = [&](double grow) {
    fcl::CollisionObjectd a = makeA(grow), b = makeB(grow);
    fcl::CollisionRequestd request;
    fcl::CollisionResultd result;
    fcl::collide(&a, &b, request, result);
    return result.isCollision();
  };
  if (touches(-BAND)) return 1;
  if (!touches(BAND)) return -1;
  return 0;
}
}  // namespace

TEST_F(CollisionTest, CylindersAndHullsAgreeWithFCL) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> place(-4.0f, 4.0f), size(0.3f, 3.0f);
  Matrix3x3 ta, tb;
  Vector3 pa, pb;
  auto* ca = cylinder(&pa, Vector3(1, 0, 0), 1, 1);
  auto* cb = cylinder(&pb, Vector3(1, 0, 0), 1, 1);
  ca->orientation = &ta;
  cb->orientation = &tb;
  auto* s = sphere(&pb, 1);
  auto* box = cube(&pb, 1, &tb);
  int compared[3] = {}, hits[3] = {}, extra[3] = {};
  const char* names[3] = {"cylinder-cylinder", "sphere-cylinder", "cylinder-hull"};
  for (int i = 0; i < 3000; ++i) {
    nextFrame();
    pa = Vector3(place(rng), place(rng), place(rng));
    pb = Vector3(place(rng), place(rng), place(rng));
    ta = randomTurn(rng);
    tb = randomTurn(rng);
    ca->radius = size(rng), ca->height = 2 * size(rng);
    cb->radius = size(rng), cb->height = 2 * size(rng);
    s->radius = size(rng);
    const float half = size(rng);
    for (std::uint32_t k = 0; k < 6; ++k) box->pPlaneD[k] = -half;
    box->radius = half * std::sqrt(3.0f);
    ca->updateWorldTransform();
    cb->updateWorldTransform();
    box->updateWorldTransform();
    s->updateWorldTransform();

    auto objA = [&](double grow) { return fcl::CollisionObjectd(fclCylinder(ca, grow), cylinderPose(ca)); };
    auto objB = [&](double grow) { return fcl::CollisionObjectd(fclCylinder(cb, grow), cylinderPose(cb)); };
    auto objS = [&](double grow) {
      fcl::Transform3d t = fcl::Transform3d::Identity();
      t.translate(Eigen::Vector3d(s->worldCentre.x, s->worldCentre.y, s->worldCentre.z));
      return fcl::CollisionObjectd(std::make_shared<fcl::Sphered>(s->radius + grow), t);
    };
    auto objBox = [&](double grow) {
      const double side = 2 * (half + grow);
      return fcl::CollisionObjectd(std::make_shared<fcl::Boxd>(side, side, side), pose(tb, box->worldCentre, 2));
    };
    Vector3 p, n;
    const int want[3] = {reference(objA, objB), reference(objS, objA), reference(objA, objBox)};
    const bool ours[3] = {ca->intersect(cb, &p, &n, nullptr), s->intersect(ca, &p, &n, nullptr),
                          ca->intersect(box, &p, &n, nullptr)};
    for (int k = 0; k < 3; ++k) {
      if (want[k] == 0) continue;
      ++compared[k];
      hits[k] += want[k] > 0;
      if (want[k] > 0) {
        EXPECT_TRUE(ours[k]) << names[k] << " pose " << i;
      }
      extra[k] += want[k] < 0 && ours[k];
    }
  }
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(names[k]);
    EXPECT_GT(compared[k], 2500);
    EXPECT_GT(hits[k], 200);
    EXPECT_LT(hits[k], compared[k] - 200);
    EXPECT_LT(extra[k], compared[k] / 10) << extra[k] << " contacts FCL does not see";
    std::printf("%s: %d poses compared, %d touching, %d extra contacts\n", names[k], compared[k], hits[k], extra[k]);
  }
}

// A sphere that FCL sees touching a cylinder where its sweep starts overlaps already: the
// sweep reports time 0, the sphere's own centre and the normal against its motion. Every
// contact normal, swept or static, is a unit direction.
TEST_F(CollisionTest, SweptSphereCylinderStartsFromTheOverlapFCLSees) {
  std::mt19937 rng(29);
  std::uniform_real_distribution<float> place(-3.0f, 3.0f), size(0.3f, 2.0f), step(-6.0f, 6.0f);
  Matrix3x3 turn;
  Vector3 base, centre;
  auto* c = cylinder(&base, Vector3(1, 0, 0), 1, 1);
  c->orientation = &turn;
  auto* s = sphere(&centre, 1);
  const Vector3 still(0, 0, 0);
  int overlapping = 0, hits = 0;
  for (int i = 0; i < 3000; ++i) {
    nextFrame();
    base = Vector3(place(rng), place(rng), place(rng));
    centre = Vector3(place(rng), place(rng), place(rng));
    turn = randomTurn(rng);
    c->radius = size(rng), c->height = 2 * size(rng);
    s->radius = size(rng);
    Vector3 motion(step(rng), step(rng), step(rng));
    if (motion.lengthSquared() < 0.01f) continue;
    c->updateWorldTransform();
    s->updateWorldTransform();
    auto objC = [&](double grow) { return fcl::CollisionObjectd(fclCylinder(c, grow), cylinderPose(c)); };
    auto objS = [&](double grow) {
      fcl::Transform3d t = fcl::Transform3d::Identity();
      t.translate(Eigen::Vector3d(centre.x, centre.y, centre.z));
      return fcl::CollisionObjectd(std::make_shared<fcl::Sphered>(s->radius + grow), t);
    };
    const bool startsTouching = reference(objS, objC) > 0;
    Vector3 p, n;
    float t = -1;
    const bool hit = s->intersectTemporal(c, &motion, &still, &p, &n, &t, nullptr);
    if (hit) {
      ++hits;
      EXPECT_NEAR(n.length(), 1.0f, 1e-3f) << "sweep " << i;
    }
    if (startsTouching) {
      ++overlapping;
      ASSERT_TRUE(hit) << "sweep " << i;
      EXPECT_EQ(t, 0.0f) << "sweep " << i;
      EXPECT_NEAR((p - centre).length(), 0.0f, 1e-4f) << "sweep " << i;
      EXPECT_NEAR(n.dot(unit(motion)), -1.0f, 1e-4f) << "sweep " << i;
      ASSERT_TRUE(s->intersect(c, &p, &n, nullptr)) << "pose " << i;
      EXPECT_NEAR(n.length(), 1.0f, 1e-3f) << "pose " << i;
    }
  }
  EXPECT_GT(overlapping, 200);
  std::printf("swept sphere-cylinder: %d sweeps start overlapping, %d hits\n", overlapping, hits);
}

}  // namespace collision_cylinder_reference_test
