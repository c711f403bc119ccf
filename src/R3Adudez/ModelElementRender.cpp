// Placing an element tree for an instance and drawing it, with the vertex-shader light constants.
#include "D3DCore8/D3DCore.h"
#include "R3Adudez/ElementMesh.h"
#include "R3Adudez/LightManager.h"
#include "R3Adudez/Model.h"
#include "R3Adudez/ModelElement.h"
#include "R3Adudez/ModelInst.h"
#include "utility/Assert.h"

namespace {

constexpr std::uint32_t LIGHT_POINT = 1;
constexpr std::uint32_t LIGHT_DIRECTIONAL = 3;
constexpr std::int32_t FIRST_LIGHT_REGISTER = 5;
constexpr std::uint32_t MAX_SHADER_LIGHTS = 2;

// The instance's animation node when the element has one, else its own local transform.
const TCascadedNode& sourceTransform(const CModelElement* pElement, const CModelInst* pInst) {
  // animNodeId doubles as the index into the instance's animNodes. An element without a node, an
  // index out of range or an instance without records falls back to the local transform.
  if (pElement->animNodeId == CModelElement::NO_ANIM_NODE) return pElement->local;
  const CModel* pModel = pInst->model;
  ASSERT(pModel);
  if (!pModel) return pElement->local;
  const std::uint32_t index = pElement->animNodeId;
  ASSERT(index < pModel->GetNumAnimNodes());
  if (index >= pModel->GetNumAnimNodes() || !pInst->animNodes) return pElement->local;
  return pInst->animNodes[index];
}

// The record the element's children are placed in.
const TCascadedNode* childParent(const CModelElement* pElement, const CModelInst* pInst, const TCascadedNode* pParent) {
  // In a model that is not hierarchical, children are placed against the same record as their
  // parent, so nesting does not accumulate transforms.
  return (pInst->model && !pInst->model->hierarchical) ? pParent : &pElement->world;
}

}  // namespace

void CModelElement::UpdateAnimNodes(CModelInst* pInst, const TCascadedNode* pParent, bool recurse) {
  ASSERT(pInst);
  ASSERT(pParent);
  if (!pInst || !pParent) return;
  for (CModelElement* pElement = this; pElement; pElement = recurse ? pElement->nextSibling : nullptr) {
    // world has to be written before the descent, because childParent may hand its address to the
    // children as their parent record.
    cascadeNode(sourceTransform(pElement, pInst), *pParent, &pElement->world);
    if (recurse && pElement->firstChild)
      pElement->firstChild->UpdateAnimNodes(pInst, childParent(pElement, pInst, pParent), true);
  }
}

void CModelElement::RenderTree(CModelInst* pInst, const TCascadedNode* pParent, CSceneLight** ppLights,
                               std::uint32_t numLights, bool recurse) {
  ASSERT_TEXT(pInst, "pModelInst");
  ASSERT_TEXT(pParent, "pCascadedNode");
  if (!pInst || !pParent) return;
  for (CModelElement* pElement = this; pElement; pElement = recurse ? pElement->nextSibling : nullptr) {
    // Update and draw are interleaved: an element is drawn as soon as it is placed, before its
    // children are placed.
    cascadeNode(sourceTransform(pElement, pInst), *pParent, &pElement->world);
    pElement->drawSelf(pInst, ppLights, numLights);
    if (recurse && pElement->firstChild)
      pElement->firstChild->RenderTree(pInst, childParent(pElement, pInst, pParent), ppLights, numLights, true);
  }
}

// Draws with whatever world holds from the last UpdateAnimNodes or RenderTree. Elements are shared
// by the instances of a model, so that update must have been made for this same instance.
void CModelElement::RenderTreeNoUpdate(CModelInst* pInst, CSceneLight** ppLights, std::uint32_t numLights,
                                       bool recurse) {
  ASSERT(pInst);
  if (!pInst) return;
  for (CModelElement* pElement = this; pElement; pElement = recurse ? pElement->nextSibling : nullptr) {
    pElement->drawSelf(pInst, ppLights, numLights);
    if (recurse && pElement->firstChild) pElement->firstChild->RenderTreeNoUpdate(pInst, ppLights, numLights, true);
  }
}

