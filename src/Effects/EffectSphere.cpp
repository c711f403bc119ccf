/*
 * Holds one sphere model and one instance of it, and redraws that instance wherever asked by
 * overwriting its transform. Draw does nothing until Load has succeeded, and Release returns the
 * object to its empty state.
 */
#include "Effects/EffectSphere.h"

#include "R3Adudez/Model.h"
#include "R3Adudez/ModelElement.h"
#include "R3Adudez/ModelInst.h"
#include "R3Adudez/ModelManager.h"
#include "R3Adudez/ModelUtil.h"

namespace {
constexpr const char* kSphereModel = "data\\sphere.rsm";
}  // namespace

bool EffectSphere::Load() {
  // Loading again without this would lose the pointers to the earlier model and instance.
  Release();
  model = CModelUtil::LoadModel(kSphereModel, 0, 0.0f, nullptr, 0);
  if (!model) return false;
  // The file's own placement of the sphere would move it off the effect it marks.
  if (CModelElement* root = model->GetRootLodModel(0)) root->local = TCascadedNode();
  instance = CreateModelInst(model);
  if (!instance) {
    DestroyModel(model, true);
    model = nullptr;
    return false;
  }
  return true;
}

void EffectSphere::Draw(const Vector3& centre, float scale) {
  if (!instance) return;
  instance->transform.rotation.setIdentity();
  instance->transform.translation = centre;
  instance->transform.scale = Vector3(scale, scale, scale);
  instance->Render();
  ++draws;
}

void EffectSphere::Release() {
  // The instance was made from the model, so it goes first.
  if (instance) DestroyModelInst(instance);
  instance = nullptr;
  if (model) DestroyModel(model, true);
  model = nullptr;
  draws = 0;
}
