// The collision hierarchy's searches, hit list and tree operations.
#include "GameObjects/CollisionHierarchy.h"

#include "GameObjects/CollisionObjectResourceManager.h"
#include "GameObjects/CollisionSimpleHierarchy.h"
#include "utility/Assert.h"
#include "utility/LList.h"

#include <cfloat>
#include <cstring>
#include <new>

// Searches a tree of collision shapes and records the touched leaves in a hit list owned by the
// root. The static, swept and overlap tests each pack their arguments into a TWalkArgs and share
// one recursive walk, which differs only in the shape test used and in how the root sums up the
// result. The nodes of a tree share the root's hit list and visited bits, handed down by
// assignHierarchyIndices, so that must run before a search. After a search the owner calls
// resetHitIterator and then getNextHit until it returns null. Node memory comes from the resource
// manager's pool, and allocation gives null when there is no manager.
void* CCollisionHierarchy::operator new(std::size_t size) noexcept {
  CCollisionObjectResourceManager* manager = getResourceManager();
  ASSERT(manager);
  return manager ? manager->allocateHierarchyNode(size) : nullptr;
}

void CCollisionHierarchy::operator delete(void* block, std::size_t size) noexcept {
  if (CCollisionObjectResourceManager* manager = getResourceManager()) manager->freeHierarchyNode(size, block);
}

// The base class's position pointer aims at this node's own d_centre, so a member-by-member copy
// of a node would still point into the original.
CCollisionHierarchy::CCollisionHierarchy() : CCollisionObject(nullptr) { position = &d_centre; }

CCollisionHierarchy::~CCollisionHierarchy() {
  // Only the root frees the list and the bits. Other nodes hold the same pointers, and freeing
  // them there would release the memory twice.
  if (!d_pParent && (d_pObjList || d_pBitFlags)) {
    ASSERT(d_pObjList);
    ASSERT(d_pBitFlags);
    if (d_pObjList) {
      d_pObjList->removeAllListElements();
      delete d_pObjList;
    }
    if (d_pBitFlags) {
      delete[] d_pBitFlags->pBits;
      delete d_pBitFlags;
    }
  }
  d_pObjList = nullptr;
  d_pBitFlags = nullptr;
  // Deleting the first child takes its whole sibling chain and all their subtrees with it. These
  // nodes have a parent, so their destructors do not look into the list already freed above. The
  // wrapped shapes are left alone.
  delete d_pSibling;
  delete d_pChild;
}

void CCollisionHierarchy::validate() {
  ASSERT(isValidFloat(position->x) && isValidFloat(position->y) && isValidFloat(position->z));
  if (d_pMyCollObj) d_pMyCollObj->validate();
  if (d_pChild) d_pChild->validate();
  if (d_pSibling) d_pSibling->validate();
}

// ---- visited bits ----

bool CCollisionHierarchy::visited() const {
  if (!d_pBitFlags || d_index >= d_pBitFlags->numBits) return false;
  // Index 13, for example, is bit 5 of byte 1. An index outside the bit array reads as not
  // visited, and markVisited ignores it too.
  return (d_pBitFlags->pBits[d_index / 8] >> (d_index % 8)) & 1u;
}

void CCollisionHierarchy::markVisited() {
  if (d_pBitFlags && d_index < d_pBitFlags->numBits)
    d_pBitFlags->pBits[d_index / 8] |= static_cast<std::uint8_t>(1u << (d_index % 8));
}

void CCollisionHierarchy::clearVisited() {
  if (d_pBitFlags) std::memset(d_pBitFlags->pBits, 0, d_pBitFlags->numBytes);
}

// ---- the searches ----

struct CCollisionHierarchy::TWalkArgs {
  // The kind decides which fields testShape reads: slot and other for Static, those plus the
  // motions and list for Swept, and simple alone for Overlap.
  Walk kind;
  int slot;  // dispatch index of the other shape's type (static and swept searches)
  CCollisionObject* other;
  const Vector3* thisMotion;
  const Vector3* otherMotion;
  LList* list;  // the caller's, passed on by the swept search only
  CCollisionSimpleHierarchy* simple;  // the overlap search's other object
};

