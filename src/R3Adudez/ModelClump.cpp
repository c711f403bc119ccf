// Merging model instances into one dynamic mesh, state switches, re-posing, tints and drawing.
#include "R3Adudez/ModelClump.h"

#include "D3DCore8/D3DCore.h"
#include "MatCore8/HWDynamicMeshObject.h"
#include "MatCore8/HWDynamicSubMesh.h"
#include "R3Adudez/Model.h"
#include "R3Adudez/ModelElement.h"
#include "R3Adudez/ModelInst.h"
#include "R3Adudez/SceneCore.h"
#include "utility/Assert.h"

#include <cmath>
#include <cstring>
#include <new>

namespace {

// Null for a missing element, for an element without a mesh and for a mesh of another kind, so
// callers need one test only.
HWDynamicMeshObject* dynamicMeshOf(const CModelElement* pElement) {
  return pElement ? dynamic_cast<HWDynamicMeshObject*>(pElement->meshObject) : nullptr;
}

// A size other than 4 is read as 16 bits. memcpy avoids any demand on the alignment of the locked
// memory.
std::uint32_t readIndex(const void* indices, std::uint32_t indexSize, std::uint32_t i) {
  if (indexSize == 4) {
    std::uint32_t v;
    std::memcpy(&v, static_cast<const std::uint8_t*>(indices) + 4 * std::size_t{i}, 4);
    return v;
  }
  std::uint16_t v;
  std::memcpy(&v, static_cast<const std::uint8_t*>(indices) + 2 * std::size_t{i}, 2);
  return v;
}

void writeIndex(void* indices, std::uint32_t indexSize, std::uint32_t i, std::uint32_t value) {
  if (indexSize == 4) {
    std::memcpy(static_cast<std::uint8_t*>(indices) + 4 * std::size_t{i}, &value, 4);
    return;
  }
  // The 16-bit form keeps only the low half of the value. Create caps the merged mesh at 0xffff
  // vertices, which keeps rebased indices within that range.
  const auto v = static_cast<std::uint16_t>(value);
  std::memcpy(static_cast<std::uint8_t*>(indices) + 2 * std::size_t{i}, &v, 2);
}

}  // namespace

// ---------------------------------------------------------------------------
// Elements.

CClumpElement::~CClumpElement() {
  // Frees only the bookkeeping entries; the sub-meshes, models and instance they refer to are not
  // deleted here.
  while (pData) {
    CClumpElementData* next = pData->next;
    delete pData;
    pData = next;
  }
}

// Poses the tree of the state 0 model whatever the current state is, because the pElement of every
// entry was taken from that tree. The model can be shared by several instances, so its world
// matrices may hold another instance's pose and have to be recomputed before vertices are copied.
bool CClumpElement::updateTree() {
  CModel* pModel = pModelList[0];
  CModelElement* pRootElem = pModel ? pModel->GetRootLodModel(lod) : nullptr;
  ASSERT(pRootElem);
  ASSERT(pModelInst);
  if (!pRootElem || !pModelInst) return false;
  pRootElem->UpdateAnimNodes(pModelInst, &pModelInst->transform, true);
  return true;
}

void CClumpElement::copyCurrentVertices(std::uint32_t state, std::uint32_t componentMask) {
  for (CClumpElementData* d = pData; d; d = d->next) {
    HWDynamicSubMesh* pSource = d->GetOriginalDSM(state);
    // An entry without a source for this state keeps the vertices it already has in the merged
    // mesh.
    if (!pSource || !d->pMesh || !d->pElement) continue;
    d->pMesh->CopyFrom(d->pElement->world, pSource, 0, d->vertexOffset, d->numVertices, componentMask);
  }
}

