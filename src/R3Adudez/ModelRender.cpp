// Drawing an instance of a model: the view and visibility tests, the lights that reach it,
// the level of detail, and the element tree of that level.
#include "R3Adudez/LightManager.h"
#include "R3Adudez/Model.h"
#include "R3Adudez/ModelElement.h"
#include "R3Adudez/ModelInst.h"
#include "utility/Assert.h"

namespace {

// Room in Render's own light list. The lookup gets this number as its limit and the returned count
// is clamped to it, so the list is not read past its end.
constexpr std::uint32_t MAX_MODEL_LIGHTS = 2;

bool isLit(std::uint32_t flags) { return (flags & (CModel::LIT | CModel::VSLIT)) != 0; }

}  // namespace

// Builds the world sphere by scaling, then rotating, then translating the model's centre. Size
// comes from scale.x alone: a radius of 2 at scale 3 tests as 6.
bool CModel::instanceVisible(const CModelInst* pModelInst) const {
  const TCascadedNode& t = pModelInst->transform;
  const float worldRadius = radius * t.scale.x;
  const Vector3 scaledCentre = centre * t.scale.x;
  const Vector3 worldCentre = t.rotation.transformRowVector(scaledCentre) + t.translation;
  if (!SphereInFrustum(worldCentre, worldRadius, (flags & UNBOUNDED) != 0)) return false;
  // The fade uses the depth of the sphere just tested, so the frustum test has to come first.
  return ApplyModelDistanceFade(this, GetLastSphereDepth(), static_cast<float>(pModelInst->alpha));
}

// A negative lod picks the level by distance, otherwise lod names the level itself. Returns the
// level drawn, NOT_VISIBLE when culled, or NO_LEVEL when the requested slot is out of range or
// empty.
int CModel::Render(CModelInst* pModelInst, int lod) {
  ASSERT(pModelInst);
  if (!pModelInst) return NOT_VISIBLE;
  if (singleElement) return renderSingleElement(pModelInst);
  pModelInst->lightCount = 0;
  if (!instanceVisible(pModelInst)) return NOT_VISIBLE;

  CLightManager* pLights = CLightManager::GetInstance();
  CSceneLight* lightList[MAX_MODEL_LIGHTS] = {};
  std::uint32_t lightCount = 0;
  if (isLit(flags) && pLights->IsLightingEnabled()) {
    pLights->PreDraw(pModelInst);
    lightCount = MAX_MODEL_LIGHTS;
    const Vector3& p = pModelInst->transform.translation;
    const float position[3] = {p.x, p.y, p.z};
    // lightCount goes in as the room in the list and comes back as the number found. A failed
    // lookup counts as no lights.
    if (!pLights->GetLightsForSphere(position, radius, lightList, &lightCount)) lightCount = 0;
    if (lightCount > MAX_MODEL_LIGHTS) lightCount = MAX_MODEL_LIGHTS;
    if (!(flags & VSLIT)) pLights->EnableLights(lightList, lightCount);
  }

  int level = NO_LEVEL;
  if (lod < 0) {
    const float depth = GetLastSphereDepth();
    // The measure shrinks with distance: a lodScale of 1000 at depth 50 gives 20. Unbounded models
    // and depths of zero or less use the scale undivided, which also avoids dividing by zero.
    const float measure = ((flags & UNBOUNDED) || depth <= 0.0f) ? Scene.lodScale : Scene.lodScale / depth;
    level = ChooseLod(measure);
  } else {
    ASSERT(static_cast<std::uint32_t>(lod) < MAX_LODS);
    if (static_cast<std::uint32_t>(lod) < MAX_LODS) {
      ASSERT(pRootLodModel[lod]);
      if (pRootLodModel[lod]) level = lod;
    }
  }
  if (level >= 0)
    pRootLodModel[level]->RenderTree(pModelInst, &pModelInst->transform, lightList, lightCount, true);

  if (isLit(flags)) pLights->PostDraw(pModelInst);
  return level;
}

// Keeps visibility and lights on the instance instead of in locals. While keepVisibility is set,
// the tests are skipped and the results of an earlier pass are drawn again.
int CModel::renderSingleElement(CModelInst* pModelInst) {
  CLightManager* pLights = CLightManager::GetInstance();
  const bool lit = isLit(flags) && pLights->IsLightingEnabled();
  if (!keepVisibility) {
    pModelInst->visible = instanceVisible(pModelInst);
    if (pModelInst->visible && lit) {
      pLights->PreDraw(pModelInst);
      std::uint32_t count = (flags & VSLIT) ? 2 : CModelInst::MAX_INST_LIGHTS;
      const Vector3& p = pModelInst->transform.translation;
      const float position[3] = {p.x, p.y, p.z};
      if (!pLights->GetLightsForSphere(position, radius, pModelInst->lights, &count)) count = 0;
      if (count > CModelInst::MAX_INST_LIGHTS) count = CModelInst::MAX_INST_LIGHTS;
      pModelInst->lightCount = count;
    }
    // Outside the visibility test, so the nodes are updated for a culled instance too. The draw
    // below does no update of its own.
    if (pRootLodModel[0]) pRootLodModel[0]->UpdateAnimNodes(pModelInst, &pModelInst->transform, true);
  }
  if (!pModelInst->visible) return NOT_VISIBLE;
  if (lit) {
    pLights->PreDraw(pModelInst);
    pLights->EnableLights(pModelInst->lights, pModelInst->lightCount);
  }
  singleElement->RenderTreeNoUpdate(pModelInst, nullptr, 0, false);
  if (isLit(flags)) pLights->PostDraw(pModelInst);
  return 0;
}
