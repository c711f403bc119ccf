// The simple collision hierarchy: best-child and earliest-child tests, pair tests, the
// animation-node frames and the attachment to an owner.
#include "GameObjects/CollisionSimpleHierarchy.h"

#include "GameObjects/CollisionConvexHull.h"
#include "GameObjects/CollisionCylinder.h"
#include "GameObjects/CollisionInfiniteRay.h"
#include "GameObjects/CollisionObjectResourceManager.h"
#include "GameObjects/CollisionRay.h"
#include "GameObjects/CollisionSphere.h"
#include "R3Adudez/Model.h"
#include "R3Adudez/ModelElement.h"
#include "R3Adudez/ModelInst.h"
#include "utility/Assert.h"
#include "utility/LList.h"
#include "utility/intersection.h"

// Answers collision tests for one root shape and a flat array of child shapes. A test asks the
// root first and stops on a miss; on a hit the children are tested, and their contacts decide the
// result. bestChild and earliestChild hold the ranking for static and swept tests, while the pair
// tests run each child against a second hierarchy. The shapes need a position from setTransform
// beforehand, because an unplaced root ends a test with false. Node frames and shape caches are
// shared by the tests and refreshed by updateWorldTransform at most once per world step.
bool CCollisionSimpleHierarchy::drawRootShapes = true;
bool CCollisionSimpleHierarchy::drawChildShapes = true;

// Being noexcept, this may return null: the new expression then yields null and runs no
// constructor, so the result has to be checked.
void* CCollisionSimpleHierarchy::operator new(std::size_t size) noexcept {
  CCollisionObjectResourceManager* manager = getResourceManager();
  ASSERT(manager);
  return manager ? manager->allocateObject(COLLISION_SIMPLEHIERARCHY, size) : nullptr;
}

// Hands the block back under the same type constant that operator new passed, so the two must
// change together.
void CCollisionSimpleHierarchy::operator delete(void* block, std::size_t size) noexcept {
  if (CCollisionObjectResourceManager* manager = getResourceManager())
    manager->freeObject(COLLISION_SIMPLEHIERARCHY, size, block);
}

namespace {

// A root not attached to anything yet has no place: tests against it answer false.
bool placed(CCollisionObject* root) { return root && root->getPositionPointer(); }

// A shape with a resource handle is given up through the manager; one without a handle, or with no
// manager left, is deleted directly. Null is accepted, so gaps in the child array need no check by
// the caller.
void collisionSimpleHierarchyReleaseShape(CCollisionObject* shape) {
  if (!shape) return;
  CCollisionObjectResourceManager* manager = CCollisionObject::getResourceManager();
  if (shape->getResourceHandle() && manager)
    manager->releaseResource(shape->getResourceHandle());
  else
    delete shape;
}

// Moves every record of `from` to the end of `to`, or deletes them without `to`.
void handRecordsOver(LList* from, LList* to) {
  if (!to) {
    deleteIntersectionList(from);
    return;
  }
  for (LListElement* e = from->pHead; e; e = e->next)
    insertIntersectionAtTail(to, static_cast<CIntersection*>(e->pData));
  // Only the list elements go here. The records now belong to `to`, and deleting them as well
  // would leave it with dangling pointers.
  from->removeAllListElements();
}

// The caller's list takes the records of the new best child in place of the old ones.
void replaceRecords(LList* scratch, LList* to) {
  // The old records go before the new ones arrive, so the list never mixes two children. Without a
  // caller's list, handRecordsOver discards the scratch records.
  deleteIntersectionList(to);
  handRecordsOver(scratch, to);
}

// Inserts at the list's cursor, not at the tail as handRecordsOver does, so the place depends on
// where the cursor stands. If no record can be made, the contact is still reported through the
// test's other outputs.
void recordAfterCursor(LList* list, const Vector3& point, const Vector3& normal, CCollisionObject* a,
                       CCollisionObject* b, const char* expression) {
  CIntersection* record = createIntersectionRecord(point, normal, a, b);
  ASSERT_TEXT(record, expression);
  if (record) list->insertAfterCurrent(record);
}

// Scales the difference by its inverse length: from (0,0,0) to (3,0,4) the squared length is 25,
// the factor about 0.2 and the result about (0.6,0,0.8).
Vector3 unitTowards(const Vector3& from, const Vector3& to) {
  const Vector3 d = to - from;
  return d * fastInvSqrt(d.lengthSquared());
}

}  // namespace

