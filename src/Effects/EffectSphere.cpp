// ===========================================================================================
// STAND-IN body of the cull sphere until models load: it checks that the model file is there
// and counts the draws. The model's own load, reset and instance draw replace it.
// ===========================================================================================
#include "Effects/EffectSphere.h"

#include "winfile/BaseFile.h"

namespace {
constexpr const char* kSphereModel = "data\\sphere.rsm";
}  // namespace

bool EffectSphere::Load() {
  Release();
  loaded = CBaseFile::FileExists(kSphereModel);
  draws = 0;
  return loaded;
}

void EffectSphere::Draw(const Vector3&, float) {
  if (loaded) ++draws;
}

void EffectSphere::Release() { loaded = false; }
