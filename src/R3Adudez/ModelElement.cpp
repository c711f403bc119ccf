/*
 * Links elements into trees, copies and searches them, and passes mesh commits and material
 * changes down them. The recursive walks loop along nextSibling and recurse into firstChild, so a
 * call with recurse also reaches the siblings that follow the starting element, and the call depth
 * grows with nesting rather than with chain length. Mesh objects and extension chunk sets are
 * shared by reference count, while extension records are copied one per element.
 */
#include "R3Adudez/ModelElement.h"

#include "R3Adudez/ElementMesh.h"
#include "R3Adudez/ModelExtensionChunks.h"
#include "R3Adudez/ModelManager.h"
#include "utility/Assert.h"

void CModelElement::AddChild(CModelElement* pNewChild) {
  ASSERT(pNewChild != nullptr);
  if (!pNewChild) return;
  // The child's old nextSibling is overwritten, so it must not still be linked into another chain.
  pNewChild->nextSibling = firstChild;
  pNewChild->parent = this;
  firstChild = pNewChild;
}

CModelElement* CModelElement::Clone(CModelElement* pParent, bool recurse) {
  CModelElement* pClone = CreateModelElement();
  ASSERT(pClone);
  if (!pClone) return nullptr;
  pClone->local = local;
  pClone->world = world;
  pClone->animNodeId = animNodeId;
  pClone->boundsCentre = boundsCentre;
  pClone->boundsRadius = boundsRadius;
  pClone->flags = flags;
  pClone->parent = pParent;
  if (meshObject) {
    // The clone needs its own reference, because DestroyModelElement releases the mesh once per
    // element.
    ElementMesh::AddRef(meshObject);
    pClone->meshObject = meshObject;
  }
  pClone->SetExtensionChunks(pExtensionChunks);
  if (!recurse) return pClone;

  if (extension) {
    TElementExtension* pRecord = CreateElementExtension();
    ASSERT(pRecord);
    if (pRecord) {
      pRecord->value = extension->value;
      pRecord->owner = pClone;
      pClone->extension = pRecord;
    }
  }
  // One call copies the whole child chain, as the recursive clone of the first child brings its
  // following siblings along.
  if (firstChild) pClone->firstChild = firstChild->Clone(pClone, true);
  // The siblings' clones follow in the same order (a loop keeps the depth to the nesting).
  CModelElement* pLast = pClone;
  for (CModelElement* pSibling = nextSibling; pSibling; pSibling = pSibling->nextSibling) {
    // Cloned without recurse, or each sibling would copy the rest of the chain again; its
    // extension record and children are therefore added by hand below.
    CModelElement* pCopy = pSibling->Clone(pParent, false);
    if (!pCopy) break;
    if (pSibling->extension) {
      TElementExtension* pRecord = CreateElementExtension();
      ASSERT(pRecord);
      if (pRecord) {
        pRecord->value = pSibling->extension->value;
        pRecord->owner = pCopy;
        pCopy->extension = pRecord;
      }
    }
    if (pSibling->firstChild) pCopy->firstChild = pSibling->firstChild->Clone(pCopy, true);
    pLast->nextSibling = pCopy;
    pLast = pCopy;
  }
  return pClone;
}

CModelElement* CModelElement::FindByAnimNode(std::uint32_t animNode) {
  for (CModelElement* pElement = this; pElement; pElement = pElement->nextSibling) {
    // Searching for NO_ANIM_NODE finds the first element that has no node.
    if (pElement->animNodeId == animNode) return pElement;
    if (pElement->firstChild) {
      if (CModelElement* pFound = pElement->firstChild->FindByAnimNode(animNode)) return pFound;
    }
  }
  return nullptr;
}

CModelElement* CModelElement::FindParent(CModelElement* pSearchElement) {
  ASSERT(pSearchElement);
  if (!pSearchElement) return nullptr;
  // Direct children are compared before any subtree is entered. The search starts below this
  // element, so passing the element itself gives null.
  for (CModelElement* pChild = firstChild; pChild; pChild = pChild->nextSibling)
    if (pChild == pSearchElement) return this;
  for (CModelElement* pChild = firstChild; pChild; pChild = pChild->nextSibling)
    if (CModelElement* pFound = pChild->FindParent(pSearchElement)) return pFound;
  return nullptr;
}

void CModelElement::CommitDynamicMeshes(bool recurse) {
  // Without recurse the step yields null, which ends the loop after this one element.
  for (CModelElement* pElement = this; pElement; pElement = recurse ? pElement->nextSibling : nullptr) {
    if ((pElement->flags & DYNAMIC) && pElement->meshObject) ElementMesh::Commit(pElement->meshObject);
    if (recurse && pElement->firstChild) pElement->firstChild->CommitDynamicMeshes(true);
  }
}

void CModelElement::SelectMaterial(std::int32_t number, bool recurse) {
  for (CModelElement* pElement = this; pElement; pElement = recurse ? pElement->nextSibling : nullptr) {
    if (pElement->meshObject) ElementMesh::SelectMaterial(pElement->meshObject, number);
    if (recurse && pElement->firstChild) pElement->firstChild->SelectMaterial(number, true);
  }
}

void CModelElement::SetMaterialValue(float value, bool recurse) {
  for (CModelElement* pElement = this; pElement; pElement = recurse ? pElement->nextSibling : nullptr) {
    if (pElement->meshObject) ElementMesh::SetMaterialValue(pElement->meshObject, value);
    if (recurse && pElement->firstChild) pElement->firstChild->SetMaterialValue(value, true);
  }
}

void CModelElement::SetExtensionChunks(CModelExtensionChunks* pChunks) {
  // Take the new reference first: the set may be the one already held.
  if (pChunks) pChunks->AddRef();
  // Releasing before the AddRef could delete the very set that pChunks points to.
  ReleaseExtensionChunks();
  pExtensionChunks = pChunks;
}

// Must run before an element is deleted, since the class has no destructor that gives the
// reference back.
void CModelElement::ReleaseExtensionChunks() {
  if (pExtensionChunks) pExtensionChunks->Release();
  pExtensionChunks = nullptr;
}
