#pragma once
// The three small shapes: none (touches nothing), the shared point (touches nothing but
// files any object into the landscape: every filing query is true) and the polygon (one
// world-space triangle that rays and spheres can hit; its normal is always its plane's).
#include "GameObjects/CollisionObject.h"

class CCollisionNone : public CCollisionInert {
 public:
  static void* operator new(std::size_t size) noexcept;
  static void operator delete(void* block, std::size_t size) noexcept;

  const char* getTypeName() const override { return "CollisionNone"; }
  std::uint32_t getType() override { return COLLISION_NONE; }
  void validate() override {}
  // None places nothing, whatever its position holds.
  Vector3* getPositionPointer() override { return nullptr; }
  float* projectOntoAxis(const Vector3* axis, float* outInterval) override;
};

// Made once per level on the heap by the manager and shared by every holder of 0x81FFFFFF;
// whoever used it last decides where its position points.
class CCollisionPoint : public CCollisionInert {
 public:
  explicit CCollisionPoint(Vector3* pos = nullptr) : CCollisionInert(pos) {}

  const char* getTypeName() const override { return "CollisionPoint"; }
  std::uint32_t getType() override { return COLLISION_POINT; }
  void validate() override;
  // Copy *position; false all the same (a point has no extent to report).
  bool getPosition(Vector3* out) override;
  bool getCentre(Vector3* out) override;
  bool getWorldPosition(Vector3* out) override;
  bool isInsideBox(const Vector3*, const Vector3*) override { return true; }
  bool isInsideRect(float, float, float, float, float) override { return true; }
  bool isInsideRectCorners(const Vector3*, const Vector3*, float) override { return true; }
  bool overlapsRect(float, float, float, float, float) override { return true; }
  float* projectOntoAxis(const Vector3* axis, float* outInterval) override;
};

class CCollisionPoly : public CCollisionInert {
 public:
  static void* operator new(std::size_t size) noexcept;
  static void operator delete(void* block, std::size_t size) noexcept;

  const char* getTypeName() const override { return "CollisionPoly"; }
  std::uint32_t getType() override { return COLLISION_POLY; }
  void validate() override {}

  bool intersectInfiniteRay(CCollisionObject* other, Vector3* point, Vector3* normal, LList* list) override;
  bool intersectFiniteRay(CCollisionObject* other, Vector3* point, Vector3* normal, LList* list) override;
  bool intersectSphere(CCollisionObject* other, Vector3* point, Vector3* normal, LList* list) override;
  bool intersectSimpleHierarchy(CCollisionObject* other, Vector3* point, Vector3* normal, LList* list) override;
  float* projectOntoAxis(const Vector3* axis, float* outInterval) override;

  const Vector3& corner(int i) const { return vertices[indices[i]]; }

  // World-space corners c0, c1, c2 = vertices[indices[0..2]] (the array is not owned);
  // outward edge normals of c0-c1, c1-c2, c2-c0; the unit face normal.
  const Vector3* vertices = nullptr;
  std::uint32_t indices[3] = {0, 1, 2};
  Vector3 edgeNormals[3];
  Vector3 planeNormal;
};
