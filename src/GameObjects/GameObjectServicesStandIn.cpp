// Stand-in resource managers and collision shapes (see the header).
#include "GameObjects/GameObjectServicesStandIn.h"

#include "GameManagement/GameObjectManager.h"
#include "GameManagement/Resource.h"
#include "GameObjects/CollisionObjectResourceManager.h"
#include "GameObjects/CollisionSphere.h"
#include "R3Adudez/Model.h"
#include "R3Adudez/ModelInst.h"
#include "utility/Assert.h"

#include <algorithm>
#include <cstring>

// ---------------------------------------------------------------------------
// Resource managers.

std::uint32_t CStandInResourceManager::s_initialiseCounter = 0;

// The table gets its full size here and does not grow, so tableSize caps how many resources can be
// live at once.
CStandInResourceManager::CStandInResourceManager(std::uint32_t managerId, std::uint32_t tableSize,
                                                 bool noneIndexIsEmpty)
    : m_id(managerId), m_noneIndexIsEmpty(noneIndexIsEmpty), m_slots(tableSize, nullptr) {}

CStandInResourceManager::~CStandInResourceManager() { releaseAll(); }

// The type id joins the manager's id with the index bits of typeNumber; bits outside MASK_INDEX
// are dropped. Type numbers should be distinct, because kindOf returns the first match.
void CStandInResourceManager::addKind(const char* name, std::uint32_t typeNumber, Factory factory) {
  TKind kind{};
  kind.definition.typeId = m_id | (typeNumber & MASK_INDEX);
  kind.definition.setName(name);
  kind.factory = factory;
  m_kinds.push_back(kind);
}

// A name already known yields its existing type id, so repeated calls add no second kind. A new
// name is numbered one past the current count: with three kinds present it gets 4. On false, out
// is not written.
bool CStandInResourceManager::addDefinition(const char* name, TObjectDefinition* out) {
  if (!m_runtimeFactory || !name) return false;
  std::uint32_t existing = 0;
  if (!getTypeIdByName(name, &existing)) {
    addKind(name, static_cast<std::uint32_t>(m_kinds.size() + 1), m_runtimeFactory);
    existing = m_kinds.back().definition.typeId;
  }
  out->typeId = existing;
  out->setName(name);
  return true;
}

const CStandInResourceManager::TKind* CStandInResourceManager::kindOf(std::uint32_t typeId) const {
  for (const TKind& kind : m_kinds)
    if (kind.definition.typeId == typeId) return &kind;
  return nullptr;
}

// Takes the lowest free slot and fails when the table is full. The handle is made from the slot
// number, so a handle that was released can later name a different object.
bool CStandInResourceManager::instantiateResource(std::uint32_t typeId, std::uint32_t* outHandle,
                                                  std::uint32_t /*flag*/) {
  if (!ownsTypeId(typeId)) return false;
  const TKind* kind = kindOf(typeId);
  if (!kind || !kind->factory) return false;
  for (std::uint32_t i = 0; i < m_slots.size(); ++i) {
    if (m_slots[i]) continue;
    // The factory runs before the slot is filled, so a null result leaves the table unchanged. The
    // object gets its handle only afterwards and cannot use it in its constructor.
    CResource* object = kind->factory(typeId);
    if (!object) return false;
    m_slots[i] = object;
    object->setResourceHandle(makeHandle(i));
    *outHandle = makeHandle(i);
    return true;
  }
  return false;
}

bool CStandInResourceManager::releaseResource(std::uint32_t resourceHandle) {
  // With this option the none index stands for an empty resource: releasing it succeeds with
  // nothing done, while acquiring it fails.
  if (m_noneIndexIsEmpty && indexOf(resourceHandle) == INDEX_NONE) return true;
  std::uint32_t index = 0;
  if (!slotIndexOf(resourceHandle, static_cast<std::uint32_t>(m_slots.size()), "resource < tableSize", &index))
    return false;
  if (!m_slots[index]) return false;
  // The slot is cleared after the destructor has run, so the handle still resolves to the object
  // during its destruction.
  delete m_slots[index];
  m_slots[index] = nullptr;
  return true;
}

