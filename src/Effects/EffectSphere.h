#pragma once
// The debug sphere that the effect manager draws in wireframe around every live effect's
// bounding sphere when ShowCullSpheres is on: the model "data\sphere.rsm" with its root
// level-of-detail element at identity, and one instance of it.
#include "utility/vectormath.h"

#include <cstdint>

class CModel;
class CModelInst;

class EffectSphere {
 public:
  EffectSphere() = default;
  ~EffectSphere() { Release(); }
  EffectSphere(const EffectSphere&) = delete;
  EffectSphere& operator=(const EffectSphere&) = delete;

  // False when the model cannot be loaded (reported by the loader); nothing is drawn then.
  bool Load();
  // The instance placed at centre with a uniform scale, drawn with the current states.
  void Draw(const Vector3& centre, float scale);
  // The instance, then the model.
  void Release();

  bool IsLoaded() const { return instance != nullptr; }
  CModelInst* GetInstance() const { return instance; }
  // Instance draws since the load.
  std::uint32_t DrawCount() const { return draws; }

 private:
  CModel* model = nullptr;
  CModelInst* instance = nullptr;
  std::uint32_t draws = 0;
};
