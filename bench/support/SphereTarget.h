#pragma once
// A game object that is only a collision sphere of radius 20 at its position: what the
// targeting benchmarks aim at, made by the object manager through a kind's factory.
#include "GameObjects/CollisionSphere.h"
#include "GameObjects/InertGameObject.h"
#include "utility/vectormath.h"

#include <cstdint>

template <std::int32_t Team, bool Targetable>
class SphereTarget : public CInertGameObject {
 public:
  explicit SphereTarget(std::uint32_t typeId) : CInertGameObject(typeId), sphere(&position, 20.0f) {
    sphere.orientation = &orientation;
    d_pCollisionObject = &sphere;
    d_enabled = true;
    d_team = Team;
  }
  ~SphereTarget() override { d_pCollisionObject = nullptr; }
  const char* getTypeName() const override { return "Sphere"; }
  bool GetCurrentPosition(Vector3& out) override {
    out = position;
    return true;
  }
  bool canBeTargeted() override { return Targetable; }
  Vector3 position;
  Matrix3x3 orientation;
  CCollisionSphere sphere;
  static CResource* factory(std::uint32_t typeId) { return new SphereTarget(typeId); }
};