void CModelElement::drawSelf(CModelInst* pInst, CSceneLight** ppLights, std::uint32_t numLights) {
  if (!meshObject) return;
  if (numLights > 0 && CLightManager::GetInstance()->IsLightingEnabled() && (flags & VSLIT)) {
    Matrix3x3 inverse = world.rotation;
    // The transpose of a pure rotation is its inverse, which takes world directions into the
    // element's own space.
    inverse.transpose();
    SetShaderLights(numLights, ppLights, world.translation, inverse);
  }
  // The matrix must be set before the mesh is rendered, and it is set for unlit elements too.
  ElementMesh::SetWorldMatrixIfChanged(world);
  ElementMesh::Render(meshObject, pInst->id);
}

void CModelElement::SetShaderLights(std::uint32_t numLights, CSceneLight** ppLights, const Vector3& objectPosition,
                                    const Matrix3x3& inverseRotation) {
  ASSERT(flags & VSLIT);
  std::int32_t reg = FIRST_LIGHT_REGISTER;
  // With a first light present, its ambient goes to register 5 and the two pairs follow in 6 and
  // 7, then 8 and 9.
  if (numLights > 0 && ppLights && ppLights[0]) {
    const CLight& first = ppLights[0]->desc;
    D3DCore.SetVShaderConst(reg++, first.AmbientColour[0], first.AmbientColour[1], first.AmbientColour[2], 0.0f);
  }
  for (std::uint32_t k = 0; k < MAX_SHADER_LIGHTS; ++k, reg += 2) {
    // Slots past numLights and null entries both become a null pLight, which ends in the black
    // filler pair below.
    const CSceneLight* pLight = (ppLights && k < numLights) ? ppLights[k] : nullptr;
    const CLight* pDesc = pLight ? &pLight->desc : nullptr;
    if (pDesc && pDesc->Type == LIGHT_POINT) {
      const Vector3 lightPosition(pDesc->Position[0], pDesc->Position[1], pDesc->Position[2]);
      // The vector runs from the light to the element, the way the light travels, which matches
      // the sense of a directional light's Direction.
      Vector3 d = inverseRotation.transformRowVector(objectPosition - lightPosition);
      float s = d.lengthSquared();
      // Closer than one unit: a fixed direction at the attenuation of one unit.
      if (s < 1.0f) {
        // Direction and squared length are replaced together so that n stays a unit vector; an
        // element exactly at the light would otherwise give fastInvSqrt a zero.
        d = Vector3(1.0f, 0.0f, 0.0f);
        s = 1.0f;
      }
      const float range2 = pDesc->Range * pDesc->Range;
      // Attenuation falls with the squared distance: at range 10 and distance 5 it is 1 - 25/100 =
      // 0.75, and it reaches 0 at distance 10. A zero range gives no light instead of a division
      // by zero.
      float a = range2 > 0.0f ? 1.0f - s / range2 : 0.0f;
      if (a < 0.0f) a = 0.0f;
      const Vector3 n = d * fastInvSqrt(s);
      D3DCore.SetVShaderConst(reg, n.x, n.y, n.z, 0.0f);
      D3DCore.SetVShaderConst(reg + 1, a * pDesc->Colour[0], a * pDesc->Colour[1], a * pDesc->Colour[2], 0.0f);
    } else if (pDesc && pDesc->Type == LIGHT_DIRECTIONAL) {
      Vector3 d = inverseRotation.transformRowVector(
          Vector3(pDesc->Direction[0], pDesc->Direction[1], pDesc->Direction[2]));
      // Normalised here because the direction comes straight from the light description, and no
      // distance attenuation is applied to the colour.
      d.normalise();
      D3DCore.SetVShaderConst(reg, d.x, d.y, d.z, 0.0f);
      D3DCore.SetVShaderConst(reg + 1, pDesc->Colour[0], pDesc->Colour[1], pDesc->Colour[2], 0.0f);
    } else {
      // Both pairs are written on each call, so constants left by an earlier element cannot light
      // this one. The black colour cancels the filler direction.
      D3DCore.SetVShaderConst(reg, 1.0f, 0.0f, 0.0f, 0.0f);
      D3DCore.SetVShaderConst(reg + 1, 0.0f, 0.0f, 0.0f, 0.0f);
    }
  }
}
