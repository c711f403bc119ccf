/*
 * Keeps collision contact records in a fixed pool and links them into one global list, so that
 * they can be found and dropped together. The pool must be created before the first record is
 * requested and destroyed after the last use. Construction links a record into the global list and
 * destruction unlinks it, while lists owned by callers hold separate elements for the same
 * records. The current contact pair is shared global state, handed to an installed hook on
 * request.
 */
#include "utility/intersection.h"

#include "GameManagement/GameMemoryManager.h"
#include "utility/Assert.h"

#include <new>

CGameMemoryManager* intersectionMemoryManager = nullptr;
LList intersectionList;

TContactPair currentContactPair;
CGameObject*& collisionPairObject = currentContactPair.first;
CGameObject*& collisionPairOther = currentContactPair.second;

namespace {
CrushWeakerObjectHook g_crushHook = nullptr;
}

CIntersection::CIntersection(const Vector3& pointIn, const Vector3& normalIn, CCollisionObject* a, CCollisionObject* b)
    : point(pointIn), normal(normalIn), objectA(a), objectB(b) {
  // The element's address is kept in listNode so that the destructor can unlink the record without
  // searching the list.
  intersectionList.insertAfterCurrentGetElement(this, &listNode);
}

CIntersection::~CIntersection() {
  if (!listNode) return;  // the element pool was exhausted when the record was made
  // This moves the global list's shared cursor, so code walking intersectionList by pCurrent must
  // not rely on its position after a record is deleted.
  intersectionList.pCurrent = listNode;
  intersectionList.removeCurrent();
  listNode = nullptr;
}

void* CIntersection::operator new(std::size_t size) noexcept {
  ASSERT(intersectionMemoryManager);
  void* block = nullptr;
  if (!intersectionMemoryManager || !intersectionMemoryManager->allocate(0, static_cast<std::uint32_t>(size), &block)) {
    ASSERTMSG(0, "Failed to allocate CIntersection object");
    return nullptr;
  }
  return block;
}

void CIntersection::operator delete(void* obj) noexcept {
  ASSERT(obj);
  ASSERT(intersectionMemoryManager);
  if (!obj || !intersectionMemoryManager) return;
  // Block type and size must match those registered in createIntersectionMemoryManager.
  intersectionMemoryManager->free(0, sizeof(CIntersection), obj);
}

bool createIntersectionMemoryManager() {
  ASSERTMSG(!intersectionMemoryManager, "intersection pool created twice");
  // A repeated call returns false but leaves the existing pool in use.
  if (intersectionMemoryManager) return false;
  intersectionMemoryManager = new (std::nothrow) CGameMemoryManager;
  ASSERT(intersectionMemoryManager);
  if (!intersectionMemoryManager) return false;
  intersectionMemoryManager->registerType(0, sizeof(CIntersection));
  bool ok = intersectionMemoryManager->initialiseMemory(MAX_INTERSECTIONS, false);
  if (!ok) assertFailed("intersectionMemoryManager->initialiseMemory( MAX_INTERSECTIONS )", __FILE__, __LINE__);
  if (!ok) {
    // Resetting the pointer makes later record requests yield null and lets creation be tried
    // again.
    delete intersectionMemoryManager;
    intersectionMemoryManager = nullptr;
  }
  return ok;
}

void destroyIntersectionMemoryManager() {
  if (!intersectionMemoryManager) return;
  // Records still alive would keep elements in the global list that point
  // into the released pool.
  while (!intersectionList.Empty()) {
    // The destructor removes the head element, which is what ends this loop. It has to run before
    // releaseMemory, since operator delete hands each block back to the manager.
    intersectionList.gotoHead();
    delete static_cast<CIntersection*>(intersectionList.getCurrentItem());
  }
  intersectionMemoryManager->releaseMemory();
  delete intersectionMemoryManager;
  intersectionMemoryManager = nullptr;
}

CIntersection* createIntersectionRecord(const Vector3& point, const Vector3& normal, CCollisionObject* a,
                                        CCollisionObject* b) {
  CIntersection* pIntersection = new CIntersection(point, normal, a, b);
  ASSERT(pIntersection);
  return pIntersection;
}

void deleteIntersectionList(LList* list) {
  if (!list || list->Empty()) return;
  while (!list->Empty()) {
    list->gotoHead();
    LListElement* pCurrent = list->pCurrent;
    ASSERT(pCurrent);
    if (!pCurrent) break;
    CIntersection* pI = static_cast<CIntersection*>(pCurrent->pData);
    ASSERTMSG(pI, "Bebop, skiddley bop...budum tish");
    delete pI;
    // Deleting the record unlinked only its listNode from the global list; this list's own element
    // still has to be removed.
    list->pCurrent = pCurrent;
    list->removeCurrent();
  }
}

// Passing null turns crushing off again.
void setCrushWeakerObjectHook(CrushWeakerObjectHook hook) { g_crushHook = hook; }

void crushCurrentContactPair() {
  if (!g_crushHook) return;
  // With only one object of the pair known, that object is settled alone.
  if (collisionPairObject)
    g_crushHook(collisionPairObject, collisionPairOther);
  else if (collisionPairOther)
    g_crushHook(collisionPairOther, nullptr);
}

void insertIntersectionAtHead(LList* list, CIntersection* record) {
  list->gotoHead();
  list->insertBeforeCurrent(record);
}

void insertIntersectionAtTail(LList* list, CIntersection* record) {
  // Moves the list's own cursor, so a caller in the middle of a walk loses its place.
  list->pCurrent = list->pTail;
  list->insertAfterCurrent(record);
}
