// The tree clumps' module functions (load, free, reset, update of a level's clumps) and the
// life of one tree-clump object: creation, its elements and collision shapes, destruction.
#include "GameObjects/GameClump.h"

#include "GameManagement/GameObjectManager.h"
#include "GameObjects/Clump.h"
#include "GameObjects/ClumpManager.h"
#include "GameObjects/CollisionHierarchy.h"
#include "GameObjects/CollisionHierarchyBuilder.h"
#include "GameObjects/CollisionObjectResourceManager.h"
#include "GameObjects/CollisionSimpleShapes.h"
#include "GameObjects/CollisionSphere.h"
#include "R3Adudez/Model.h"
#include "R3Adudez/ModelClump.h"
#include "R3Adudez/ModelInst.h"
#include "ai/WorldMgr.h"
#include "utility/vectormath.h"
#include "global/ProjectData.h"
#include "utility/Assert.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

namespace {

constexpr std::uint32_t COLLISION_MANAGER = 0x81000000;
constexpr std::uint32_t HIERARCHY_LEAF_LIMIT = 10;
// Replaces a negative hit point value in a clump type; a type with 0 keeps its 0.
constexpr float DEFAULT_HIT_POINTS = 200.0f;
constexpr std::int32_t MAX_TEAM = 7;

CClumpManager* d_pClumpManager = nullptr;

// An element's shape goes back to the collision manager's slot it holds.
void releaseElementShape(CCollisionObject* shape) {
  if (!shape) return;
  const std::uint32_t handle = shape->getResourceHandle();
  // The object manager is asked first, then the collision manager directly. Each successful
  // release ends the function, because the shape is then no longer ours to delete. Plain delete is
  // left for a shape with handle 0 or one that neither manager took back.
  if (handle && theObjectManager && theObjectManager->releaseResource(handle)) return;
  CCollisionObjectResourceManager* manager = CCollisionObject::getResourceManager();
  if (handle && manager && manager->releaseResource(handle)) return;
  delete shape;
}

// The shapes the leaves of the tree wrap (the nodes do not own them).
void collectLeafShapes(CCollisionHierarchy* node, std::vector<CCollisionObject*>* out) {
  // Siblings are walked by the loop and children by recursion, so the call depth follows the depth
  // of the tree, not its width. A node with children counts as an inner node and its own object is
  // not collected.
  for (; node; node = node->d_pSibling) {
    if (node->d_pChild)
      collectLeafShapes(node->d_pChild, out);
    else if (node->d_pMyCollObj)
      out->push_back(node->d_pMyCollObj);
  }
}

// The level's clump objects in creation order. Each element's data pointer holds a resource handle
// cast to a pointer, not an address: it must be cast back and acquired, never dereferenced or
// deleted. Being a local static, the list is constructed on first use.
LList& clumpObjects() {
  static LList s;
  return s;
}

void setInstanceName(CGameObject* object, std::uint32_t type, std::uint32_t clump) {
  char name[32];
  // Type 3, clump 12 becomes "Clump_003_012". The 3 is a minimum width, so clump 1000 prints all
  // four digits; even two ten-digit numbers need only 28 bytes with the terminator.
  std::snprintf(name, sizeof name, "Clump_%03u_%03u", type, clump);
  // Through the manager, so that the name table follows the new name.
  if (theObjectManager) {
    theObjectManager->renameObject(object, name);
    return;
  }
  // Without a manager the name is replaced by hand. The object owns the array, so the old one is
  // freed before the new one takes its place.
  delete[] object->pInstanceName;
  object->pInstanceName = new char[std::strlen(name) + 1];
  std::strcpy(object->pInstanceName, name);
}

// True only when the manager exists, the call succeeds and the pointer is not null, so callers may
// use the result without another test.
bool acquire(std::uint32_t handle, CResource** out) {
  return theObjectManager && theObjectManager->acquireResource(handle, out) && *out;
}

// A shape of the collision manager, instantiated and acquired; null (reported, nothing kept)
// when either step fails.
template <typename Shape>
Shape* instantiateShape(std::uint32_t typeId, const char* instantiateFailed, const char* acquireFailed) {
  std::uint32_t handle = 0;
  if (!theObjectManager || !theObjectManager->instantiateByTypeId(COLLISION_MANAGER, typeId, &handle)) {
    assertFailedMsg(instantiateFailed, "0", __FILE__, __LINE__);
    return nullptr;
  }
  CResource* resource = nullptr;
  if (!acquire(handle, &resource)) {
    // The caller never learns this handle, so the new instance has to be given back here or it
    // would stay allocated.
    theObjectManager->releaseResource(handle);
    assertFailedMsg(acquireFailed, "0", __FILE__, __LINE__);
    return nullptr;
  }
  // The cast gives null when the type id produced another class than Shape. The instance is then
  // released as well, and the caller sees the same null as for the other failures.
  auto* shape = dynamic_cast<Shape*>(resource);
  ASSERT(shape);
  if (!shape) theObjectManager->releaseResource(handle);
  return shape;
}

}  // namespace