bool CCollisionHierarchy::testShape(const TWalkArgs& a, CCollisionObject* shape, bool leaf, Vector3* point,
                                    Vector3* normal, float* time) const {
  switch (a.kind) {
    case Walk::Static: return staticTestFor(shape, a.slot, a.other, point, normal, nullptr);
    case Walk::Swept:
      return sweptTestFor(shape, a.slot, a.other, a.thisMotion, a.otherMotion, point, normal, time, a.list);
    case Walk::Overlap:
      // A leaf is tested against the whole simple hierarchy, an inner node only against that
      // hierarchy's root shape. The coarse test is enough to decide whether to descend, and
      // without a root shape it counts as no touch.
      if (leaf) return shape->intersectSimpleHierarchy(a.simple, point, normal, nullptr);
      return a.simple->pRootCollisionObject && shape->intersect(a.simple->pRootCollisionObject, point, normal, nullptr);
  }
  return false;
}

// Root preparation: the root's own shape is the broad test; past it the hit list and the
// visited bits start afresh and the subtree is searched.
bool CCollisionHierarchy::startSearch(const TWalkArgs& a, Vector3* point, Vector3* normal, float* time) {
  if (!d_pMyCollObj) return false;
  ASSERT(!d_pSibling);
  Vector3 scratchPoint, scratchNormal;
  const bool overlap = a.kind == Walk::Overlap;
  // An overlap search reports no contact, so the root's goes to scratch variables and the caller's
  // point and normal stay as they were.
  if (!testShape(a, d_pMyCollObj, false, overlap ? &scratchPoint : point, overlap ? &scratchNormal : normal, time))
    return false;
  // A root without children has nothing to refine: its own test is the answer, and neither the
  // list nor the bits are needed.
  if (!d_pChild) return true;
  if (!d_pObjList || !d_pBitFlags) return false;
  // Hits and visited bits of the previous search must go before the walk. Old bits would make
  // nodes look already searched, and old hits would be reported again.
  d_pObjList->removeAllListElements();
  clearVisited();
  // The result is ignored because a node with a parent returns false even when touched; the hits
  // are read from the list afterwards.
  d_pChild->walk(a, point, normal, time);
  return true;
}

bool CCollisionHierarchy::walk(const TWalkArgs& a, Vector3* point, Vector3* normal, float* time) {
  if (a.kind == Walk::Swept && a.slot == INDEX_SPHERE) {
    updateWorldTransform();
    a.other->updateWorldTransform();
  }
  if (!d_pParent) {
    if (!startSearch(a, point, normal, time)) return false;
    if (!d_pChild) return true;
  }
  // The root reaches its children twice, once from startSearch and once from the descent below.
  // The second time the first child is already marked and returns here, so its leaves are not
  // listed again.
  if (visited()) return false;
  Vector3 scratchPoint, scratchNormal;
  const bool overlap = a.kind == Walk::Overlap;
  // Siblings are walked before this node's own test, because the returns below for a disabled or
  // missed node would otherwise cut off the rest of the chain.
  if (d_pSibling) {
    if (overlap)
      d_pSibling->walk(a, &scratchPoint, &scratchNormal, time);
    else
      d_pSibling->walk(a, point, normal, time);
  }
  ASSERT(d_pMyCollObj);
  if (!d_pMyCollObj) return false;
  markVisited();
  // Disabling an inner node hides its whole subtree, since the descent comes after this return.
  // Its siblings have already been walked.
  if (!d_bEnabled) return false;

  Vector3* p = overlap ? &scratchPoint : point;
  Vector3* n = overlap ? &scratchNormal : normal;
  if (testShape(a, d_pMyCollObj, !d_pChild, p, n, time)) {
    if (d_pChild)
      d_pChild->walk(a, p, n, time);
    else if (d_pObjList)
      d_pObjList->insertAfterCurrent(this);
  } else if (!overlap) {
    return false;
  }
  if (d_pParent) return false;
  if (!overlap) return chooseClosest(a, point, normal, time);
  // No leaf is chosen by an overlap search: the root stands in front of the leaves, so the
  // hit iteration returns every touched leaf after either kind of search.
  if (d_pObjList->Empty()) return false;
  d_pObjList->gotoHead();
  d_pObjList->insertBeforeCurrent(this);
  return true;
}