bool CClumpElement::SetState(std::uint32_t state, std::uint32_t componentMask) {
  ASSERT(state < CClumpElementData::MAX_STATES);
  if (state >= CClumpElementData::MAX_STATES) return false;
  currentState = static_cast<std::uint8_t>(state);
  // An element of a clump without a merged mesh has no entries, so recording the state number is
  // all there is to do.
  if (!pData) return true;
  // Testing the first entry is enough: AddMultiStateElement gives further states only to elements
  // with a single entry, and state 0 has a source in every entry.
  if (pData->GetOriginalDSM(state) == nullptr) {
    ASSERT(pData->GetOriginalDSM(state) != NULL);
    return false;
  }
  if (!updateTree()) return false;
  for (CClumpElementData* d = pData; d; d = d->next) {
    HWDynamicSubMesh* pSource = d->GetOriginalDSM(state);
    if (!pSource || !d->pMesh) continue;
    // Source and copy have the same counts (checked when the state was added); the copy's
    // room is what stops an out-of-range write here.
    void* pClumpIndices = d->pMesh->LockIndices(DSM_LOCK_WRITE);
    ASSERT(pClumpIndices);
    void* pSourceIndices = pSource->LockIndices(DSM_LOCK_READ);
    ASSERT(pSourceIndices);
    if (pClumpIndices && pSourceIndices) {
      const std::uint32_t count = d->numIndices;
      // The sum is taken in 64 bits so that it cannot wrap before the comparison. Both ends are
      // checked: room in the merged mesh and enough indices in the source.
      const bool fits = std::uint64_t{d->indexOffset} + count <= d->pMesh->maxIndices && count <= pSource->GetNumIndices();
      ASSERT(fits);
      for (std::uint32_t i = 0; fits && i < count; ++i) {
        const std::uint32_t index = readIndex(pSourceIndices, pSource->indexSize, i);
        ASSERT_TEXT(index < d->GetNumVertices(), "*pSourceIndices < pElemData->GetNumVertices()");
        // Source indices count from the sub-mesh's own first vertex, so they are shifted to where
        // its copy begins. With vertexOffset 100, source index 5 becomes 105.
        writeIndex(pClumpIndices, d->pMesh->indexSize, d->indexOffset + i, index + d->vertexOffset);
      }
    }
    // Each side is unlocked only if its own lock succeeded, as one may fail without the other.
    if (pClumpIndices) d->pMesh->UnlockIndices();
    if (pSourceIndices) pSource->UnlockIndices();
    if (d->pElement) d->pMesh->CopyFrom(d->pElement->world, pSource, 0, d->vertexOffset, d->numVertices, componentMask);
  }
  return true;
}

// Leaves the indices alone, since a new pose moves vertices but does not change how they are
// connected. An element without entries is skipped.
void CClumpElement::UpdateGeometry(std::uint32_t componentMask) {
  if (!pData || !updateTree()) return;
  copyCurrentVertices(currentState, componentMask);
}

// Works on the colours now in the merged copy, so repeated calls multiply up: 0.5 twice leaves
// about a quarter. The source meshes keep their colours.
void CClumpElement::ScaleVertexColours(float r, float g, float b) {
  CModelElement* pRootElem = pModelList[0] ? pModelList[0]->GetRootLodModel(lod) : nullptr;
  ASSERT(pRootElem);
  for (CClumpElementData* d = pData; d; d = d->next)
    if (d->pMesh) d->pMesh->ScaleDiffuse(r, g, b, d->vertexOffset, d->numVertices);
}

// ---------------------------------------------------------------------------
// The clump.

CModelClump::~CModelClump() { Release(); }

bool CModelClump::Create(std::uint32_t maxElems, std::uint32_t maxVertices, std::uint32_t maxIndices, bool multi) {
  ASSERT(maxElems > 0);
  ASSERT(maxVertices <= 0xffff);
  ASSERT(maxIndices <= 0xffff);
  // All arguments are checked before Release, so a refused call leaves an existing clump as it
  // was. The 0xffff limit matches the 16-bit offsets and counts kept in CClumpElementData.
  if (maxElems == 0 || maxVertices > 0xffff || maxIndices > 0xffff) return false;
  if (maxVertices == 0) {
    ASSERT(maxIndices == 0);
    if (maxIndices != 0) return false;
  } else {
    ASSERT(maxIndices != 0);
    if (maxIndices == 0) return false;
  }
  Release();
  if (maxVertices != 0) {
    pMeshObject = new (std::nothrow) HWDynamicMeshObject(maxVertices, maxIndices);
    ASSERT(pMeshObject);
    if (!pMeshObject) return false;
  }
  multiState = multi;
  visibilityType = 1;
  fadeNear = fadeFar = -1.0f;
  // Starts true and is cleared by the first added model that lacks the TRANSPARENCY flag; nothing
  // sets it back until the next Create.
  allowAlpha = true;
  maxElements = maxElems;
  numElements = 0;
  pElementList = new (std::nothrow) CClumpElement[maxElems];
  ASSERT(pElementList);
  if (!pElementList) {
    Release();
    return false;
  }
  return true;
}

