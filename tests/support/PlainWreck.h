#pragma once
// A wreck without a model, for levels whose model manager is a stand-in: it keeps the
// position and orientation it was made with and everything the wreck manager writes and
// saves, has no collision object unless a test gives it one, and does nothing by itself.
#include "GameObjects/Wreck.h"

#include <cstdarg>

namespace testing_support {

class PlainWreck : public CWreck {
 public:
  bool initialise(std::uint32_t ownerHandle, std::va_list* args) override {
    CGameObject::initialise(ownerHandle, args);
    if (!args) return false;
    d_modelTypeId = va_arg(*args, std::uint32_t);
    const Vector3* position = va_arg(*args, const Vector3*);
    const Matrix3x3* orientation = va_arg(*args, const Matrix3x3*);
    d_flags = va_arg(*args, std::uint32_t);
    if (!position || !orientation) return false;
    d_position = *position;
    d_orientation = *orientation;
    d_targetHeight = d_position.z;
    movable = false;
    mass = MASS;
    passThru = PENETRABLE_NO;
    d_enabled = true;
    return true;
  }
  bool GetCurrentPosition(Vector3& out) override {
    out = d_position;
    return true;
  }
  bool getOrientation(const Matrix3x3** out) override {
    *out = &d_orientation;
    return true;
  }
  void update(std::uint32_t) override {}
  void onCollision(CGameObject*, const Vector3&, const Vector3&, LList*) override {}
  void onContact(CGameObject*) override {}
  bool animate(std::uint32_t) override { return false; }
  void render() override {}

  Vector3 d_position{0.0f, 0.0f, 0.0f};
  Matrix3x3 d_orientation;
};

}  // namespace testing_support
