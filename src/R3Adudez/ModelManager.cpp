/*
 * Creates and destroys models, instances, elements and extension records, keeping one list for
 * each kind. A creation takes an id, allocates the object and appends it to its list; a
 * destruction unlinks it before deleting it. The lists let Shutdown find whatever is still alive
 * without following any tree. All four kinds draw from one id counter, so ids follow the overall
 * order of creation.
 */
#include "R3Adudez/ModelManager.h"

#include "R3Adudez/ElementMesh.h"
#include "R3Adudez/Model.h"
#include "R3Adudez/ModelElement.h"
#include "R3Adudez/ModelExtensionChunks.h"
#include "R3Adudez/ModelInst.h"
#include "utility/Assert.h"
#include "utility/LList.h"

#include <new>

namespace {

LList g_models;
LList g_elements;
LList g_extensions;
LList g_instances;
std::uint32_t g_nextId = 0;
std::uint32_t g_failCreations = 0;

// Every creation attempt uses up an id, also one that fails.
std::uint32_t takeId() { return g_nextId++; }

template <typename T>
T* allocate() {
  // Counts down failures requested through FailNextCreations: after a count of 2, the next two
  // allocations return null and the third is real.
  if (g_failCreations != 0) {
    --g_failCreations;
    return nullptr;
  }
  return new (std::nothrow) T;
}

LListElement* append(LList& list, void* item) {
  LListElement* node = nullptr;
  // The list inserts after its current node, so moving that to the tail first makes this an
  // append.
  list.pCurrent = list.pTail;
  list.insertAfterCurrentGetElement(item, &node);
  return node;
}

// Unlinks item from list; false when it is not there.
bool unlink(LList& list, const void* item) {
  // A linear search by address; the item itself is not read, so a pointer that is no longer listed
  // gives false without being followed.
  for (LListElement* node = list.pHead; node; node = node->next) {
    if (node->pData == item) {
      list.pCurrent = node;
      list.removeCurrent();
      return true;
    }
  }
  return false;
}

void* frontItem(LList& list) { return list.pHead ? list.pHead->pData : nullptr; }

}  // namespace

CModel* CreateModel() {
  const std::uint32_t id = takeId();
  CModel* pModel = allocate<CModel>();
  ASSERT(pModel);
  if (!pModel) return nullptr;
  pModel->id = id;
  if (!append(g_models, pModel)) {
    delete pModel;
    return nullptr;
  }
  return pModel;
}

bool DestroyModel(CModel* pModel, bool destroyElements) {
  ASSERT(pModel);
  if (!pModel || !unlink(g_models, pModel)) return false;
  if (destroyElements) {
    for (std::uint32_t lod = 0; lod < CModel::MAX_LODS; ++lod) {
      // Destroying a root recursively also takes its following siblings and their subtrees.
      if (pModel->pRootLodModel[lod]) DestroyModelElement(pModel->pRootLodModel[lod], true);
      pModel->pRootLodModel[lod] = nullptr;
    }
  }
  // The model's own reference to its chunk set is given back here, before the delete.
  pModel->ReleaseExtensionChunks();
  delete pModel;
  return true;
}

CModelInst* CreateModelInst(CModel* pModel) {
  ASSERT(pModel);
  const std::uint32_t id = takeId();
  if (!pModel) return nullptr;
  CModelInst* pInst = allocate<CModelInst>();
  ASSERT(pInst);
  if (!pInst) return nullptr;
  pInst->id = id;
  pInst->model = pModel;
  const std::uint32_t n = pModel->GetNumAnimNodes();
  if (n > 0) {
    pInst->animNodes = new (std::nothrow) TCascadedNode[n];
    ASSERT(pInst->animNodes != nullptr);
    if (!pInst->animNodes) {
      // Not in the list yet, so a plain delete is enough.
      delete pInst;
      return nullptr;
    }
    for (std::uint32_t i = 0; i < n; ++i) {
      // Node i starts with the local transform of the level 0 element whose id is i, so an
      // instance that has not been animated yet still shows the model's own pose. Nodes without
      // such an element keep the default record.
      const CModelElement* pElement = pModel->GetRootLodModel(0) ? pModel->FindElementById(i, 0) : nullptr;
      if (pElement) pInst->animNodes[i] = pElement->local;
    }
  }
  pInst->listNode = append(g_instances, pInst);
  if (!pInst->listNode) {
    delete pInst;
    return nullptr;
  }
  return pInst;
}