// Can be called repeatedly or before Create. With maxElements at 0, AddElement refuses everything
// until Create succeeds again. The model instances are left alone, as the clump only points to
// them.
void CModelClump::Release() {
  if (pMeshObject) pMeshObject->Release();
  pMeshObject = nullptr;
  delete[] pElementList;
  pElementList = nullptr;
  numElements = maxElements = 0;
}

// Walks the siblings in the loop and the children by recursion, appending each sub-mesh to the
// merged mesh and recording where it went. A false result can leave entries on pClumpElem for the
// caller to clear.
bool CModelClump::mergeTree(CClumpElement* pClumpElem, CModelElement* pElement, const TCascadedNode* pParent) {
  ASSERT(pElement);
  ASSERT(pParent);
  for (; pElement; pElement = pElement->nextSibling) {
    HWDynamicMeshObject* pDMO = dynamicMeshOf(pElement);
    ASSERT(pElement->flags & CModelElement::DYNAMIC);
    ASSERT(pDMO);
    if (!(pElement->flags & CModelElement::DYNAMIC) || !pDMO) return false;
    HWDynamicSubMesh* pDSM = pDMO->GetFirstSubMesh();
    ASSERT(pDSM);
    if (!pDSM) return false;
    // The world matrix must be current before the sub-meshes below are transformed by it and
    // before the recursion passes it to the children as their parent.
    pElement->UpdateAnimNodes(pClumpElem->pModelInst, pParent, false);
    for (HWDynamicSubMesh* pSourceDSM = pDSM; pSourceDSM; pSourceDSM = pSourceDSM->GetNext()) {
      std::uint32_t idxOff = 0, vtxOff = 0;
      HWDynamicSubMesh* pMesh = pMeshObject->AddSubMesh(pSourceDSM, &idxOff, &vtxOff);
      ASSERT(pMesh);
      if (!pMesh) return false;
      ASSERT(idxOff <= 0xffff);
      ASSERT(vtxOff <= 0xffff);
      ASSERT(pSourceDSM->GetNumIndices() <= 0xffff);
      ASSERT(pSourceDSM->GetNumVertices() <= 0xffff);
      // Checked before the casts below, which would otherwise silently drop the high bits and
      // point the entry at another element's data.
      if (idxOff > 0xffff || vtxOff > 0xffff || pSourceDSM->GetNumIndices() > 0xffff ||
          pSourceDSM->GetNumVertices() > 0xffff)
        return false;
      auto* pElemData = new (std::nothrow) CClumpElementData;
      ASSERT(pElemData);
      if (!pElemData) return false;
      pElemData->pElement = pElement;
      pElemData->pMesh = pMesh;
      pElemData->indexOffset = static_cast<std::uint16_t>(idxOff);
      pElemData->vertexOffset = static_cast<std::uint16_t>(vtxOff);
      pElemData->numIndices = static_cast<std::uint16_t>(pSourceDSM->GetNumIndices());
      pElemData->numVertices = static_cast<std::uint16_t>(pSourceDSM->GetNumVertices());
      pElemData->stateSources[0] = pSourceDSM;
      // New entries go to the front, so the list runs in the reverse of merge order.
      pElemData->next = pClumpElem->pData;
      pClumpElem->pData = pElemData;
      ASSERT(pElemData->numVertices > 0);
      // The added copy is still in the element's own space; this moves just its vertices, from
      // vtxOff on, into world space.
      if (pElemData->numVertices > 0) pMesh->Transform(pElement->world, vtxOff, pElemData->numVertices);
    }
    if (pElement->firstChild && !mergeTree(pClumpElem, pElement->firstChild, &pElement->world)) return false;
  }
  return true;
}