// The hierarchy owns its root, its children and the three arrays. The position, orientation and
// model instance are borrowed and are left alone. The shapes must be released before the array
// that holds their pointers.
CCollisionSimpleHierarchy::~CCollisionSimpleHierarchy() {
  collisionSimpleHierarchyReleaseShape(pRootCollisionObject);
  pRootCollisionObject = nullptr;
  for (std::uint32_t i = 0; i < numChildCollisionObjects; ++i) collisionSimpleHierarchyReleaseShape(pChildCollisionObjects[i]);
  delete[] pChildCollisionObjects;
  delete[] pNodeMatrices;
  delete[] pNodePositions;
  pChildCollisionObjects = nullptr;
  pNodeMatrices = nullptr;
  pNodePositions = nullptr;
  numChildCollisionObjects = 0;
}

// Being unattached or incomplete is a valid state, so null pointers are passed over and only what
// is set gets checked.
void CCollisionSimpleHierarchy::validate() {
  if (position) ASSERT(isValidFloat(position->x) && isValidFloat(position->y) && isValidFloat(position->z));
  if (orientation)
    for (float v : orientation->M) ASSERT_TEXT(isValidFloat(v), "isValidFloat(M[i])");
  if (pRootCollisionObject) pRootCollisionObject->validate();
  for (std::uint32_t i = 0; i < numChildCollisionObjects; ++i)
    if (pChildCollisionObjects[i]) pChildCollisionObjects[i]->validate();
}

// ---- world frames ----

void CCollisionSimpleHierarchy::updateWorldTransform() {
  const std::uint32_t step = currentWorldFrame();
  // The first completed call in a world step does the work and later ones stop here, so a pose
  // changed after it reaches the node frames only in the next step.
  if (step == lastUpdateStep) return;
  if (pModelInst) {
    // Until the owner gives both pointers the frames have nothing to hang on: they wait.
    if (!position || !orientation) return;
    // The early returns leave lastUpdateStep as it was, so a later call in the same step tries
    // again instead of taking stale frames for current ones.
    CModel* pModel = pModelInst->GetModel();
    ASSERT(pModel);
    if (!pModel) return;
    ASSERT_TEXT(pModel->GetNumAnimNodes(), "pModelInst->GetNumAnimNodes()");
    if (pModel->GetNumAnimNodes() && pNodeMatrices && pNodePositions) {
      // Starts from the owner's transform with unit scale. The frames must be written before the
      // children's caches are refreshed below, since children on moving parts follow them.
      placeFrames(pModel->GetRootLodModel(0), *orientation, *position, Vector3(1.0f, 1.0f, 1.0f));
      countWorldTransformRecomputation();
    }
  }
  // A shape not attached yet has no world to compute.
  if (pRootCollisionObject && pRootCollisionObject->getPositionPointer()) pRootCollisionObject->updateWorldTransform();
  for (std::uint32_t i = 0; i < numChildCollisionObjects; ++i) {
    CCollisionObject* child = pChildCollisionObjects[i];
    if (child && child->getPositionPointer()) child->updateWorldTransform();
  }
  lastUpdateStep = step;
}