std::int32_t CGameClump::s_numBurning = 0;
std::int32_t CGameClump::s_maxBurning = CGameClump::MAX_BURNING;

// ---------------------------------------------------------------------------
// Module functions.

CClumpManager* getGameClumpManager() { return d_pClumpManager; }
LList* getGameClumpObjects() { return &clumpObjects(); }

// Expects freeGameClumps to have run for the previous level, since the manager pointer is
// overwritten here. Once the file has loaded and an object manager exists the result is true, even
// if single clumps could not be created; those are skipped.
bool loadGameClumps(const char* fileName, bool highDetail) {
  if (!fileName || !*fileName) return false;
  clumpObjects().removeAllListElements();
  // Fires of the level left behind went with its objects: a stale count would keep this
  // level's elements from burning.
  CGameClump::s_numBurning = 0;
  d_pClumpManager = new (std::nothrow) CClumpManager(getProjData()->getAudioManager());
  ASSERT(d_pClumpManager);
  if (!d_pClumpManager) return false;
  // The default distances are set before load() so that they are already in place while the file
  // is read.
  d_pClumpManager->defaultFadeFar = 6000.0f;
  d_pClumpManager->defaultFadeNear = 5000.0f;
  d_pClumpManager->defaultNearModelFar = 2000.0f;
  d_pClumpManager->defaultNearModelNear = 1500.0f;
  CGameClump::s_maxBurning = highDetail ? CGameClump::MAX_BURNING_HIGH_DETAIL : CGameClump::MAX_BURNING;

  // On failure the manager stays allocated and getGameClumpManager() still returns it;
  // freeGameClumps deletes it.
  if (!d_pClumpManager->load(fileName)) {
    assertFailedMsg("Failed to load clumps file (non-fatal)", "0", __FILE__, __LINE__);
    return false;
  }
  CGameObjectManager* pObjectManager = theObjectManager;
  ASSERT(pObjectManager);
  if (!pObjectManager) return false;
  for (std::uint32_t t = 0; t < d_pClumpManager->getNumClumpTypes(); ++t) {
    CClumpType* pClumpType = d_pClumpManager->getClumpType(t);
    ASSERT(pClumpType);
    if (!pClumpType) continue;
    for (std::uint32_t i = 0; i < pClumpType->numClumps; ++i) {
      std::uint32_t handle = 0;
      // The clump's address travels as a variable argument and is read back in
      // CGameClump::initialise with va_arg as a CClump*, so the two types must stay in step. The
      // object keeps this pointer and copies nothing, so the clump list must not move while the
      // objects use it.
      const bool created =
          pObjectManager->createObjectOfTypeWithHandle(&handle, CGameClump::TYPE_ID, 0, &pClumpType->pClumpList[i]);
      ASSERT(created);
      if (!created) continue;
      CResource* resource = nullptr;
      const bool acquired = acquire(handle, &resource);
      ASSERT(acquired);
      if (!acquired) continue;
      LList& list = clumpObjects();
      // Moving the cursor to the tail makes the insertion an append, so the list runs by type and
      // then by clump index.
      list.pCurrent = list.pTail;
      list.insertAfterCurrent(reinterpret_cast<void*>(static_cast<std::uintptr_t>(handle)));
      setInstanceName(static_cast<CGameObject*>(resource), t, i);
    }
  }
  return true;
}

void freeGameClumps() {
  CGameClump::s_numBurning = 0;
  if (!d_pClumpManager) return;
  // The handle list is not emptied here. Reset and update return early once the manager pointer is
  // null, so the old handles are not walked, and the next load or resetGameClumpModule clears
  // them.
  d_pClumpManager->free();
  delete d_pClumpManager;
  d_pClumpManager = nullptr;
}

void resetGameClumps() {
  if (!d_pClumpManager) return;
  for (LListElement* e = clumpObjects().pHead; e; e = e->next) {
    CResource* resource = nullptr;
    if (!acquire(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(e->pData)), &resource)) {
      assertFailedMsg("Failed to acquire clump game object for reset", "0", __FILE__, __LINE__);
      continue;
    }
    auto* clump = dynamic_cast<CGameClump*>(resource);
    if (clump) clump->resetClump();
  }
  d_pClumpManager->releaseEffects();
}

