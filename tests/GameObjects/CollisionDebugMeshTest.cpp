// The collision debug mesh: faces rebuilt from planes by clipping, and the 16-bit limit.
#include "D3DCore8/D3DCore.h"
#include "D3DCore8/DisplayList.h"
#include "GameObjects/CollisionDebugMesh.h"
#include "support/AssertCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace collision_debug_mesh_test {

using testing_support::AssertCapture;

namespace {
struct PlaneSet {
  std::vector<Vector3> normals;
  std::vector<float> distances;
  TCollisionPlaneSet view() const {
    return TCollisionPlaneSet{static_cast<std::uint32_t>(normals.size()), normals.data(), distances.data()};
  }
};

PlaneSet unitCube() {
  return PlaneSet{{Vector3(1, 0, 0), Vector3(-1, 0, 0), Vector3(0, 1, 0), Vector3(0, -1, 0), Vector3(0, 0, 1),
                   Vector3(0, 0, -1)},
                  {-0.5f, -0.5f, -0.5f, -0.5f, -0.5f, -0.5f}};
}

// Every triangle of any size faces into the solid: (b - a) x (c - a) against the outward
// normal of the plane it lies on. (Fan triangles over vertices that clipping left on one
// line have no area and no direction.)
void expectInwardWinding(const PlaneSet& planes, const std::vector<Vector3>& v, const std::vector<std::uint32_t>& idx) {
  for (std::size_t t = 0; t + 2 < idx.size(); t += 3) {
    const Vector3 &a = v[idx[t]], &b = v[idx[t + 1]], &c = v[idx[t + 2]];
    const Vector3 centre = (a + b + c) / 3.0f;
    const Vector3 winding = (b - a).cross(c - a);
    if (winding.lengthSquared() <= 1e-6f) continue;
    std::size_t nearest = 0;
    float nearestDistance = 1e30f;
    for (std::size_t i = 0; i < planes.normals.size(); ++i) {
      const float distance = std::fabs(planes.normals[i].dot(centre) + planes.distances[i]);
      if (distance < nearestDistance) nearestDistance = distance, nearest = i;
    }
    EXPECT_LT(nearestDistance, 1e-2f * (1 + centre.length())) << "triangle " << t / 3;
    EXPECT_LT(winding.dot(planes.normals[nearest]), 0.0f) << "triangle " << t / 3;
  }
}
}  // namespace

