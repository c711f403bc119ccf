// Drawing a tree clump: the merged far mesh tinted by nearby light effects, then, close to
// the viewer, each element's detailed model on its own, swayed by a shear of its rotation.
#include "GameObjects/Clump.h"
#include "GameObjects/ClumpManager.h"
#include "GameObjects/GameClump.h"

#include "Fenwold/lights/LightEffects.h"
#include "MatCore8/HWDynamicMeshObject.h"
#include "MatCore8/MeshMaterials.h"
#include "R3Adudez/Model.h"
#include "R3Adudez/ModelClump.h"
#include "R3Adudez/ModelElement.h"
#include "R3Adudez/ModelInst.h"
#include "R3Adudez/SceneCore.h"
#include "ai/WorldMgr.h"
#include "utility/vectormath.h"
#include "utility/Assert.h"

#include <cmath>

namespace {

// The tint without light effects: mid grey, which the materials treat as unchanged.
constexpr std::int32_t NEUTRAL_GREY = 128;
// Added to the level's sway speed factor, not multiplied with it.
constexpr float MIN_SWAY_SPEED = 0.001f;

struct TRgb {
  std::int32_t red, green, blue;
};

TRgb lightTint(const CClumpType& type, const Vector3& centre) {
  if (!(type.flags & CLUMP_LIGHT_EFFECT_TINT)) return {NEUTRAL_GREY, NEUTRAL_GREY, NEUTRAL_GREY};
  // The live effects' colour at the clump's centre; the clump's size plays no part.
  const std::uint32_t colour = CalcLightEffectColour(centre);
  return {static_cast<std::int32_t>((colour >> 16) & 0xFF), static_cast<std::int32_t>((colour >> 8) & 0xFF),
          static_cast<std::int32_t>(colour & 0xFF)};
}

// rotation x H, where H is the identity with its third row (shearX, shearY, 1): every row
// of the rotation gains its z share along x and y, so the model's top leans while its
// base stays put.
Matrix3x3 shearRotation(const Matrix3x3& rotation, float shearX, float shearY) {
  Matrix3x3 out = rotation;
  for (int row = 0; row < 3; ++row) {
    out(row, 0) += rotation(row, 2) * shearX;
    out(row, 1) += rotation(row, 2) * shearY;
  }
  return out;
}

}  // namespace

bool CGameClump::animate(std::uint32_t stepMs) {
  d_ripplePhase += (getWorldMgr()->d_trees.ripplespeedfactor + MIN_SWAY_SPEED) * static_cast<float>(stepMs);
  return false;
}

void CGameClump::render() {
  if (!d_enabled) return;
  CClumpType* type = getClumpType();
  ASSERT(d_pClump && type);
  if (!d_pClump || !type || !d_pClump->d_pClump) return;
  CModelClump& merged = *d_pClump->d_pClump;
  const Vector3 centre = merged.centre;
  const float radius = merged.radius;

  const TRgb light = lightTint(*type, centre);
  SetMeshMaterialRGB(merged.pMeshObject, light.red, light.green, light.blue);

  CWorldMgr* world = getWorldMgr();
  float fadeNear = 0.0f, fadeFar = 0.0f;
  world->d_pVisMgr->computeDistances(type->fadeNear, type->fadeFar, &fadeNear, &fadeFar);
  merged.visibilityType = CModel::VISIBLE_CUSTOM;
  merged.fadeNear = fadeNear;
  merged.fadeFar = fadeFar;
  bool visible = false;
  merged.Render(0.0f, true, &visible);
  if (!visible) return;

  // Near models: only for types whose file gives them, and only within their far distance.
  if (!merged.ownerFlag) return;
  if (GetLastSphereDepth() - radius >= type->nearModelFar) return;

  const TTreeSettings& trees = world->d_trees;
  const float phase = d_ripplePhase;
  const float sway = std::cos(trees.ripplecosfactor * phase) * std::sin(trees.ripplesinfactor * phase) *
                     trees.rippleamplitude;
  const float swayMid = (type->nearModelNear + type->nearModelFar) * 0.5f;
  const bool sways = (type->flags & CLUMP_NEAR_SWAY) != 0;

  for (std::uint32_t i = 0; i < merged.numElements; ++i) {
    CClumpElement& element = merged.pElementList[i];
    ASSERTMSG(element.currentState < MAX_CLUMP_ELEMENT_STATES, "currentState < MAX_CLUMP_ELEMENT_STATES");
    if (element.currentState >= MAX_CLUMP_ELEMENT_STATES) continue;
    CModel* model = element.pModelList[element.currentState];
    CModelInst* inst = element.pModelInst;
    if (!model || !inst) continue;
    const CModelElement* root = model->GetRootLodModel(0);
    if (!root) continue;

    SetMeshMaterialRGB(root->meshObject, (element.colour[0] * light.red) >> 8, (element.colour[1] * light.green) >> 8,
                       (element.colour[2] * light.blue) >> 8);
    world->d_pVisMgr->setModelDistances(model, type->nearModelNear, type->nearModelFar);

    // The first element sees the clump's depth; later ones the depth the previous draw left.
    const float depth = GetLastSphereDepth();
    if (sways && depth <= swayMid) {
      const float amount =
          depth <= type->nearModelNear ? sway : (swayMid - depth) / (swayMid - type->nearModelNear) * sway;
      const Vector3& at = inst->transform.translation;
      const Matrix3x3 upright = inst->transform.rotation;
      inst->transform.rotation = shearRotation(upright, std::sin(at.x * trees.ripplephasefactor + phase) * amount,
                                               std::cos(at.y * trees.ripplephasefactor + phase) * amount);
      model->Render(inst, -1);
      inst->transform.rotation = upright;
    } else {
      model->Render(inst, -1);
    }
  }
}