// Depth-first, child before sibling; an animated element takes its node's transform from
// the instance in place of its own local one.
void CCollisionSimpleHierarchy::placeFrames(CModelElement* element, const Matrix3x3& r, const Vector3& t,
                                            const Vector3& s) {
  const std::uint32_t numNodes = pModelInst->GetModel()->GetNumAnimNodes();
  // Siblings all build on the same r, t and s of their parent, while the recursive call passes the
  // combined values down. A null firstChild ends the descent because the loop body never runs.
  for (CModelElement* e = element; e; e = e->nextSibling) {
    Matrix3x3 rotation;
    Vector3 translation, scale;
    if (e->animNodeId != CModelElement::NO_ANIM_NODE) {
      const std::uint32_t index = e->animNodeId;
      ASSERT_TEXT(index < numNodes, "index < pModel->GetNumAnimNodes()");
      // Skipping here also skips the element's whole subtree, as the recursive call at the end of
      // the loop is not reached.
      if (index >= numNodes || !pModelInst->animNodes) continue;
      const TCascadedNode& node = pModelInst->animNodes[index];
      rotation = node.rotation.multiply(r);
      // The parent's scale applies first, then its rotation, then its translation. With node
      // translation (1,0,0), parent scale (2,2,2), no rotation and t = (10,0,0), the result is
      // (12,0,0).
      translation = Vector3(node.translation.x * s.x, node.translation.y * s.y, node.translation.z * s.z)
                        .multiplyByMatrix(r) +
                    t;
      scale = Vector3(node.scale.x * s.x, node.scale.y * s.y, node.scale.z * s.z);
      pNodeMatrices[index] = rotation;
      pNodePositions[index] = translation;
    } else {
      const TCascadedNode& local = e->local;
      rotation = local.rotation.multiply(r);
      translation = Vector3(local.translation.x * s.x, local.translation.y * s.y, local.translation.z * s.z)
                        .multiplyByMatrix(r) +
                    t;
      scale = Vector3(local.scale.x * s.x, local.scale.y * s.y, local.scale.z * s.z);
      // A top element without a node id fills frame 0, so that frame follows the owner. An
      // animated element with index 0 that is visited later overwrites it. updateWorldTransform
      // only comes here when the model has at least one animation node.
      if (!e->parent) {
        pNodeMatrices[0] = rotation;
        pNodePositions[0] = translation;
      }
    }
    placeFrames(e->firstChild, rotation, translation, scale);
  }
}

void CCollisionSimpleHierarchy::attach(CCollisionObject* shape, Vector3* pos, const Matrix3x3* orient) {
  // A shape that already has a position keeps it, so a child hung on a node frame is not pulled
  // back to the owner. It also means that a second call with other pointers does not move shapes
  // attached earlier.
  if (!shape || shape->getPositionPointer()) return;
  switch (shape->getType()) {
    case COLLISION_SPHERE: {
      auto* sphere = static_cast<CCollisionSphere*>(shape);
      sphere->position = pos;
      sphere->orientation = orient;
      break;
    }
    case COLLISION_CONVEXHULL: {
      auto* hull = static_cast<CCollisionConvexHull*>(shape);
      hull->position = pos;
      hull->orientation = orient;
      break;
    }
    case COLLISION_CYLINDER: {
      auto* cylinder = static_cast<CCollisionCylinder*>(shape);
      cylinder->position = pos;
      cylinder->orientation = orient;
      break;
    }
    // A nested hierarchy passes the pointers on to its own root and children. Its
    // getPositionPointer, checked above, is that of its root.
    case COLLISION_SIMPLEHIERARCHY: static_cast<CCollisionSimpleHierarchy*>(shape)->setTransform(pos, orient); break;
    // These types cannot be attached here. After the assertion the shape still has no position,
    // and updateWorldTransform passes over such shapes.
    case COLLISION_NONE:
    case COLLISION_INFINITE_RAY:
    case COLLISION_FINITE_RAY:
    case COLLISION_POLY:
    case COLLISION_HIERARCHY: ASSERT_TEXT(false, "0"); break;
    default: break;
  }
}