bool CModelClump::AddElement(CModelInst* pModelInst, std::uint32_t lod, std::uint32_t* outIndex) {
  ASSERT(pModelInst);
  ASSERT(numElements < maxElements);
  ASSERT(lod < CModel::MAX_LODS);
  if (!pModelInst || !pElementList || numElements >= maxElements || lod >= CModel::MAX_LODS) return false;
  CModel* pModel = pModelInst->GetModel();
  ASSERT(pModel);
  if (!pModel) return false;
  // The slot is filled in place but counted only at the end, so after a failure the next call uses
  // the same slot. The instance pointer is kept and read again by Commit, Render and re-posing, so
  // the instance has to outlive its use here.
  CClumpElement& e = pElementList[numElements];
  e.pModelInst = pModelInst;
  e.lod = static_cast<std::uint8_t>(lod);
  e.currentState = 0;
  e.pModelList[0] = pModel;
  if (pMeshObject) {
    CModelElement* pModelElement = pModel->GetRootLodModel(lod);
    ASSERT(pModelElement);
    // The root's siblings are not part of its level; only its own subtree is merged.
    if (!pModelElement) return false;
    CModelElement* sibling = pModelElement->nextSibling;
    // mergeTree follows sibling links, so the root's link is cut for the call. The tree belongs to
    // the model, which is why the link is put back before the result is looked at.
    pModelElement->nextSibling = nullptr;
    const bool merged = mergeTree(&e, pModelElement, &pModelInst->transform);
    pModelElement->nextSibling = sibling;
    if (!merged) {
      // Destroying and rebuilding the slot in place frees the entries of a partial merge and
      // returns every field to its default.
      e.~CClumpElement();
      new (&e) CClumpElement;
      return false;
    }
  }
  if (outIndex) *outIndex = numElements;
  e.numStates = 1;
  ++numElements;
  if (!(pModel->GetFlags() & CModel::TRANSPARENCY)) allowAlpha = false;
  return true;
}

bool CModelClump::AddMultiStateElement(CModelInst* pModelInst, std::uint32_t lod, std::uint32_t num,
                                       CModel** ppOtherStateModels, std::uint32_t* outIndex) {
  ASSERT(pModelInst);
  ASSERT_TEXT(lod < CModel::MAX_LODS, "(lod >= 0) && (lod < CModel::MAX_LODS)");
  ASSERT(num > 0);
  ASSERT(num <= CClumpElementData::MAX_STATES);
  ASSERT(numElements < maxElements);
  // The array of other models is needed only for more than one state, so it may be null when num
  // is 1.
  if (!pModelInst || lod >= CModel::MAX_LODS || num == 0 || num > CClumpElementData::MAX_STATES ||
      numElements >= maxElements || (num > 1 && !ppOtherStateModels))
    return false;
  std::uint32_t index = 0;
  const bool added = AddElement(pModelInst, lod, &index);
  ASSERT(added);
  if (!added) return false;
  // From here on the element is in the clump: a state that does not fit is refused (it
  // keeps no model and no source, so switching to it changes nothing) and the element
  // stays, with the states that fit.
  if (outIndex) *outIndex = index;
  CClumpElement& e = pElementList[index];
  CClumpElementData* pData = e.pData;
  if (pMeshObject) {
    ASSERTMSG(pData && pData->GetNext() == NULL, "Clump model contains >1 material or mesh");
    // Several states need exactly one merged sub-mesh to switch. An element with more stays in the
    // clump with numStates still 1.
    if (!pData || pData->GetNext()) return true;
  }
  ASSERT_TEXT((num > 0) && (num <= MAX_CLUMP_ELEMENT_STATES), "(num > 0) && (num <= MAX_CLUMP_ELEMENT_STATES)");
  e.numStates = static_cast<std::uint8_t>(num);
  // The array is indexed by state number and entry 0 is not read, as state 0 is the instance's own
  // model. With num 3, entries 1 and 2 are used.
  for (std::uint32_t i = 1; i < num; ++i) {
    CModel* pModel = ppOtherStateModels[i];
    ASSERT(ppOtherStateModels[i]);
    if (!pModel) continue;
    if (!(pModel->GetFlags() & CModel::TRANSPARENCY)) allowAlpha = false;
    // Without a merged mesh there is no geometry to match, so the model is simply recorded for its
    // state.
    if (pMeshObject) {
      CModelElement* pModelElem = pModel->GetRootLodModel(lod);
      ASSERT(pModelElem);
      if (!pModelElem) continue;
      HWDynamicMeshObject* pDMO = dynamicMeshOf(pModelElem);
      ASSERT(pModelElem->flags & CModelElement::DYNAMIC);
      if (!(pModelElem->flags & CModelElement::DYNAMIC) || !pDMO || !pDMO->GetFirstSubMesh()) continue;
      ASSERTMSG(pDMO->GetFirstSubMesh()->GetNext() == NULL, "Clump RSM has >1 mesh (could be hierarchy or >1 material)");
      if (pDMO->GetFirstSubMesh()->GetNext()) continue;
      HWDynamicSubMesh* pSourceDSM = pDMO->GetFirstSubMesh();
      // A state of other counts would write past its share of the merged mesh: not taken.
      const std::uint32_t numVertices = pData->GetNumVertices(), numIndices = pData->GetNumIndices();
      ASSERTMSG(pSourceDSM->GetNumVertices() == numVertices, "Each clump state RSM must have same vertex count");
      ASSERTMSG(pSourceDSM->GetNumIndices() == numIndices, "Each clump state RSM must have same index count");
      // SetState writes over the space reserved for state 0, so the counts must be equal; the
      // vertex size must agree as well.
      if (pSourceDSM->GetNumVertices() != numVertices || pSourceDSM->GetNumIndices() != numIndices ||
          pSourceDSM->GetVertexSize() != pData->stateSources[0]->GetVertexSize())
        continue;
      pData->stateSources[i] = pSourceDSM;
    }
    ASSERT(i < MAX_CLUMP_ELEMENT_STATES);
    e.pModelList[i] = pModel;
  }
  return true;
}

