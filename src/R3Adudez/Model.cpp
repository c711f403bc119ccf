/*
 * Holds the root element of each level of detail and carries out whole-model work on those trees:
 * lookup, cloning, material changes, the bounding sphere and the choice of level. pRootLodModel
 * and lodSwitch share the level number as index, and a null root marks a level the model lacks. A
 * clone gets its own element trees but shares the extension chunks by reference count.
 */
#include "R3Adudez/Model.h"

#include "R3Adudez/ModelElement.h"
#include "R3Adudez/ModelExtensionChunks.h"
#include "R3Adudez/ModelManager.h"
#include "utility/Assert.h"

void CModel::SetLodModel(std::uint32_t lodNumber, CModelElement* pRoot, float switchValue) {
  ASSERT(lodNumber < MAX_LODS);
  if (lodNumber >= MAX_LODS) return;
  pRootLodModel[lodNumber] = pRoot;
  lodSwitch[lodNumber] = switchValue;
}

CModelElement* CModel::GetRootLodModel(std::uint32_t lodNumber) const {
  ASSERT(lodNumber < MAX_LODS);
  return lodNumber < MAX_LODS ? pRootLodModel[lodNumber] : nullptr;
}

CModelElement* CModel::FindElementById(std::uint32_t animNodeId, std::uint32_t lod) const {
  ASSERT(lod < MAX_LODS);
  if (lod >= MAX_LODS) return nullptr;
  ASSERT(pRootLodModel[lod]);
  return pRootLodModel[lod] ? pRootLodModel[lod]->FindByAnimNode(animNodeId) : nullptr;
}

CModelElement* CModel::FindParentElement(CModelElement* pElement, std::uint32_t lod) const {
  ASSERT(pElement);
  // A level past the table is treated as a missing root, so the array is not indexed out of range.
  CModelElement* pRoot = lod < MAX_LODS ? pRootLodModel[lod] : nullptr;
  ASSERT(pRoot);
  if (!pElement || !pRoot) return nullptr;
  return pRoot->FindParent(pElement);
}

CModel* CModel::Clone() const {
  CModel* pClone = CreateModel();
  if (!pClone) return nullptr;
  pClone->classId = classId;
  pClone->radius = radius;
  pClone->centre = centre;
  pClone->hierarchical = hierarchical;
  pClone->numAnimNodes = numAnimNodes;
  pClone->flags = flags;
  pClone->visibilityType = visibilityType;
  pClone->fadeNear = fadeNear;
  pClone->fadeFar = fadeFar;
  pClone->numLods = numLods;
  pClone->meshElementCount = meshElementCount;
  pClone->SetExtensionChunks(pExtensionChunks);
  for (std::uint32_t lod = 0; lod < MAX_LODS; ++lod) {
    // The switch value of a missing level is not copied either; ChooseLod() tests the root first
    // and so does not read it.
    if (!pRootLodModel[lod]) continue;
    pClone->pRootLodModel[lod] = pRootLodModel[lod]->Clone(nullptr, true);
    ASSERT(pClone->pRootLodModel[lod] != nullptr);
    pClone->lodSwitch[lod] = lodSwitch[lod];
  }
  return pClone;
}

void CModel::SelectMaterial(std::int32_t number) {
  // Every level is changed, not just one, so the selection holds when a different level is chosen
  // later.
  for (CModelElement* pRoot : pRootLodModel)
    if (pRoot) pRoot->SelectMaterial(number, true);
}

void CModel::SetMaterialValue(float value) {
  for (CModelElement* pRoot : pRootLodModel)
    if (pRoot) pRoot->SetMaterialValue(value, true);
}