// Stores the pointers, not the values: the owner's position and orientation must outlive their use
// here, and the owner can move without calling this again.
void CCollisionSimpleHierarchy::setTransform(Vector3* pos, const Matrix3x3* orient) {
  position = pos;
  orientation = orient;
  attach(pRootCollisionObject, pos, orient);
  for (std::uint32_t i = 0; i < numChildCollisionObjects; ++i) attach(pChildCollisionObjects[i], pos, orient);
}

// ---- best-child static tests ----

bool CCollisionSimpleHierarchy::bestChild(int slot, CCollisionObject* other, Vector3* point, Vector3* normal,
                                          LList* list) {
  // point and normal are also passed to the root's test, so they may hold the root's contact when
  // no child counts. Callers should read them only after a true result.
  if (!placed(pRootCollisionObject)) return false;
  // The root hangs on the owner's position and orientation, not on the node frames: a test
  // the root rejects (most tests) needs no frames placed.
  pRootCollisionObject->updateWorldTransform();
  // The ranking below reads worldBase or worldCentre of the other shape, so its cache must be
  // current. For rays it reads the position and direction directly.
  if (slot != INDEX_INFINITE_RAY && slot != INDEX_FINITE_RAY) other->updateWorldTransform();
  if (!staticTestFor(pRootCollisionObject, slot, other, point, normal, nullptr)) return false;
  // Without children the root's contact is the answer, and the caller's list stays untouched.
  if (numChildCollisionObjects == 0) return true;
  updateWorldTransform();

  // What each child's contact is ranked by (smaller wins).
  Vector3 origin, along, here;
  switch (slot) {
    case INDEX_INFINITE_RAY:
      origin = *other->position;
      along = static_cast<CCollisionInfiniteRay*>(other)->direction;
      break;
    case INDEX_FINITE_RAY:
      origin = *other->position;
      along = *static_cast<CCollisionRay*>(other)->direction;
      break;
    case INDEX_SPHERE:
      // Contacts with a sphere are ranked by their distance from this hierarchy's root, not from
      // the sphere. Squared distances are enough, since 2 and 3 keep their order as 4 and 9.
      if (!pRootCollisionObject->getWorldPosition(&here)) ASSERT_TEXT(false, "0");
      break;
    case INDEX_CYLINDER:
      getWorldPosition(&here);
      // Contacts are ranked by how far they lie from the root towards the cylinder's base. With
      // the root at the origin and the base at (10,0,0), contacts at x = 4 and x = 6 score about 4
      // and 6, and the first wins.
      along = unitTowards(here, static_cast<CCollisionCylinder*>(other)->worldBase);
      break;
    case INDEX_CONVEXHULL:
      getWorldPosition(&here);
      along = unitTowards(here, static_cast<CCollisionConvexHull*>(other)->worldCentre);
      break;
    default: return false;
  }

  // Stays infinite until a child counts, so the comparison at the end doubles as the hit flag. The
  // strict less-than lets the lower index win a tie.
  float best = floatPositiveInfinity;
  LList scratch;
  for (std::uint32_t i = 0; i < numChildCollisionObjects; ++i) {
    CCollisionObject* child = pChildCollisionObjects[i];
    if (!child) continue;
    Vector3 p, n;
    // Only the cylinder test collects records; for the other slots the children get null and the
    // caller's list is not changed.
    LList* records = slot == INDEX_CYLINDER ? &scratch : nullptr;
    const bool hit = staticTestFor(child, slot, other, &p, &n, records);
    float score = floatPositiveInfinity;
    bool counts = hit;
    if (hit) {
      switch (slot) {
        case INDEX_INFINITE_RAY:
        case INDEX_FINITE_RAY:
          // Measures the contact along the ray. From the origin along (0,0,1), contacts at z = 5,
          // 3 and -2 score 5, 3 and -2: the last does not count and 3 wins.
          score = (p - origin).dot(along);
          counts = score > 0.0f;  // at or behind the origin is no contact ahead
          break;
        case INDEX_SPHERE: score = (p - here).lengthSquared(); break;
        case INDEX_CYLINDER: score = (p - here).dot(along); break;
        // Leaving out `here` is harmless to the ranking, because subtracting it would shift every
        // child's score by the same amount.
        case INDEX_CONVEXHULL: score = p.dot(along); break;
        default: break;
      }
    }
    if (counts && score < best) {
      best = score;
      *point = p;
      *normal = n;
      if (records) replaceRecords(&scratch, list);
    }
    // Drops a losing child's records so that the next child starts with an empty scratch list.
    // After a win the list is empty already.
    deleteIntersectionList(&scratch);
  }
  return best < floatPositiveInfinity;
}