// The reference point of the closest-contact choice: a ray's origin (an infinite ray has no
// centre, and a finite ray's contacts are ranked from where it starts), else the centre.
static Vector3 referencePointOf(CCollisionObject* other) {
  Vector3 ref(0.0f, 0.0f, 0.0f);
  const std::uint32_t type = other->getType();
  const bool ray = type == CCollisionObject::COLLISION_INFINITE_RAY || type == CCollisionObject::COLLISION_FINITE_RAY;
  // A ray without a position pointer falls through to its centre and, failing that, to
  // getPosition.
  if (ray && other->getPositionPointer())
    ref = *other->getPositionPointer();
  else if (!other->getCentre(&ref))
    other->getPosition(&ref);
  return ref;
}

bool CCollisionHierarchy::chooseClosest(const TWalkArgs& a, Vector3* point, Vector3* normal, float* time) {
  // A list without a current element means that the walk touched no leaf, so the root's own touch
  // does not count as a hit.
  if (!d_pObjList || !d_pObjList->pCurrent) return false;
  const Vector3 ref = a.kind == Walk::Static ? referencePointOf(a.other) : Vector3(0.0f, 0.0f, 0.0f);
  float best = FLT_MAX;
  CCollisionHierarchy* chosen = nullptr;
  for (LListElement* e = d_pObjList->pHead; e; e = e->next) {
    auto* node = static_cast<CCollisionHierarchy*>(e->pData);
    ASSERT_TEXT(node, "pCO");
    if (!node) continue;
    ASSERT_TEXT(node->d_pMyCollObj, "pCO->d_pMyCollObj");
    if (!node->d_pMyCollObj) continue;
    Vector3 p, n;
    float t = 0.0f;
    // The walk keeps only the leaves, not their contacts, so each one is tested again here into
    // local variables. The caller's values change only when a leaf wins.
    if (!testShape(a, node->d_pMyCollObj, true, &p, &n, &t)) continue;
    // Squared distance ranks contacts as distance does, without the root. From a reference at the
    // origin, a contact at (3, 4, 0) scores 25 and beats one at (0, 0, 6) with 36. Swept tests
    // rank by time, so 0.2 beats 0.5.
    const float score = a.kind == Walk::Static ? (p - ref).lengthSquared() : t;
    // The strict comparison keeps the leaf found first when two score the same.
    if (score < best) {
      best = score;
      *point = p;
      *normal = n;
      if (a.kind == Walk::Swept) *time = t;
      chosen = node;
    }
  }
  d_pObjList->gotoHead();
  // The winner is put in front as an extra entry, which the hit iteration steps over. Leaves A, B,
  // C with B chosen become B, A, B, C, and the owner still reads A, B, C.
  if (chosen) d_pObjList->insertBeforeCurrent(chosen);
  return true;
}

bool CCollisionHierarchy::closestStatic(int slot, CCollisionObject* other, Vector3* point, Vector3* normal) {
  const TWalkArgs a{Walk::Static, slot, other, nullptr, nullptr, nullptr, nullptr};
  // The walk needs somewhere to point for time, but a static test does not write it.
  float unusedTime = 0.0f;
  return walk(a, point, normal, &unusedTime);
}

bool CCollisionHierarchy::earliestSwept(int slot, CCollisionObject* other, const Vector3* thisMotion,
                                        const Vector3* otherMotion, Vector3* point, Vector3* normal, float* time,
                                        LList* list) {
  // The caller's list is only passed on to the shapes' own swept tests; touched leaves still go to
  // the root's hit list.
  const TWalkArgs a{Walk::Swept, slot, other, thisMotion, otherMotion, list, nullptr};
  return walk(a, point, normal, time);
}

bool CCollisionHierarchy::overlapSearch(CCollisionSimpleHierarchy* other, Vector3* point, Vector3* normal) {
  const TWalkArgs a{Walk::Overlap, INDEX_SIMPLEHIERARCHY, other, nullptr, nullptr, nullptr, other};
  float unusedTime = 0.0f;
  return walk(a, point, normal, &unusedTime);
}