bool CStandInResourceManager::acquireResource(std::uint32_t resourceHandle, CResource** out) {
  if (m_noneIndexIsEmpty && indexOf(resourceHandle) == INDEX_NONE) return false;
  std::uint32_t index = 0;
  if (!slotIndexOf(resourceHandle, static_cast<std::uint32_t>(m_slots.size()), "resource < tableSize", &index))
    return false;
  if (!m_slots[index]) return false;
  *out = m_slots[index];
  return true;
}

// An index past the last kind leaves out as the caller set it, and out is still returned.
TObjectDefinition* CStandInResourceManager::getDefinition(TObjectDefinition* out, std::uint32_t index) {
  if (index < m_kinds.size()) *out = m_kinds[index].definition;
  return out;
}

bool CStandInResourceManager::getTypeIdByName(const char* name, std::uint32_t* outTypeId) {
  for (const TKind& kind : m_kinds) {
    if (kind.definition.nameMatches(name)) {
      *outTypeId = kind.definition.typeId;
      return true;
    }
  }
  return false;
}

void CStandInResourceManager::initialise(CGameObjectManager* objectManager) {
  m_initialisedWith = objectManager;
  // The counter is shared by all managers of this class, so comparing two orders tells which was
  // initialised first. Counting starts at 1.
  m_initialiseOrder = ++s_initialiseCounter;
}

void CStandInResourceManager::releaseAll() {
  // Iterating by reference writes the null back into the table, which keeps its size and can be
  // filled again.
  for (CResource*& slot : m_slots) {
    delete slot;
    slot = nullptr;
  }
}

// Gives up the slot without deleting the object, which then belongs to the caller. Requiring the
// same pointer keeps an old handle from emptying a slot that another object has since taken.
bool CStandInResourceManager::detach(std::uint32_t resourceHandle, const CResource* object) {
  if (!ownsTypeId(resourceHandle)) return false;
  const std::uint32_t index = indexOf(resourceHandle);
  if (index >= m_slots.size() || m_slots[index] != object) return false;
  m_slots[index] = nullptr;
  return true;
}

std::uint32_t CStandInResourceManager::getNumLive() const {
  return static_cast<std::uint32_t>(std::count_if(m_slots.begin(), m_slots.end(), [](CResource* r) { return r; }));
}

// ---------------------------------------------------------------------------
// Shared geometry.

namespace {

// The axis must have unit length, since the radius is not scaled by it. A centre 5 along the axis
// with radius 2 gives the interval 3 to 7.
float* projectSphere(const Vector3& c, float r, const Vector3* axis, float* out) {
  const float along = c.dot(*axis);
  out[0] = along - r;
  out[1] = along + r;
  return out;
}

}  // namespace

// ---------------------------------------------------------------------------
// Hierarchy.

CCollisionHierarchy::CCollisionHierarchy(CCollisionObject** objects, const std::uint32_t* ids, std::uint32_t count) {
  // The hierarchy takes ownership of the shapes and copies the ids. Without an id array every leaf
  // gets id 0, and all leaves start enabled.
  for (std::uint32_t i = 0; i < count; ++i) m_leaves.push_back(TLeaf{objects[i], ids ? ids[i] : 0, true});
}

CCollisionHierarchy::~CCollisionHierarchy() {
  CCollisionObjectResourceManager* manager = getResourceManager();
  for (TLeaf& leaf : m_leaves) {
    // A shape with a handle sits in a manager slot and must go through the manager, or the slot
    // would keep a pointer to a deleted shape. Others are deleted directly.
    if (leaf.shape && leaf.shape->getResourceHandle() && manager)
      manager->releaseResource(leaf.shape->getResourceHandle());
    else
      delete leaf.shape;
  }
}

// Does not stop at the first hit, because nextTouched later walks the whole list of touched
// leaves. Each new test discards the earlier list and rewinds the cursor, so hits must be read
// before testing again.
template <typename Test>
bool CCollisionHierarchy::testLeaves(Test test) {
  m_touched.clear();
  m_touchedCursor = 0;
  for (std::uint32_t i = 0; i < m_leaves.size(); ++i)
    if (m_leaves[i].enabled && test(m_leaves[i].shape)) m_touched.push_back(i);
  return !m_touched.empty();
}

bool CCollisionHierarchy::intersect(CCollisionObject* other, Vector3* point, Vector3* normal, LList*) {
  return testLeaves([&](CCollisionObject* leaf) { return leaf->intersect(other, point, normal, nullptr); });
}