void updateGameClumps() {
  if (!d_pClumpManager) return;
  d_pClumpManager->update();
  // The elements' falls, fires and deaths advance here, each logic step: they change hit
  // points and collision shapes, which must not wait for a pass that is drawn.
  for (LListElement* e = clumpObjects().pHead; e; e = e->next) {
    CResource* resource = nullptr;
    // A handle that no longer resolves is passed over quietly, as this runs each logic step;
    // resetGameClumps reports the same case.
    if (!acquire(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(e->pData)), &resource)) continue;
    auto* clump = dynamic_cast<CGameClump*>(resource);
    // The action list is tested first, so a clump with nothing in progress costs only its lookup.
    if (clump && clump->d_enabled && clump->d_actionList.pHead) clump->updateActions();
  }
}

void resetGameClumpModule() {
  freeGameClumps();
  clumpObjects().removeAllListElements();
  CGameClump::s_numBurning = 0;
  // The limit also returns to the normal value; otherwise a high detail load would leave its
  // larger one behind.
  CGameClump::s_maxBurning = CGameClump::MAX_BURNING;
}

// ---------------------------------------------------------------------------
// The object.

CGameClump::CGameClump() {
  d_typeId = TYPE_ID;
  // Most of these are provisional: initialise sets mass, both damage energies and the damage
  // threshold to other values, so changing them here has no effect on an initialised clump. The
  // knockback velocity is not set again there and stays at 100.
  mass = 100.0f;
  energyToDamage = 0.0f;
  energyToDamageStationary = 0.0f;
  damageThreshold = 1.0f;
  passThru = PENETRABLE_SLOWED;
  maxVelocity = 0.0f;
  maxKnockbackVelocity = 100.0f;
  movable = false;
}

CResource* CGameClump::factory(std::uint32_t) { return new (std::nothrow) CGameClump; }

CClumpType* CGameClump::getClumpType() const { return d_pClump ? d_pClump->getClumpType() : nullptr; }

std::uint32_t CGameClump::numElements() const {
  // The smaller of the two counts is used, so an index below it is valid for both: 12 elements
  // with 8 instances give 8. An object without clump data has 0 elements.
  return d_pClump && d_pClump->d_pClump ? std::min(d_pClump->d_pClump->numElements, d_pClump->d_numInstances) : 0;
}

CModelInst* CGameClump::elementInstance(std::uint32_t id) const {
  // This test also covers a missing clump, because the count is then 0 and no id passes. The
  // returned instance may itself be null, which buildElements checks.
  if (id >= numElements()) return nullptr;
  return d_pClump->d_pClump->pElementList[id].pModelInst;
}

CCollisionHierarchy* CGameClump::hierarchy() const {
  // The type is compared before the static cast because a ghost holds a collision point here, not
  // a tree. Ghosts and objects whose build failed both yield null.
  if (!d_pCollisionObject || d_pCollisionObject->getType() != CCollisionObject::COLLISION_HIERARCHY) return nullptr;
  return static_cast<CCollisionHierarchy*>(d_pCollisionObject);
}

bool CGameClump::isGhost() const {
  const CClumpType* type = getClumpType();
  // An objectType of 2 is a ghost only without the CLUMP_FIRE_WEAPON flag. With the flag it goes
  // through the normal element build and gets a sphere for each element.
  return type && type->objectType == 2 && !(type->flags & CLUMP_FIRE_WEAPON);
}

// Clumps of one type share a key. An object without a clump returns 0, the same as type 0.
std::uint32_t CGameClump::getRenderKey() { return d_pClump ? d_pClump->d_type : 0; }

bool CGameClump::GetCurrentPosition(Vector3& out) {
  if (!d_pClump || !d_pClump->d_pClump) return false;
  out = d_pClump->d_pClump->centre;
  return true;
}