// The caller's list is ignored in these static tests; the touched leaves are read through the
// root's hit iteration instead.
bool CCollisionHierarchy::intersectInfiniteRay(CCollisionObject* other, Vector3* point, Vector3* normal, LList*) {
  return closestStatic(INDEX_INFINITE_RAY, other, point, normal);
}
bool CCollisionHierarchy::intersectFiniteRay(CCollisionObject* other, Vector3* point, Vector3* normal, LList*) {
  return closestStatic(INDEX_FINITE_RAY, other, point, normal);
}
bool CCollisionHierarchy::intersectSphere(CCollisionObject* other, Vector3* point, Vector3* normal, LList*) {
  return closestStatic(INDEX_SPHERE, other, point, normal);
}
bool CCollisionHierarchy::intersectCylinder(CCollisionObject* other, Vector3* point, Vector3* normal, LList*) {
  return closestStatic(INDEX_CYLINDER, other, point, normal);
}
bool CCollisionHierarchy::intersectSimpleHierarchy(CCollisionObject* other, Vector3* point, Vector3* normal,
                                                   LList*) {
  // The cast is unchecked, so other must really be a CCollisionSimpleHierarchy.
  return overlapSearch(static_cast<CCollisionSimpleHierarchy*>(other), point, normal);
}

bool CCollisionHierarchy::intersectTemporalInfiniteRay(CCollisionObject* other, const Vector3* thisMotion,
                                                       const Vector3* otherMotion, Vector3* point, Vector3* normal,
                                                       float* time, LList* list) {
  return earliestSwept(INDEX_INFINITE_RAY, other, thisMotion, otherMotion, point, normal, time, list);
}
bool CCollisionHierarchy::intersectTemporalFiniteRay(CCollisionObject* other, const Vector3* thisMotion,
                                                     const Vector3* otherMotion, Vector3* point, Vector3* normal,
                                                     float* time, LList* list) {
  return earliestSwept(INDEX_FINITE_RAY, other, thisMotion, otherMotion, point, normal, time, list);
}
bool CCollisionHierarchy::intersectTemporalSphere(CCollisionObject* other, const Vector3* thisMotion,
                                                  const Vector3* otherMotion, Vector3* point, Vector3* normal,
                                                  float* time, LList* list) {
  return earliestSwept(INDEX_SPHERE, other, thisMotion, otherMotion, point, normal, time, list);
}
bool CCollisionHierarchy::intersectTemporalCylinder(CCollisionObject* other, const Vector3* thisMotion,
                                                    const Vector3* otherMotion, Vector3* point, Vector3* normal,
                                                    float* time, LList* list) {
  return earliestSwept(INDEX_CYLINDER, other, thisMotion, otherMotion, point, normal, time, list);
}
bool CCollisionHierarchy::intersectTemporalConvexHull(CCollisionObject* other, const Vector3* thisMotion,
                                                      const Vector3* otherMotion, Vector3* point, Vector3* normal,
                                                      float* time, LList* list) {
  return earliestSwept(INDEX_CONVEXHULL, other, thisMotion, otherMotion, point, normal, time, list);
}
// The motions are ignored: both objects are tested where they stand, and the caller's time is not
// written.
bool CCollisionHierarchy::intersectTemporalSimpleHierarchy(CCollisionObject* other, const Vector3*, const Vector3*,
                                                           Vector3* point, Vector3* normal, float*, LList*) {
  return overlapSearch(static_cast<CCollisionSimpleHierarchy*>(other), point, normal);
}

// ---- the wrapped shape's answers ----

bool CCollisionHierarchy::getPosition(Vector3* out) { return d_pMyCollObj && d_pMyCollObj->getPosition(out); }
bool CCollisionHierarchy::getCentre(Vector3* out) { return d_pMyCollObj && d_pMyCollObj->getCentre(out); }
bool CCollisionHierarchy::getBoundingRadius(float* out) {
  return d_pMyCollObj && d_pMyCollObj->getBoundingRadius(out);
}
bool CCollisionHierarchy::isInsideBox(const Vector3* min, const Vector3* max) {
  return d_pMyCollObj && d_pMyCollObj->isInsideBox(min, max);
}
bool CCollisionHierarchy::isInsideRect(float minX, float minY, float maxX, float maxY, float margin) {
  return d_pMyCollObj && d_pMyCollObj->isInsideRect(minX, minY, maxX, maxY, margin);
}
bool CCollisionHierarchy::isInsideRectCorners(const Vector3* min, const Vector3* max, float margin) {
  return d_pMyCollObj && d_pMyCollObj->isInsideRectCorners(min, max, margin);
}
bool CCollisionHierarchy::overlapsRect(float minX, float minY, float maxX, float maxY, float margin) {
  return d_pMyCollObj && d_pMyCollObj->overlapsRect(minX, minY, maxX, maxY, margin);
}