bool CCollisionHierarchy::intersectSphere(CCollisionObject* sphere, Vector3* point, Vector3* normal, LList*) {
  // Here the sphere makes the call and the leaf is its argument, the reverse of intersect; the ray
  // test does the same.
  return testLeaves([&](CCollisionObject* leaf) { return sphere->intersect(leaf, point, normal, nullptr); });
}

bool CCollisionHierarchy::intersectFiniteRay(CCollisionObject* ray, Vector3* point, Vector3* normal, LList*) {
  return testLeaves([&](CCollisionObject* leaf) { return ray->intersect(leaf, point, normal, nullptr); });
}

// Hands out each leaf of the last test once, then null, leaving outId unwritten at the end. The
// cursor is shared with nextTouchedLeaf, so mixing the two calls skips leaves in each.
CCollisionObject* CCollisionHierarchy::nextTouched(std::uint32_t* outId) {
  if (m_touchedCursor >= m_touched.size()) return nullptr;
  const TLeaf& leaf = m_leaves[m_touched[m_touchedCursor++]];
  if (outId) *outId = leaf.id;
  return leaf.shape;
}

// The pointer reaches into the leaf array, so setShapeEnabled can switch that leaf off. The change
// counts from the next test; the current touched list stays as it is.
CCollisionHierarchy::TLeaf* CCollisionHierarchy::nextTouchedLeaf() {
  if (m_touchedCursor >= m_touched.size()) return nullptr;
  return &m_leaves[m_touched[m_touchedCursor++]];
}

// The plain mean of the leaf centres, with disabled leaves included and sizes ignored. An empty
// hierarchy answers the origin, which avoids dividing by zero.
bool CCollisionHierarchy::getCentre(Vector3* out) {
  if (m_leaves.empty()) {
    *out = Vector3(0.0f, 0.0f, 0.0f);
    return true;
  }
  Vector3 sum(0.0f, 0.0f, 0.0f);
  for (TLeaf& leaf : m_leaves) {
    Vector3 c;
    leaf.shape->getCentre(&c);
    sum += c;
  }
  *out = sum / static_cast<float>(m_leaves.size());
  return true;
}

bool CCollisionHierarchy::getBoundingRadius(float* out) {
  Vector3 centre;
  getCentre(&centre);
  float reach = 0.0f;
  for (TLeaf& leaf : m_leaves) {
    Vector3 c;
    float r = 0.0f;
    leaf.shape->getCentre(&c);
    leaf.shape->getBoundingRadius(&r);
    // The farthest leaf surface decides. Two leaves of radius 1 at x 0 and x 4 have their centre
    // at 2, and each reaches 2 + 1 = 3.
    reach = std::max(reach, (c - centre).length() + r);
  }
  *out = reach;
  return true;
}

// All leaves must lie inside, disabled ones too, so an empty hierarchy counts as inside. The two
// other inside tests follow the same rule, while overlapsRect needs just one leaf and is false
// when empty.
bool CCollisionHierarchy::isInsideRect(float x0, float y0, float x1, float y1, float margin) {
  for (TLeaf& leaf : m_leaves)
    if (!leaf.shape->isInsideRect(x0, y0, x1, y1, margin)) return false;
  return true;
}

bool CCollisionHierarchy::isInsideBox(const Vector3* min, const Vector3* max) {
  for (TLeaf& leaf : m_leaves)
    if (!leaf.shape->isInsideBox(min, max)) return false;
  return true;
}

bool CCollisionHierarchy::isInsideRectCorners(const Vector3* min, const Vector3* max, float margin) {
  for (TLeaf& leaf : m_leaves)
    if (!leaf.shape->isInsideRectCorners(min, max, margin)) return false;
  return true;
}

bool CCollisionHierarchy::overlapsRect(float x0, float y0, float x1, float y1, float margin) {
  for (TLeaf& leaf : m_leaves)
    if (leaf.shape->overlapsRect(x0, y0, x1, y1, margin)) return true;
  return false;
}

// Projects the bounding sphere rather than the leaves, so the interval can be wider than the
// shapes. The two leaves at x 0 and x 4 give -3 to 3 along y, though they reach only from -1 to 1.
float* CCollisionHierarchy::projectOntoAxis(const Vector3* axis, float* outInterval) {
  Vector3 c;
  float r = 0.0f;
  getCentre(&c);
  getBoundingRadius(&r);
  return projectSphere(c, r, axis, outInterval);
}