TEST(CollisionDebugMesh, ClippingSplitsAConvexPolygonKeepingItsOrder) {
  const std::vector<Vector3> square = {Vector3(-1, -1, 0), Vector3(1, -1, 0), Vector3(1, 1, 0), Vector3(-1, 1, 0)};
  struct Case {
    const char* name;
    Vector3 n;
    float d;
    std::size_t front, back;
  } cases[] = {
      {"through the middle", Vector3(1, 0, 0), 0, 4, 4},
      {"through two corners", Vector3(std::sqrt(0.5f), std::sqrt(0.5f), 0), 0, 3, 3},
      {"wholly behind", Vector3(1, 0, 0), -5, 0, 4},
      {"wholly in front", Vector3(1, 0, 0), 5, 4, 0},
      {"along an edge", Vector3(1, 0, 0), -1, 2, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Vector3> front, back;
    clipPolygonByPlane(square, c.n, c.d, &front, &back);
    EXPECT_EQ(front.size(), c.front);
    EXPECT_EQ(back.size(), c.back);
    for (const Vector3& v : back) EXPECT_LE(c.n.dot(v) + c.d, 1e-5f);
    for (const Vector3& v : front) EXPECT_GE(c.n.dot(v) + c.d, -1e-5f);
  }
  // The back half of a cut keeps the square's counter-clockwise order.
  std::vector<Vector3> front, back;
  clipPolygonByPlane(square, Vector3(1, 0, 0), 0, &front, &back);
  ASSERT_EQ(back.size(), 4u);
  float area = 0;
  for (std::size_t k = 1; k + 1 < back.size(); ++k) area += (back[k] - back[0]).cross(back[k + 1] - back[0]).z;
  EXPECT_NEAR(area, 4.0f, 1e-5f);  // twice the area of the 2 x 1 half
}

TEST(CollisionDebugMesh, FacesOfPlaneSets) {
  std::vector<Vector3> v;
  std::vector<std::uint32_t> idx;

  const PlaneSet cube = unitCube();
  collectDebugMeshFaces(cube.view(), &v, &idx);
  EXPECT_EQ(v.size(), 24u);
  EXPECT_EQ(idx.size(), 36u);
  for (const Vector3& p : v) {
    EXPECT_NEAR(std::fabs(p.x), 0.5f, 1e-4f);
    EXPECT_NEAR(std::fabs(p.y), 0.5f, 1e-4f);
    EXPECT_NEAR(std::fabs(p.z), 0.5f, 1e-4f);
  }
  expectInwardWinding(cube, v, idx);
  const std::uint32_t colours[7] = {0xFFFF0000, 0xFFFFFF00, 0xFF00FF00, 0xFF00FFFF,
                                    0xFF0000FF, 0xFFFF00FF, 0xFFFF0000};
  for (std::uint32_t i = 0; i < 7; ++i) EXPECT_EQ(debugMeshColour(i), colours[i]);
  EXPECT_EQ(debugMeshColour(23), 0xFFFF00FFu);

  // A plane clear of the solid adds no face.
  PlaneSet redundant = cube;
  redundant.normals.push_back(Vector3(std::sqrt(0.5f), std::sqrt(0.5f), 0));
  redundant.distances.push_back(-5.0f);
  collectDebugMeshFaces(redundant.view(), &v, &idx);
  EXPECT_EQ(v.size(), 24u);
  EXPECT_EQ(idx.size(), 36u);

  // A slab is unbounded: two whole 200000-unit squares.
  const PlaneSet slab{{Vector3(0, 0, 1), Vector3(0, 0, -1)}, {-1, -1}};
  collectDebugMeshFaces(slab.view(), &v, &idx);
  ASSERT_EQ(v.size(), 8u);
  EXPECT_EQ(idx.size(), 12u);
  for (const Vector3& p : v) {
    EXPECT_FLOAT_EQ(std::fabs(p.x), DEBUG_FACE_HALF_SIZE);
    EXPECT_FLOAT_EQ(std::fabs(p.y), DEBUG_FACE_HALF_SIZE);
    EXPECT_FLOAT_EQ(std::fabs(p.z), 1.0f);
  }
  expectInwardWinding(slab, v, idx);

  // A face squeezed to a sliver (two planes a hair apart cut across it) is dropped.
  PlaneSet sliver = unitCube();
  sliver.normals.push_back(Vector3(0, 0, -1));
  sliver.distances.push_back(0.4999999f);  // z >= 0.4999999: only a sliver under the top is left
  collectDebugMeshFaces(sliver.view(), &v, &idx);
  for (std::size_t t = 0; t < idx.size(); t += 3)
    EXPECT_GT((v[idx[t + 1]] - v[idx[t]]).cross(v[idx[t + 2]] - v[idx[t]]).lengthSquared(), 1e-6f);
}

// Random convex solids: every kept triangle faces inward and every vertex lies on the solid
// (the faces are cut from 200000-unit squares, so float leaves a few thousandths).
TEST(CollisionDebugMesh, RandomSolidsGiveClosedInwardMeshes) {
  std::uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24) * 2.0f - 1.0f;
  };
  for (int solid = 0; solid < 50; ++solid) {
    SCOPED_TRACE(solid);
    PlaneSet planes = unitCube();  // bounded whatever else is added
    for (int i = 0; i < 8; ++i) {
      Vector3 n(next(), next(), next());
      if (n.length() < 0.1f) continue;
      n = n / n.length();
      planes.normals.push_back(n);
      planes.distances.push_back(-0.3f - 0.3f * std::fabs(next()));
    }
    std::vector<Vector3> v;
    std::vector<std::uint32_t> idx;
    collectDebugMeshFaces(planes.view(), &v, &idx);
    ASSERT_FALSE(idx.empty());
    expectInwardWinding(planes, v, idx);
    for (const Vector3& p : v) {
      float outside = -1e30f;
      for (std::size_t i = 0; i < planes.normals.size(); ++i)
        outside = std::max(outside, planes.normals[i].dot(p) + planes.distances[i]);
      EXPECT_NEAR(outside, 0.0f, 0.02f);
    }
  }
}

// Wrapped 16-bit indices would draw garbage: a mesh past 65535 vertices is refused, and the
// display list the caller got stays empty.
TEST(CollisionDebugMesh, MoreVerticesThanSixteenBitIndicesReachAreRefused) {
  std::vector<Vector3> v(MAX_DEBUG_MESH_VERTICES + 1, Vector3(0, 0, 0));
  std::vector<std::uint32_t> idx = {0, 1, MAX_DEBUG_MESH_VERTICES};
  DisplayList* list = nullptr;
  AssertCapture asserts;
  EXPECT_FALSE(fillCollisionDebugDisplayList(v, idx, &list));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->Entries, 0u);
  EXPECT_EQ(asserts.count(), 1u);
  D3DCore.DeleteDisplayList(list);
}

}  // namespace collision_debug_mesh_test