bool DestroyModelInst(CModelInst* pCMI) {
  ASSERT(pCMI);
  if (!pCMI || !pCMI->listNode) return false;
  // The stored list node spares the search that unlink makes for the other kinds.
  g_instances.pCurrent = pCMI->listNode;
  g_instances.removeCurrent();
  pCMI->listNode = nullptr;
  delete pCMI;
  return true;
}

CModelElement* CreateModelElement() {
  const std::uint32_t id = takeId();
  CModelElement* pElement = allocate<CModelElement>();
  ASSERT(pElement);
  if (!pElement) return nullptr;
  pElement->id = id;
  if (!append(g_elements, pElement)) {
    delete pElement;
    return nullptr;
  }
  return pElement;
}

// With recursive set, the siblings that follow are destroyed as well as the children, so a single
// element must be cut out of its chain first. The parent's and the previous sibling's pointers are
// not updated here.
bool DestroyModelElement(CModelElement* pCME, bool recursive) {
  ASSERT(pCME);
  if (!pCME) return false;
  if (recursive) {
    // Siblings in a loop and children by recursion: the depth is the tree's nesting only.
    CModelElement* pSibling = pCME->nextSibling;
    // Cut before the loop and again for each sibling, so that the recursive calls do not walk the
    // rest of the chain themselves.
    pCME->nextSibling = nullptr;
    while (pSibling) {
      CModelElement* pNext = pSibling->nextSibling;
      pSibling->nextSibling = nullptr;
      DestroyModelElement(pSibling, true);
      pSibling = pNext;
    }
    if (pCME->firstChild) DestroyModelElement(pCME->firstChild, true);
    pCME->firstChild = nullptr;
    if (pCME->extension) DestroyElementExtension(pCME->extension);
    pCME->extension = nullptr;
  }
  if (pCME->meshObject) ElementMesh::Release(pCME->meshObject);
  pCME->meshObject = nullptr;
  if (!unlink(g_elements, pCME)) return false;
  pCME->ReleaseExtensionChunks();
  delete pCME;
  return true;
}

TElementExtension* CreateElementExtension() {
  const std::uint32_t id = takeId();
  TElementExtension* pExtension = allocate<TElementExtension>();
  ASSERT(pExtension);
  if (!pExtension) return nullptr;
  pExtension->id = id;
  if (!append(g_extensions, pExtension)) {
    delete pExtension;
    return nullptr;
  }
  return pExtension;
}

bool DestroyElementExtension(TElementExtension* pExtension) {
  ASSERT(pExtension);
  if (!pExtension || !unlink(g_extensions, pExtension)) return false;
  // The owner is cleared only while it still points at this record, so a record put in its place
  // is left alone.
  if (pExtension->owner && pExtension->owner->extension == pExtension) pExtension->owner->extension = nullptr;
  delete pExtension;
  return true;
}

namespace ModelManager {

bool Init() {
  g_nextId = 0;
  return true;
}

// The order matters: instances go first, then models without their elements, then the elements
// from their own list, and extension records last. Each pass ends when its list is empty.
void Shutdown() {
  while (auto* pInst = static_cast<CModelInst*>(frontItem(g_instances))) DestroyModelInst(pInst);
  while (auto* pModel = static_cast<CModel*>(frontItem(g_models))) DestroyModel(pModel, false);
  while (auto* pElement = static_cast<CModelElement*>(frontItem(g_elements))) {
    // Each alone: its relatives are in the list themselves.
    pElement->firstChild = pElement->nextSibling = nullptr;
    // The record stays in its own list and is freed by the last loop.
    pElement->extension = nullptr;
    DestroyModelElement(pElement, false);
  }
  while (auto* pExtension = static_cast<TElementExtension*>(frontItem(g_extensions))) {
    // The owners were deleted by the loop before, and DestroyElementExtension would read through
    // this pointer.
    pExtension->owner = nullptr;
    DestroyElementExtension(pExtension);
  }
}

std::uint32_t GetNumModels() { return g_models.getNumItems(); }
std::uint32_t GetNumInstances() { return g_instances.getNumItems(); }
std::uint32_t GetNumElements() { return g_elements.getNumItems(); }
std::uint32_t GetNumExtensions() { return g_extensions.getNumItems(); }
std::uint32_t PeekNextId() { return g_nextId; }
void FailNextCreations(std::uint32_t count) { g_failCreations = count; }

}  // namespace ModelManager

// Besides emptying the lists, this starts ids at 0 again and drops any requested failures still
// pending.
void resetModelManager() {
  ModelManager::Shutdown();
  g_nextId = 0;
  g_failCreations = 0;
}