bool CCollisionSimpleHierarchy::intersectInfiniteRay(CCollisionObject* other, Vector3* point, Vector3* normal,
                                                     LList* list) {
  return bestChild(INDEX_INFINITE_RAY, other, point, normal, list);
}
bool CCollisionSimpleHierarchy::intersectFiniteRay(CCollisionObject* other, Vector3* point, Vector3* normal,
                                                   LList* list) {
  return bestChild(INDEX_FINITE_RAY, other, point, normal, list);
}
bool CCollisionSimpleHierarchy::intersectSphere(CCollisionObject* other, Vector3* point, Vector3* normal,
                                                LList* list) {
  return bestChild(INDEX_SPHERE, other, point, normal, list);
}
bool CCollisionSimpleHierarchy::intersectCylinder(CCollisionObject* other, Vector3* point, Vector3* normal,
                                                  LList* list) {
  return bestChild(INDEX_CYLINDER, other, point, normal, list);
}
bool CCollisionSimpleHierarchy::intersectConvexHull(CCollisionObject* other, Vector3* point, Vector3* normal,
                                                    LList* list) {
  return bestChild(INDEX_CONVEXHULL, other, point, normal, list);
}

bool CCollisionSimpleHierarchy::intersectHierarchy(CCollisionObject* other, Vector3* point, Vector3* normal,
                                                   LList*) {
  // The roles swap: the other hierarchy runs the test and sees this object as its opponent. No
  // records are collected on this path.
  return other->intersectSimpleHierarchy(this, point, normal, nullptr);
}

bool CCollisionSimpleHierarchy::intersect(CCollisionObject* other, Vector3* point, Vector3* normal, LList* list) {
  // Second half of a double dispatch: the other shape's own type picks the test, and the method
  // called tells it what this object is. A null opponent counts as a miss.
  return other && other->intersectSimpleHierarchy(this, point, normal, list);
}

bool CCollisionSimpleHierarchy::intersectSimpleHierarchy(CCollisionObject* other, Vector3* point, Vector3* normal,
                                                         LList* list) {
  // The cast is unchecked, so other must really be a simple hierarchy. normal starts at zero
  // because the children's normals are summed into it, and it stays zero on a miss.
  auto* s = static_cast<CCollisionSimpleHierarchy*>(other);
  *normal = Vector3(0.0f, 0.0f, 0.0f);
  if (!placed(pRootCollisionObject) || !placed(s->pRootCollisionObject)) return false;
  Vector3 p, n;
  // Touching roots only open the way to the children. Without a child contact the answer is false,
  // unlike in bestChild, where a childless root answers for itself.
  if (!pRootCollisionObject->intersect(s->pRootCollisionObject, &p, &n, nullptr)) return false;
  Vector3 found[64];
  std::uint32_t numFound = 0;
  // There is one slot per child, so numFound cannot run past the end. Up to 64 children use the
  // stack array; 65 or more use the heap, which is why the release below compares with `found`.
  Vector3* points = numChildCollisionObjects <= 64 ? found : new Vector3[numChildCollisionObjects];
  for (std::uint32_t i = 0; i < numChildCollisionObjects; ++i) {
    CCollisionObject* child = pChildCollisionObjects[i];
    // Each child meets the whole of s, not just its root.
    if (!child || !child->intersect(s, &p, &n, nullptr)) continue;
    points[numFound++] = p;
    *normal += n;
    if (list) recordAfterCursor(list, p, n, this, s, "pNewIntersection");
  }
  if (numFound > 0) {
    *normal = *normal * fastInvSqrt(normal->lengthSquared());
    float farthest = -floatPositiveInfinity;
    // A second pass is needed because the direction is known only after all normals are summed.
    // Normals (1,0,0) and (0,1,0) give about (0.71,0.71,0); points (2,0,0) and (0,3,0) then
    // project to about 1.41 and 2.12, so the second is reported.
    for (std::uint32_t i = numFound; i-- > 0;) {
      const float along = points[i].dot(*normal);
      if (along > farthest) {
        farthest = along;
        *point = points[i];
      }
    }
  }
  if (points != found) delete[] points;
  return numFound > 0;
}