float* CCollisionHierarchy::projectOntoAxis(const Vector3* axis, float* outInterval) {
  if (d_pMyCollObj) return d_pMyCollObj->projectOntoAxis(axis, outInterval);
  // Without a shape the interval lies beyond any finite one, so it overlaps none of them.
  outInterval[0] = outInterval[1] = floatPositiveInfinity;
  return outInterval;
}

// This also draws the siblings that follow, so calling it on a node below the root shows more than
// that node's subtree.
void CCollisionHierarchy::renderDebug() {
  if (d_pMyCollObj) d_pMyCollObj->renderDebug();
  if (d_pSibling) d_pSibling->renderDebug();
  if (d_pChild) d_pChild->renderDebug();
}

// ---- hit list and switches ----

void CCollisionHierarchy::resetHitIterator() {
  ASSERT(!d_pParent && d_pObjList);
  if (d_pParent || !d_pObjList) return;
  if (d_pObjList->pCurrent) d_pObjList->gotoHead();
}

CCollisionHierarchy* CCollisionHierarchy::getNextHit(std::uint32_t* outId) {
  ASSERT(!d_pParent && d_pObjList);
  // The step comes before the read, which is how the extra front entry is left out. At the last
  // entry pCurrent stays put, so further calls keep returning null.
  if (!d_pParent && d_pObjList && d_pObjList->pCurrent && d_pObjList->pCurrent->next) {
    d_pObjList->pCurrent = d_pObjList->pCurrent->next;
    auto* pH = static_cast<CCollisionHierarchy*>(d_pObjList->pCurrent->pData);
    ASSERT(pH);
    if (outId) *outId = pH ? pH->d_id : 0;
    return pH;
  }
  // A leaf may itself have id 0, so the end of the iteration is told by the null pointer and not
  // by the id.
  if (outId) *outId = 0;
  return nullptr;
}

void CCollisionHierarchy::setHierarchyNodeEnabled(CCollisionHierarchy* pH, bool flag) {
  ASSERT(pH);
  if (pH) pH->d_bEnabled = flag ? 1 : 0;
}

void CCollisionHierarchy::setLeavesEnabledById(CCollisionHierarchy* pRoot, std::uint32_t id, bool flag) {
  ASSERT(pRoot);
  // There is no early exit, because several leaves may carry the same id and all of them must
  // switch. Siblings are handled by the loop, so the recursion is only as deep as the tree.
  for (CCollisionHierarchy* node = pRoot; node; node = node->d_pSibling) {
    if (node->d_pChild)
      setLeavesEnabledById(node->d_pChild, id, flag);
    else if (node->d_id == id)
      node->d_bEnabled = flag ? 1 : 0;
  }
}

void CCollisionHierarchy::enableAll() {
  for (CCollisionHierarchy* node = this; node; node = node->d_pSibling) {
    node->d_bEnabled = 1;
    if (node->d_pChild) node->d_pChild->enableAll();
  }
}

void CCollisionHierarchy::assignHierarchyIndices(std::uint16_t* counter) {
  if (d_pParent) {
    // The pointers are copied from the parent, so the root must hold its list and bits before
    // numbering starts there. Each parent is set before its children are reached.
    d_pObjList = d_pParent->d_pObjList;
    d_pBitFlags = d_pParent->d_pBitFlags;
  }
  // A node is numbered first, then its later siblings with their subtrees, then its own children.
  // A root with children A and B, where A has a child C, gets root 0, A 1, B 2, C 3. Indices must
  // be unique, since two nodes sharing one would share a visited bit and the second would be
  // skipped.
  d_index = (*counter)++;
  if (d_pSibling) d_pSibling->assignHierarchyIndices(counter);
  if (d_pChild) d_pChild->assignHierarchyIndices(counter);
}