bool CGameClump::initialise(std::uint32_t ownerHandle, std::va_list* args) {
  d_ownerHandle = ownerHandle;
  d_enabled = true;
  d_pCollisionObject = nullptr;
  d_pPhysicsObject = nullptr;
  d_pElements = nullptr;
  d_pTreeElements = nullptr;
  // With no argument list the object has no clump and no type: no elements are built, yet
  // initialise still returns true.
  d_pClump = args ? va_arg(*args, CClump*) : nullptr;
  CClumpType* type = getClumpType();
  ASSERT(type);
  if (type) {
    // The limit is inclusive: team 7 is accepted, while 8 is reported and replaced by 2.
    if (type->team <= static_cast<std::uint32_t>(MAX_TEAM)) {
      d_team = static_cast<std::int32_t>(type->team);
    } else {
      assertFailedMsg("Invalid team for clump", "team < 8", __FILE__, __LINE__);
      d_team = 2;
    }
    // The default is written into the type itself, which all its clumps share, so later clumps
    // find 200 already there. It must happen before buildElements, which copies the value into
    // each element.
    if (type->hitPoints < 0.0f) type->hitPoints = DEFAULT_HIT_POINTS;
  }
  d_ripplePhase = 0.0f;
  // The result is ignored on purpose of the flow: a clump whose shapes could not be built still
  // exists as an object, only without a collision object.
  if (type) buildElements();
  movable = false;
  energyToDamage = 0.4f;
  energyToDamageStationary = 0.4f;
  damageThreshold = 0.0f;
  passThru = PENETRABLE_SLOWED;
  maxVelocity = 0.0f;
  mass = 500.0f;
  return true;
}

bool CGameClump::buildGhost() {
  auto* collObj = instantiateShape<CCollisionPoint>(CCollisionObject::COLLISION_POINT,
                                                    "Failed to instantiate collision point for ghost clump",
                                                    "Failed to acquire collision point for ghost clump");
  if (!collObj) return false;
  // Ghosts are never tested; the point only files the object, at the clump's centre.
  collObj->position = &d_pClump->d_pClump->centre;
  d_pCollisionObject = collObj;
  d_collisionFlags.d_collidable = false;
  return true;
}

CCollisionObject* CGameClump::buildSphere(std::uint32_t i, CModelInst* inst) {
  CGameClumpElement& element = d_pElements[i];
  const CClumpElement& clumpElement = d_pClump->d_pClump->pElementList[i];
  // The model of the element's current state is preferred. A state outside the table or an empty
  // entry falls back to the instance's own model; with no model at all the sphere sits at the
  // instance's position with radius 0.
  const CModel* model = clumpElement.currentState < MAX_CLUMP_ELEMENT_STATES
                            ? clumpElement.pModelList[clumpElement.currentState]
                            : nullptr;
  if (!model) model = inst->GetModel();
  element.collisionCentre = inst->transform.translation + (model ? model->centre : Vector3());
  auto* pSphere = instantiateShape<CCollisionSphere>(CCollisionObject::COLLISION_SPHERE,
                                                     "Failed to instantiate collision sphere for clump elem",
                                                     "Failed to acquire collision sphere for clump elem");
  if (!pSphere) return nullptr;
  const Vector3& s = inst->transform.scale;
  // The sphere holds addresses, not copies: its position lives in d_pElements and its rotation in
  // the model instance. Neither may be reallocated while the sphere is in use.
  pSphere->position = &element.collisionCentre;
  pSphere->orientation = &inst->transform.rotation;
  // The largest scale axis is taken, since a sphere has only one radius. Scale (1, 2, 1.5) with
  // model radius 3 and a size factor of 0.5 gives 2 * 3 * 0.5 = 3.
  pSphere->radius = std::max({s.x, s.y, s.z}) * (model ? model->radius : 0.0f) *
                    getWorldMgr()->d_trees.collisionsizefudge;
  return pSphere;
}