// ---- earliest-child swept tests ----

bool CCollisionSimpleHierarchy::earliestChild(int slot, CCollisionObject* other, const Vector3* thisMotion,
                                              const Vector3* otherMotion, Vector3* point, Vector3* normal,
                                              float* time, LList* list) {
  // As in bestChild, the outputs pass through the root's test first, so point, normal and time
  // mean something only after a true result.
  if (!placed(pRootCollisionObject)) return false;
  if (slot == INDEX_SPHERE) {
    pRootCollisionObject->updateWorldTransform();  // the node frames wait for a root hit
    other->updateWorldTransform();
  }
  // For a cylinder the root writes into the caller's list, and those records stand if there are no
  // children.
  LList* rootList = slot == INDEX_CYLINDER ? list : nullptr;
  if (!sweptTestFor(pRootCollisionObject, slot, other, thisMotion, otherMotion, point, normal, time, rootList))
    return false;
  if (slot == INDEX_SPHERE) updateWorldTransform();
  if (numChildCollisionObjects == 0) {
    // A childless root gets an extra record for a sphere, and for a cylinder unless the root is a
    // convex hull. The ray and hull slots add none.
    const bool records = slot == INDEX_SPHERE ||
                         (slot == INDEX_CYLINDER && pRootCollisionObject->getType() != COLLISION_CONVEXHULL);
    if (records && list) recordAfterCursor(list, *point, *normal, other, this, "pI");
    return true;
  }
  float best = floatPositiveInfinity;
  // Clears the root's records, and anything the list held before, so that only child contacts
  // remain.
  if (slot == INDEX_CYLINDER) deleteIntersectionList(list);
  LList scratch;
  for (std::uint32_t i = 0; i < numChildCollisionObjects; ++i) {
    CCollisionObject* child = pChildCollisionObjects[i];
    if (!child) continue;
    Vector3 p, n;
    float t = 0.0f;
    // An infinite ray collects no records. The scratch list then stays empty, and a winning child
    // merely clears the caller's list.
    LList* records = slot == INDEX_INFINITE_RAY ? nullptr : &scratch;
    const bool hit = sweptTestFor(child, slot, other, thisMotion, otherMotion, &p, &n, &t, records);
    if (slot == INDEX_CYLINDER)
      handRecordsOver(&scratch, list);  // every hitting child's records
    else if (hit && t < best)
      replaceRecords(&scratch, list);
    deleteIntersectionList(&scratch);
    // best may change only after the records above were chosen by the same comparison; updating it
    // earlier would make the winner lose its records. For times 0.6, 0.25 and 0.25 the second
    // child wins, as a tie does not replace it.
    if (hit && t < best) {
      best = t;
      *point = p;
      *normal = n;
      *time = t;
    }
  }
  return best < floatPositiveInfinity;
}

