#pragma once
// CCollisionSimpleHierarchy: the collision object of a game object whose model carries
// several collision shapes (pickups, wrecks, the AI's units and components). Two levels: a
// root shape bounding the whole object and a flat array of child shapes. Children are tested
// only once the root is touched, and the best child contact is reported. For an animated
// model it owns one world frame per animation node, recomputed once per world step from the
// model instance, so that children attached to moving parts follow them.
//
//   buildCollisionHierarchy(inst, &h, nullptr, nullptr);   // CollisionHierarchyBuilder.h
//   h->setTransform(&inst->transform.translation, &inst->transform.rotation);
//   ... tests ...
//   manager->releaseResource(h->getResourceHandle());      // root and children go with it
//
// A simple hierarchy without a root (as the manager makes it), or whose root is not attached
// yet, answers every test false.
#include "GameObjects/CollisionObject.h"

#include <cstddef>
#include <cstdint>

class CModelElement;
class CModelInst;

class CCollisionSimpleHierarchy : public CCollisionObject {
 public:
  CCollisionSimpleHierarchy() = default;
  ~CCollisionSimpleHierarchy() override;

  static void* operator new(std::size_t size) noexcept;
  static void operator delete(void* block, std::size_t size) noexcept;

  const char* getTypeName() const override { return "CollisionSimpleHierarchy"; }
  std::uint32_t getType() override { return COLLISION_SIMPLEHIERARCHY; }
  void validate() override;

  // Best child contact once the root is touched.
  bool intersectInfiniteRay(CCollisionObject* other, Vector3* point, Vector3* normal, LList* list) override;
  bool intersectFiniteRay(CCollisionObject* other, Vector3* point, Vector3* normal, LList* list) override;
  bool intersectSphere(CCollisionObject* other, Vector3* point, Vector3* normal, LList* list) override;
  bool intersectCylinder(CCollisionObject* other, Vector3* point, Vector3* normal, LList* list) override;
  bool intersectConvexHull(CCollisionObject* other, Vector3* point, Vector3* normal, LList* list) override;
  bool intersectPoly(CCollisionObject*, Vector3*, Vector3*, LList*) override { return false; }
  bool intersectHierarchy(CCollisionObject* other, Vector3* point, Vector3* normal, LList* list) override;
  // Every child against the other simple hierarchy; normal summed, point farthest along it.
  bool intersectSimpleHierarchy(CCollisionObject* other, Vector3* point, Vector3* normal, LList* list) override;
  bool intersectWater(CCollisionObject*, Vector3*, Vector3*, LList*) override { return false; }

  // Unlike the other shapes, the caller's list is handed on.
  bool intersect(CCollisionObject* other, Vector3* point, Vector3* normal, LList* list) override;

  // Earliest child contact once the root is touched.
  QUARNEL_SWEPT_OVERRIDE(intersectTemporalInfiniteRay);
  QUARNEL_SWEPT_OVERRIDE(intersectTemporalFiniteRay);
  QUARNEL_SWEPT_OVERRIDE(intersectTemporalSphere);
  QUARNEL_SWEPT_OVERRIDE(intersectTemporalCylinder);
  QUARNEL_SWEPT_OVERRIDE(intersectTemporalConvexHull);
  QUARNEL_SWEPT_OVERRIDE(intersectTemporalHierarchy);
  QUARNEL_SWEPT_OVERRIDE(intersectTemporalSimpleHierarchy);
  // The root alone against water.
  QUARNEL_SWEPT_OVERRIDE(intersectTemporalWater);
  bool intersectTemporalPoly(CCollisionObject*, const Vector3*, const Vector3*, Vector3*, Vector3*, float*,
                             LList*) override {
    return false;
  }

  // The root's answers; false (or a +infinity interval) without a root.
  bool getPosition(Vector3* out) override;
  bool getCentre(Vector3* out) override;
  bool getBoundingRadius(float* out) override;
  bool getWorldPosition(Vector3* out) override;
  bool isInsideBox(const Vector3* min, const Vector3* max) override;
  bool isInsideRect(float minX, float minY, float maxX, float maxY, float margin) override;
  bool isInsideRectCorners(const Vector3* min, const Vector3* max, float margin) override;
  bool overlapsRect(float minX, float minY, float maxX, float maxY, float margin) override;
  Vector3* getPositionPointer() override;
  Vector3* getOffset(Vector3* out) override;
  float* projectOntoAxis(const Vector3* axis, float* outInterval) override;

  void renderDebug() override;
  bool checkDebugRender() override;
  // Once per world step: the animation-node frames, then the root's and children's caches.
  void updateWorldTransform() override;

  // Attaches the object, and every shape not attached yet, to the owner's position and
  // orientation.
  void setTransform(Vector3* pos, const Matrix3x3* orient);

  // The in-game debug keys switch the two halves of the debug display.
  static bool drawRootShapes;
  static bool drawChildShapes;

  const Matrix3x3* orientation = nullptr;
  CCollisionObject* pRootCollisionObject = nullptr;
  CCollisionObject** pChildCollisionObjects = nullptr;
  CModelInst* pModelInst = nullptr;
  Matrix3x3* pNodeMatrices = nullptr;
  Vector3* pNodePositions = nullptr;
  std::uint32_t lastUpdateStep = 0xFFFFFFFF;
  std::uint32_t numChildCollisionObjects = 0;

 private:
  bool bestChild(int slot, CCollisionObject* other, Vector3* point, Vector3* normal, LList* list);
  bool earliestChild(int slot, CCollisionObject* other, const Vector3* thisMotion, const Vector3* otherMotion,
                     Vector3* point, Vector3* normal, float* time, LList* list);
  void placeFrames(CModelElement* element, const Matrix3x3& r, const Vector3& t, const Vector3& s);
  static void attach(CCollisionObject* shape, Vector3* pos, const Matrix3x3* orient);
};
