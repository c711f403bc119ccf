#pragma once
// CCollisionRay: the collision shape of a line segment, from *position to
// *position + length * *direction. Both vectors belong to the object that uses the
// ray and either may be null while the ray is not in use. The small operations are
// defined here; the tests against other shapes live with the collision shapes.
#include "GameObjects/CollisionObject.h"
#include "utility/Assert.h"

class CCollisionRay : public CCollisionObject {
 public:
  CCollisionRay() = default;
  CCollisionRay(Vector3* start, Vector3* dir, float len) : position(start), direction(dir), length(len) {}

  const char* getTypeName() const override { return "CollisionFiniteRay"; }
  std::uint32_t getType() override { return COLLISION_FINITE_RAY; }

  void validate() override {
    if (position)
      ASSERT(isValidFloat(position->x) && isValidFloat(position->y) && isValidFloat(position->z));
    if (direction)
      ASSERT(isValidFloat(direction->x) && isValidFloat(direction->y) && isValidFloat(direction->z));
  }

  // The roles of the two shapes change, so the other shape receives its own motion first.
  bool collideSwept(CCollisionObject* other, const Vector3* a, const Vector3* b, Vector3* c, Vector3* d, float* e,
                    LList* f) override {
    return other->collideSweptFiniteRay(this, b, a, c, d, e, f);
  }

  bool getCentre(Vector3* out) override {
    *out = *position + *direction * (length * 0.5f);
    return true;
  }
  bool getPosition(Vector3* out) override {
    *out = *position;
    return true;
  }
  bool getBoundingRadius(float* out) override {
    *out = length * 0.5f;
    return true;
  }
  Vector3* getVector(Vector3* out) override {
    *out = Vector3(0.0f, 0.0f, 0.0f);
    return out;
  }
  // Both ends are the direction's projection; where the segment lies is not taken into account.
  float* projectOntoAxis(const Vector3* axis, float* outInterval) override {
    const float along = direction->dot(*axis);
    outInterval[0] = along;
    outInterval[1] = along;
    return outInterval;
  }

  // Tests against the other shapes (collision stand-in).
  bool collide(CCollisionObject* other, Vector3* point, Vector3* normal, LList* list) override;
  bool collideSphere(CCollisionSphere* sphere, Vector3* point, Vector3* normal, LList* list) override;
  bool isInsideRect(float x0, float y0, float x1, float y1) override;
  bool isInsideBox(const Vector3* min, const Vector3* max, float height) override;
  bool overlapsSquare(float x0, float y0, float x1, float y1, float height) override;

  Vector3* position = nullptr;
  Vector3* direction = nullptr;
  float length = 0.0f;
};