bool CCollisionSimpleHierarchy::intersectTemporalInfiniteRay(CCollisionObject* other, const Vector3* thisMotion,
                                                             const Vector3* otherMotion, Vector3* point,
                                                             Vector3* normal, float* time, LList* list) {
  return earliestChild(INDEX_INFINITE_RAY, other, thisMotion, otherMotion, point, normal, time, list);
}
bool CCollisionSimpleHierarchy::intersectTemporalFiniteRay(CCollisionObject* other, const Vector3* thisMotion,
                                                           const Vector3* otherMotion, Vector3* point,
                                                           Vector3* normal, float* time, LList* list) {
  return earliestChild(INDEX_FINITE_RAY, other, thisMotion, otherMotion, point, normal, time, list);
}
bool CCollisionSimpleHierarchy::intersectTemporalSphere(CCollisionObject* other, const Vector3* thisMotion,
                                                        const Vector3* otherMotion, Vector3* point, Vector3* normal,
                                                        float* time, LList* list) {
  return earliestChild(INDEX_SPHERE, other, thisMotion, otherMotion, point, normal, time, list);
}
bool CCollisionSimpleHierarchy::intersectTemporalCylinder(CCollisionObject* other, const Vector3* thisMotion,
                                                          const Vector3* otherMotion, Vector3* point,
                                                          Vector3* normal, float* time, LList* list) {
  return earliestChild(INDEX_CYLINDER, other, thisMotion, otherMotion, point, normal, time, list);
}
bool CCollisionSimpleHierarchy::intersectTemporalConvexHull(CCollisionObject* other, const Vector3* thisMotion,
                                                            const Vector3* otherMotion, Vector3* point,
                                                            Vector3* normal, float* time, LList* list) {
  return earliestChild(INDEX_CONVEXHULL, other, thisMotion, otherMotion, point, normal, time, list);
}

bool CCollisionSimpleHierarchy::intersectTemporalHierarchy(CCollisionObject* other, const Vector3* thisMotion,
                                                           const Vector3* otherMotion, Vector3* point,
                                                           Vector3* normal, float* time, LList*) {
  // The motions swap together with the roles, since the other hierarchy is now the one whose
  // motion comes first.
  return other->intersectTemporalSimpleHierarchy(this, otherMotion, thisMotion, point, normal, time, nullptr);
}

bool CCollisionSimpleHierarchy::intersectTemporalSimpleHierarchy(CCollisionObject* other, const Vector3* thisMotion,
                                                                 const Vector3* otherMotion, Vector3* point,
                                                                 Vector3* normal, float* time, LList* list) {
  auto* s = static_cast<CCollisionSimpleHierarchy*>(other);
  *normal = Vector3(0.0f, 0.0f, 0.0f);
  if (!placed(pRootCollisionObject) || !placed(s->pRootCollisionObject)) return false;
  Vector3 p, n;
  float t = 0.0f;
  if (!pRootCollisionObject->intersectTemporal(s->pRootCollisionObject, thisMotion, otherMotion, &p, &n, &t,
                                               nullptr))
    return false;
  if (t > 1.0f) return false;  // the roots meet only after this step
  *time = floatPositiveInfinity;
  // time was just set to infinity so that the first child hit always beats it. If no child hits,
  // it stays infinite and normal stays zero.
  bool hit = false;
  for (std::uint32_t i = 0; i < numChildCollisionObjects; ++i) {
    CCollisionObject* child = pChildCollisionObjects[i];
    if (!child || !child->intersectTemporal(s, thisMotion, otherMotion, &p, &n, &t, nullptr)) continue;
    hit = true;
    if (list) recordAfterCursor(list, p, n, this, s, "pNewIntersection");
    // Only the earliest contact reaches the outputs, with that child's own normal and no summing
    // as in the static pair test. The list still gets a record for each child that hits.
    if (t < *time) {
      *time = t;
      *point = p;
      *normal = n;
    }
  }
  return hit;
}

bool CCollisionSimpleHierarchy::intersectTemporalWater(CCollisionObject* other, const Vector3* thisMotion,
                                                       const Vector3* otherMotion, Vector3* point, Vector3* normal,
                                                       float* time, LList*) {
  // A hit on the root is the final answer here; children are not asked and no records are passed
  // on.
  return placed(pRootCollisionObject) &&
         pRootCollisionObject->intersectTemporal(other, thisMotion, otherMotion, point, normal, time, nullptr);
}