// Call this after adding elements, because Render culls and fades with the sphere computed here.
// Instances moved later do not change it until the next call.
bool CModelClump::Commit() {
  // Without elements the sphere stays a point at the origin rather than the mean of nothing.
  centre = Vector3(0.0f, 0.0f, 0.0f);
  radius = 0.0f;
  if (numElements > 0) {
    Vector3 sum(0.0f, 0.0f, 0.0f);
    for (std::uint32_t i = 0; i < numElements; ++i) {
      const CModelInst* inst = pElementList[i].pModelInst;
      sum = sum + inst->model->centre + inst->transform.translation;
    }
    const float inv = 1.0f / static_cast<float>(numElements);
    centre = Vector3(sum.x * inv, sum.y * inv, sum.z * inv);
    for (std::uint32_t i = 0; i < numElements; ++i) {
      const CModelInst* inst = pElementList[i].pModelInst;
      const Vector3 p = inst->model->centre + inst->transform.translation;
      const Vector3 d = p - centre;
      // The sphere must reach the far side of each model. Two models of radius 2 centred at x 0
      // and 10 give centre 5 and radius 5 + 2 = 7.
      const float r = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) + inst->model->radius;
      if (r > radius) radius = r;
    }
  }
  return pMeshObject ? pMeshObject->Commit() : true;
}

bool CModelClump::Render(float animDistance, bool forceMerged, bool* outVisible) {
  bool scratch = false;
  bool& visible = outVisible ? *outVisible : scratch;
  if (!SphereInFrustum(centre, radius, false)) {
    visible = false;
    return true;
  }
  // This is the depth left by the SphereInFrustum call above, so no other sphere test may come
  // between them.
  const float depth = GetLastSphereDepth();
  // Fading goes by the near side of the sphere: at depth 100 with radius 20 the distance used is
  // 80. The choice of drawing path below compares the depth of the centre instead.
  if (!ApplyDistanceFade(visibilityType, fadeNear, fadeFar, allowAlpha, depth - radius, 255.0f)) {
    visible = false;
    return true;
  }
  visible = true;
  if (!forceMerged && depth <= animDistance) {
    for (std::uint32_t i = 0; i < numElements; ++i)
      if (pElementList[i].pModelInst) pElementList[i].pModelInst->Render();
    return true;
  }
  if (pMeshObject) {
    const Matrix4x4 identity;
    // The merged vertices are already in world space, so they need an identity world matrix. The
    // comparison skips the call when that matrix is already set.
    if (std::memcmp(D3DCore.WorldMatrix.M, identity.M, sizeof identity.M) != 0) D3DCore.SetWorldMatrix(identity);
    pMeshObject->Render(0);
  }
  return false;
}
