#pragma once
// A collision manager of its own for each test, built in a scratch folder (the limits file
// "collision_init_<mission>.txt" lands there), with the world frame count at 1.
#include "GameObjects/CollisionConvexHull.h"
#include "GameObjects/CollisionCylinder.h"
#include "GameObjects/CollisionInfiniteRay.h"
#include "GameObjects/CollisionObjectResourceManager.h"
#include "GameObjects/CollisionRay.h"
#include "GameObjects/CollisionSimpleShapes.h"
#include "GameObjects/CollisionSphere.h"
#include "ai/WorldMgr.h"
#include "utility/vectormath.h"
#include "global/ProjectData.h"
#include "support/ScratchDir.h"
#include "utility/LList.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

inline Vector3 unit(Vector3 v) {
  v.normalise();
  return v;
}

class CollisionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!pElementMem) initListElementPool();
    getProjData()->setCurrentLevelPath((dir.path() + "/").c_str());
    getProjData()->setCurrentMission("m1");
    getWorldMgr()->setFrameCount(1);
    writeLimits();
    manager = new CCollisionObjectResourceManager;
  }
  void TearDown() override {
    delete manager;
    resetProjData();
    resetWorldMgr();
  }
  // Tests that need a limits file before the manager is built write it here.
  virtual void writeLimits() {}

  std::string limitsFile() const { return dir.path() + "/collision_init_m1.txt"; }

  template <typename Shape>
  Shape* make(std::uint32_t type, std::uint32_t* handleOut = nullptr) {
    std::uint32_t handle = 0;
    CResource* resource = nullptr;
    if (!manager->instantiateResource(type, &handle, 1) || !manager->acquireResource(handle, &resource))
      return nullptr;
    if (handleOut) *handleOut = handle;
    return static_cast<Shape*>(resource);
  }
  CCollisionSphere* sphere(Vector3* at, float radius) {
    auto* s = make<CCollisionSphere>(CCollisionObject::COLLISION_SPHERE);
    s->position = at;
    s->orientation = &getProjData()->m3Ident;
    s->radius = radius;
    return s;
  }
  CCollisionRay* finiteRay(Vector3* start, Vector3* direction, float length) {
    auto* r = make<CCollisionRay>(CCollisionObject::COLLISION_FINITE_RAY);
    r->position = start;
    r->direction = direction;
    r->length = length;
    return r;
  }
  CCollisionInfiniteRay* infiniteRay(Vector3* origin, const Vector3& direction) {
    auto* r = make<CCollisionInfiniteRay>(CCollisionObject::COLLISION_INFINITE_RAY);
    r->position = origin;
    r->direction = direction;
    return r;
  }
  // A triangle over the corners, with outward edge normals in its plane.
  CCollisionPoly* poly(const Vector3* corners) {
    auto* p = make<CCollisionPoly>(CCollisionObject::COLLISION_POLY);
    p->vertices = corners;
    const Vector3 n = unit((corners[1] - corners[0]).cross(corners[2] - corners[0]));
    p->planeNormal = n;
    for (int i = 0; i < 3; ++i) {
      const Vector3 edge = corners[(i + 1) % 3] - corners[i];
      p->edgeNormals[i] = unit(edge.cross(n));
    }
    return p;
  }
  // A cylinder based at *base along axis (any unit vector), not turned by its owner.
  CCollisionCylinder* cylinder(Vector3* base, const Vector3& axis, float radius, float height) {
    auto* c = make<CCollisionCylinder>(CCollisionObject::COLLISION_CYLINDER);
    c->position = base;
    c->orientation = &getProjData()->m3Ident;
    c->localOrientation = frameWithAxis(axis);
    c->radius = radius;
    c->height = height;
    return c;
  }
  // A right-handed orthonormal frame whose row 0 is the unit axis.
  static Matrix3x3 frameWithAxis(const Vector3& axis) {
    // Exact lengths, so that axis-aligned cylinders stay exactly on their axes.
    auto exactUnit = [](const Vector3& v) { return v / std::sqrt(v.dot(v)); };
    const Vector3 a = exactUnit(axis);
    const Vector3 helper = std::fabs(a.z) < 0.9f ? Vector3(0, 0, 1) : Vector3(1, 0, 0);
    const Vector3 b = exactUnit(helper.cross(a));
    const Vector3 c = a.cross(b);
    Matrix3x3 m;
    m.setRow(0, a);
    m.setRow(1, b);
    m.setRow(2, c);
    return m;
  }
  // A cube of half size h centred on *at with its own planes, turned by orientation.
  CCollisionConvexHull* cube(Vector3* at, float h, const Matrix3x3* orientation = nullptr) {
    auto* hull = make<CCollisionConvexHull>(CCollisionObject::COLLISION_CONVEXHULL);
    hull->position = at;
    hull->orientation = orientation ? orientation : &getProjData()->m3Ident;
    hull->allocatePlanes(6);
    const Vector3 normals[6] = {Vector3(1, 0, 0),  Vector3(-1, 0, 0), Vector3(0, 1, 0),
                                Vector3(0, -1, 0), Vector3(0, 0, 1),  Vector3(0, 0, -1)};
    for (std::uint32_t i = 0; i < 6; ++i) hull->setPlane(i, normals[i], -h);
    hull->radius = h * std::sqrt(3.0f);
    return hull;
  }
  void nextFrame() { getWorldMgr()->setFrameCount(getWorldMgr()->getFrameCount() + 1); }

  testing_support::ScratchDir dir;
  CCollisionObjectResourceManager* manager = nullptr;
};