// ---- the root's answers ----

bool CCollisionSimpleHierarchy::getPosition(Vector3* out) {
  // Without a root, out is left unwritten, so callers must check the result before reading it.
  return pRootCollisionObject && pRootCollisionObject->getPosition(out);
}
bool CCollisionSimpleHierarchy::getCentre(Vector3* out) {
  return pRootCollisionObject && pRootCollisionObject->getCentre(out);
}
bool CCollisionSimpleHierarchy::getBoundingRadius(float* out) {
  return pRootCollisionObject && pRootCollisionObject->getBoundingRadius(out);
}
bool CCollisionSimpleHierarchy::getWorldPosition(Vector3* out) {
  // Refreshes the root's cache before reading it, but not the node frames, which keeps it cheap
  // enough for the ranking in bestChild.
  if (!placed(pRootCollisionObject)) return false;
  pRootCollisionObject->updateWorldTransform();
  pRootCollisionObject->getWorldPosition(out);
  return true;
}
bool CCollisionSimpleHierarchy::isInsideBox(const Vector3* min, const Vector3* max) {
  return pRootCollisionObject && pRootCollisionObject->isInsideBox(min, max);
}
bool CCollisionSimpleHierarchy::isInsideRect(float minX, float minY, float maxX, float maxY, float margin) {
  return pRootCollisionObject && pRootCollisionObject->isInsideRect(minX, minY, maxX, maxY, margin);
}
bool CCollisionSimpleHierarchy::isInsideRectCorners(const Vector3* min, const Vector3* max, float margin) {
  return pRootCollisionObject && pRootCollisionObject->isInsideRectCorners(min, max, margin);
}
bool CCollisionSimpleHierarchy::overlapsRect(float minX, float minY, float maxX, float maxY, float margin) {
  return pRootCollisionObject && pRootCollisionObject->overlapsRect(minX, minY, maxX, maxY, margin);
}
Vector3* CCollisionSimpleHierarchy::getPositionPointer() {
  // A null result means "not attached" to placed() and attach(). The root decides this, so a
  // hierarchy without a root counts as unattached even after setTransform.
  return pRootCollisionObject ? pRootCollisionObject->getPositionPointer() : nullptr;
}
Vector3* CCollisionSimpleHierarchy::getOffset(Vector3* out) {
  if (pRootCollisionObject) return pRootCollisionObject->getOffset(out);
  *out = Vector3(0.0f, 0.0f, 0.0f);
  return out;
}
float* CCollisionSimpleHierarchy::projectOntoAxis(const Vector3* axis, float* outInterval) {
  if (pRootCollisionObject) return pRootCollisionObject->projectOntoAxis(axis, outInterval);
  // Both ends at +infinity put the interval beyond any finite one: compared with [-1,1], its lower
  // end lies above 1, so the two do not overlap.
  outInterval[0] = outInterval[1] = floatPositiveInfinity;
  return outInterval;
}

void CCollisionSimpleHierarchy::renderDebug() {
  // Refreshing first lets the shapes be drawn where this step has them, even if no test has run
  // yet.
  updateWorldTransform();
  if (drawRootShapes && pRootCollisionObject) pRootCollisionObject->renderDebug();
  if (!drawChildShapes) return;
  for (std::uint32_t i = 0; i < numChildCollisionObjects; ++i)
    if (pChildCollisionObjects[i]) pChildCollisionObjects[i]->renderDebug();
}

bool CCollisionSimpleHierarchy::checkDebugRender() {
  // The shapes' own results are not used; the answer is true even without a root.
  if (pRootCollisionObject) pRootCollisionObject->checkDebugRender();
  for (std::uint32_t i = 0; i < numChildCollisionObjects; ++i)
    if (pChildCollisionObjects[i]) pChildCollisionObjects[i]->checkDebugRender();
  return true;
}