CCollisionHierarchy* buildHierarchyOverObjects(CCollisionObject** objects, const std::uint32_t* ids,
                                               std::uint32_t count, std::uint32_t /*leafLimit*/, void** outA,
                                               void** outB, std::uint32_t* outErrors) {
  // The optional outputs are cleared and the error count is zero, so callers may read them after
  // any call.
  if (outA) *outA = nullptr;
  if (outB) *outB = nullptr;
  if (outErrors) *outErrors = 0;
  auto* hierarchy = new CCollisionHierarchy(objects, ids, count);
  if (CCollisionObjectResourceManager* manager = CCollisionObject::getResourceManager())
    manager->reserveUnusedResourceHandle(hierarchy);
  return hierarchy;
}

// Null is accepted, so the result of nextTouchedLeaf can be passed straight in.
void setShapeEnabled(CCollisionHierarchy::TLeaf* leaf, bool enabled) {
  if (leaf) leaf->enabled = enabled;
}

void setShapeEnabledById(CCollisionHierarchy* hierarchy, std::uint32_t id, bool enabled) {
  // No early exit: ids may repeat, and every leaf carrying this one is switched.
  for (CCollisionHierarchy::TLeaf& leaf : hierarchy->leaves())
    if (leaf.id == id) leaf.enabled = enabled;
}

void enableAllShapes(CCollisionHierarchy* hierarchy) {
  for (CCollisionHierarchy::TLeaf& leaf : hierarchy->leaves()) leaf.enabled = true;
}

// ---------------------------------------------------------------------------
// A model instance's collision hierarchy.

namespace {
struct TModelCollisionData {
  bool modelsHaveIt = false;
  bool lastHadLod1 = false;
};
// One record shared by the builder and the collision_standin functions, created on first use.
TModelCollisionData& modelCollisionData() {
  static TModelCollisionData s;
  return s;
}

// A sphere in a slot of the collision manager, released by the hierarchy that takes it.
CCollisionSphere* makeCollisionSphere() {
  CCollisionObjectResourceManager* manager = CCollisionObject::getResourceManager();
  std::uint32_t handle = 0;
  CResource* resource = nullptr;
  if (!manager || !manager->instantiateResource(CCollisionObject::COLLISION_SPHERE, &handle, 1)) return nullptr;
  if (!manager->acquireResource(handle, &resource)) return nullptr;
  // The cast relies on the manager's COLLISION_SPHERE kind creating a CCollisionSphere.
  return static_cast<CCollisionSphere*>(resource);
}

}  // namespace

namespace collision_standin {
void setModelsHaveCollisionData(bool have) { modelCollisionData().modelsHaveIt = have; }
void reset() { modelCollisionData() = TModelCollisionData{}; }
bool lastBuildHadLod1() { return modelCollisionData().lastHadLod1; }
}  // namespace collision_standin

// Wraps the whole model in one sphere. It fails without an instance, a model, an out pointer or
// the collision-data switch, and out is written only on success.
bool buildCollisionHierarchy(CModelInst* instance, CCollisionObject** out, Vector3* position,
                             const Matrix3x3* rotation, bool hasLod1) {
  // Recorded before any check, so lastBuildHadLod1 also reflects a build that failed.
  modelCollisionData().lastHadLod1 = hasLod1;
  CModel* model = instance ? instance->GetModel() : nullptr;
  if (!model || !out || !modelCollisionData().modelsHaveIt) return false;
  const Vector3& s = instance->transform.scale;
  auto* sphere = makeCollisionSphere();
  if (!sphere) return false;
  // The sphere keeps the caller's pointers to position and rotation, so both must outlive the
  // hierarchy, and later changes to them move the shape.
  sphere->position = position;
  // The largest scale axis keeps a stretched model enclosed: radius 2 with scale 1, 3, 2 gives 6.
  // It is computed once, so a later change of scale needs a new build.
  sphere->radius = model->radius * std::max({s.x, s.y, s.z});
  sphere->orientation = rotation;
  CCollisionObject* leaves[1] = {sphere};
  const std::uint32_t ids[1] = {0};
  *out = new CCollisionHierarchy(leaves, ids, 1);
  return true;
}
