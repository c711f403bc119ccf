#pragma once
// ===========================================================================================
// STAND-IN collision-object interface: the operations the object manager, the interaction
// solver and the landscape call on a collision shape, with the double dispatch of the static
// and swept tests. The collision subsystem replaces it with its full operation table; the
// finite ray's inline operations (CollisionRay.h) stay.
// ===========================================================================================
#include "GameManagement/Resource.h"
#include "utility/vectormath.h"

#include <cstdint>

class LList;
class CCollisionSphere;
class CCollisionRay;

class CCollisionObject : public CResource {
 public:
  static constexpr std::uint32_t COLLISION_SPHERE = 0x81000001;
  static constexpr std::uint32_t COLLISION_FINITE_RAY = 0x81000003;
  static constexpr std::uint32_t COLLISION_HIERARCHY = 0x8100000A;
  static constexpr std::uint32_t COLLISION_POINT = 0x8100000E;

  std::uint32_t getResourceType() const override { return RESOURCETYPE_COLLISIONOBJECT; }

  // Reports non-finite floats of the shape through assertions; changes nothing.
  virtual void validate() = 0;

  // Static test by double dispatch: true with a contact point and normal.
  virtual bool collide(CCollisionObject* other, Vector3* point, Vector3* normal, LList* list) = 0;
  // The other half of the dispatch: this shape's test against a shape of the named kind.
  virtual bool collideSphere(CCollisionSphere*, Vector3*, Vector3*, LList*) { return false; }
  virtual bool collideFiniteRay(CCollisionRay*, Vector3*, Vector3*, LList*) { return false; }

  // Swept test by double dispatch: (other, this motion, other motion, out point, out
  // normal, out time, list). The shape that runs the test receives its own motion first.
  virtual bool collideSwept(CCollisionObject* other, const Vector3* a, const Vector3* b, Vector3* c, Vector3* d,
                            float* e, LList* f) = 0;
  virtual bool collideSweptSphere(CCollisionSphere*, const Vector3*, const Vector3*, Vector3*, Vector3*, float*,
                                  LList*) {
    return false;
  }
  virtual bool collideSweptFiniteRay(CCollisionRay*, const Vector3*, const Vector3*, Vector3*, Vector3*, float*,
                                     LList*) {
    return false;
  }

  // Centre of the shape's bounding sphere; a copy of its position vector; the bounding radius.
  virtual bool getCentre(Vector3* out) = 0;
  virtual bool getPosition(Vector3* out) = 0;
  virtual bool getBoundingRadius(float* out) = 0;

  // The extent lies within the x-y rectangle.
  virtual bool isInsideRect(float x0, float y0, float x1, float y1) = 0;
  // The extent lies within the box of the two corners and the height (or margin).
  virtual bool isInsideBox(const Vector3* min, const Vector3* max, float height) = 0;
  // The extent overlaps the square; the broad phase passes a height of 120.0.
  virtual bool overlapsSquare(float x0, float y0, float x1, float y1, float height) = 0;

  virtual std::uint32_t getType() = 0;
  // The shape's vector query: a stored vector for spheres, zero for rays.
  virtual Vector3* getVector(Vector3* out) = 0;
  // Interval {min, max} of the shape projected on the axis.
  virtual float* projectOntoAxis(const Vector3* axis, float* outInterval) = 0;
};