bool CGameClump::buildElements() {
  CClumpType* type = getClumpType();
  if (!type || !d_pClump->d_pClump) return false;
  if (isGhost()) return buildGhost();

  const std::uint32_t n = numElements();
  auto** ppCObj = new (std::nothrow) CCollisionObject*[n == 0 ? 1 : n]();
  auto* pIds = new (std::nothrow) std::uint32_t[n == 0 ? 1 : n]();
  ASSERT(ppCObj);
  ASSERT(pIds);
  d_pElements = new (std::nothrow) CGameClumpElement[n == 0 ? 1 : n];
  ASSERT(d_pElements);
  // Only objectType 0 gets this array; for the other types the pointer stays null, so test it or
  // the type before use.
  if (type->objectType == 0) d_pTreeElements = new (std::nothrow) CGameClumpTreeElement[n == 0 ? 1 : n];
  // Deleting a null array does nothing, so both temporaries can be freed whichever allocation
  // failed. The member arrays are left to the destructor.
  if (!ppCObj || !pIds || !d_pElements || (type->objectType == 0 && !d_pTreeElements)) {
    delete[] ppCObj;
    delete[] pIds;
    return false;
  }

  bool complete = true;
  // Counts the shapes finished so far. If element 3 fails, built is 3 and exactly shapes 0 to 2
  // are given back.
  std::uint32_t built = 0;
  for (std::uint32_t i = 0; i < n && complete; ++i) {
    CGameClumpElement& element = d_pElements[i];
    // The conversion drops the fraction: 12.9 becomes 12.
    element.hitPoints = static_cast<std::int32_t>(type->hitPoints);
    CModelInst* pElemInst = elementInstance(i);
    ASSERT(pElemInst);
    if (!pElemInst) {
      complete = false;
      break;
    }
    TCascadedNode& node = pElemInst->transform;
    if (type->objectType == 0) {
      for (float v : node.rotation.M) ASSERT_TEXT(isValidFloat(v), "isValidFloat(M[i])");
      d_pTreeElements[i].fallen = false;
      // Keeps the standing orientation as a quaternion while the instance still has its initial
      // rotation.
      matrixToQuaternion(node.rotation, d_pTreeElements[i].uprightRotation);
    }
    CCollisionObject* shape = nullptr;
    if (type->objectType != 2) {
      const CModel* model = pElemInst->GetModel();
      const bool hasLod1 = model && model->GetRootLodModel(1) != nullptr;
      // The shape is built from LOD 1 when the model has one, otherwise from LOD 0. A failed
      // attempt sets shape back to null, which sends the element on to the bounding sphere below.
      if (createCollisionObjectForModel(pElemInst, &shape, &node.translation, &node.rotation, hasLod1 ? 1 : 0))
        element.collisionCentre = node.translation;
      else
        shape = nullptr;
    }
    if (!shape) shape = buildSphere(i, pElemInst);
    if (!shape) {
      complete = false;
      break;
    }
    ppCObj[i] = shape;
    // The id given to the tree is the element's index, so it must match the order of d_pElements.
    pIds[i] = i;
    built = i + 1;
  }

  if (!complete) {
    // No collision object: the object takes no part in collisions and is kept out of the
    // landscape tree, and the shapes made so far are given back.
    for (std::uint32_t i = 0; i < built; ++i) releaseElementShape(ppCObj[i]);
    delete[] ppCObj;
    delete[] pIds;
    d_pCollisionObject = nullptr;
    d_collisionFlags.d_collidable = false;
    return false;
  }

  std::uint32_t c = 0;
  d_hierarchyOutA = d_hierarchyOutB = 0;
  // A clump without elements has nothing to collide with.
  CCollisionHierarchy* root =
      n == 0 ? nullptr
             : CCollisionHierarchy::buildHierarchyFromObjects(ppCObj, pIds, n, HIERARCHY_LEAF_LIMIT, &d_hierarchyOutA,
                                                              &d_hierarchyOutB, &c);
  ASSERT(c == 0);
  if (!root) {
    // The refused build left the array as it was: the shapes go back.
    for (std::uint32_t i = 0; i < n; ++i) releaseElementShape(ppCObj[i]);
    d_collisionFlags.d_collidable = false;
  }
  d_pCollisionObject = root;
  // Only the temporary arrays go here. After a successful build the shapes live on in the leaves,
  // and the destructor collects them from there.
  delete[] ppCObj;
  delete[] pIds;
  return d_pCollisionObject != nullptr;
}

CGameClump::~CGameClump() {
  d_actionList.removeAllListElements();
  delete[] d_pElements;
  d_pElements = nullptr;
  delete[] d_pTreeElements;
  d_pTreeElements = nullptr;
  if (d_pCollisionObject) {
    // Type and handle are read first, because the collision object must not be touched once it has
    // been released.
    const std::uint32_t type = d_pCollisionObject->getType();
    const std::uint32_t handle = d_pCollisionObject->getResourceHandle();
    if (type == CCollisionObject::COLLISION_HIERARCHY) {
      // The tree goes first, then the element shapes its leaves wrapped; the bounding
      // spheres stay in their pool until the collision manager goes.
      auto* root = static_cast<CCollisionHierarchy*>(d_pCollisionObject);
      // The shape pointers are gathered while the nodes still exist; after the root is released
      // there would be no way left to reach them.
      std::vector<CCollisionObject*> shapes;
      collectLeafShapes(root->d_pChild, &shapes);
      if (handle && theObjectManager)
        theObjectManager->releaseResource(handle);
      else
        delete root;
      for (CCollisionObject* shape : shapes) releaseElementShape(shape);
    } else if (type == CCollisionObject::COLLISION_POINT) {
      if (handle && theObjectManager) theObjectManager->releaseResource(handle);
    } else {
      assertFailedMsg("Unexpected clump collision object type", "0", __FILE__, __LINE__);
    }
    d_pCollisionObject = nullptr;
  }
}