namespace {

// The largest reach of the element, its subtree and its following siblings from the
// parent's accumulated distance; rotation and scale are not applied on this path.
float treeReach(const CModelElement* pElement, float parentDistance) {
  float best = 0.0f;
  // Siblings are walked by this loop and children by recursion. Adding up lengths lets rotation be
  // left out, since turning an offset does not change its length.
  for (; pElement; pElement = pElement->nextSibling) {
    float distance = parentDistance;
    const float offset2 = pElement->local.translation.lengthSquared();
    // Offsets no longer than 0.001, whose square is 1e-6, count as zero.
    if (offset2 > 1e-6f) distance += pElement->local.translation.length();
    // With a parent distance of 2, an offset of length 3, radius 4 and a bounds centre 1 away, the
    // reach is 10. The children start from 5, without this element's bounds.
    float reach = distance + pElement->boundsRadius;
    const float centre2 = pElement->boundsCentre.lengthSquared();
    if (centre2 > 1e-6f) reach += pElement->boundsCentre.length();
    if (reach > best) best = reach;
    if (pElement->firstChild) {
      const float childReach = treeReach(pElement->firstChild, distance);
      if (childReach > best) best = childReach;
    }
  }
  return best;
}

}  // namespace

void CModel::CalcBoundingSphere() {
  const CModelElement* pRoot = nullptr;
  for (const CModelElement* pLevel : pRootLodModel)
    if (pLevel) {
      pRoot = pLevel;
      break;
    }
  // The lowest-numbered level present supplies the sphere; with no level at all, centre and radius
  // keep their old values.
  if (!pRoot) return;
  Vector3 newCentre;
  float newRadius;
  const TCascadedNode& t = pRoot->local;
  if (!pRoot->firstChild && !pRoot->nextSibling) {
    const Vector3 scaled(pRoot->boundsCentre.x * t.scale.x, pRoot->boundsCentre.y * t.scale.y,
                         pRoot->boundsCentre.z * t.scale.z);
    newCentre = t.rotation.transformRowVector(scaled) + t.translation;
    // The largest axis is taken so that the sphere still covers the stretched mesh: radius 2 under
    // scale (1, 3, 2) becomes 6.
    float largest = t.scale.x;
    if (t.scale.y > largest) largest = t.scale.y;
    if (t.scale.z > largest) largest = t.scale.z;
    newRadius = pRoot->boundsRadius * largest;
  } else {
    // With several elements the sphere sits at the root's position, and its radius is the largest
    // reach found from there.
    newCentre = t.translation;
    // The root's own offset counts as zero: reach of the root alone, then of its children from 0.
    float reach = pRoot->boundsRadius;
    if (pRoot->boundsCentre.lengthSquared() > 1e-6f) reach += pRoot->boundsCentre.length();
    if (pRoot->firstChild) {
      const float childReach = treeReach(pRoot->firstChild, 0.0f);
      if (childReach > reach) reach = childReach;
    }
    // The root's siblings start from its parent's distance, which is 0 too.
    if (pRoot->nextSibling) {
      const float siblingReach = treeReach(pRoot->nextSibling, 0.0f);
      if (siblingReach > reach) reach = siblingReach;
    }
    newRadius = reach;
  }
  ASSERT(newRadius >= 0.0f);
  centre = newCentre;
  radius = newRadius;
}

void CModel::SetExtensionChunks(CModelExtensionChunks* pChunks) {
  // The new reference is taken before the old one is dropped, so setting the same chunks again
  // cannot release their last reference in between.
  if (pChunks) pChunks->AddRef();
  ReleaseExtensionChunks();
  pExtensionChunks = pChunks;
}

void CModel::ReleaseExtensionChunks() {
  if (pExtensionChunks) pExtensionChunks->Release();
  pExtensionChunks = nullptr;
}

int CModel::ChooseLod(float measure) const {
  // The first level whose switch value is reached wins, so the values should fall as the level
  // number rises: with 50, 20 and 0, a measure of 30 fails level 0 and gives level 1.
  for (std::uint32_t k = 0; k < MAX_LODS; ++k)
    if (pRootLodModel[k] && measure >= lodSwitch[k]) return static_cast<int>(k);
  return NO_LEVEL;
}

bool ApplyModelDistanceFade(const CModel* pModel, float depth, float maxAlpha) {
  ASSERT(pModel);
  if (!pModel) return false;
  return ApplyDistanceFade(pModel->visibilityType, pModel->fadeNear, pModel->fadeFar,
                           (pModel->flags & CModel::TRANSPARENCY) != 0, depth, maxAlpha);
}
