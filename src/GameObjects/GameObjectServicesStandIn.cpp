// Stand-in resource managers and collision shapes (see the header).
#include "GameObjects/GameObjectServicesStandIn.h"

#include "GameManagement/GameObjectManager.h"
#include "GameManagement/Resource.h"
#include "R3Adudez/Model.h"
#include "R3Adudez/ModelInst.h"
#include "utility/Assert.h"

#include <algorithm>
#include <cstring>

// ---------------------------------------------------------------------------
// Resource managers.

std::uint32_t CStandInResourceManager::s_initialiseCounter = 0;

CStandInResourceManager::CStandInResourceManager(std::uint32_t managerId, std::uint32_t tableSize,
                                                 bool noneIndexIsEmpty)
    : m_id(managerId), m_noneIndexIsEmpty(noneIndexIsEmpty), m_slots(tableSize, nullptr) {}

CStandInResourceManager::~CStandInResourceManager() { releaseAll(); }

void CStandInResourceManager::addKind(const char* name, std::uint32_t typeNumber, Factory factory) {
  TKind kind{};
  kind.definition.typeId = m_id | (typeNumber & MASK_INDEX);
  kind.definition.setName(name);
  kind.factory = factory;
  m_kinds.push_back(kind);
}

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

bool CStandInResourceManager::instantiateResource(std::uint32_t typeId, std::uint32_t* outHandle,
                                                  std::uint32_t /*flag*/) {
  if (!ownsTypeId(typeId)) return false;
  const TKind* kind = kindOf(typeId);
  if (!kind || !kind->factory) return false;
  for (std::uint32_t i = 0; i < m_slots.size(); ++i) {
    if (m_slots[i]) continue;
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
  if (m_noneIndexIsEmpty && indexOf(resourceHandle) == INDEX_NONE) return true;
  std::uint32_t index = 0;
  if (!slotIndexOf(resourceHandle, static_cast<std::uint32_t>(m_slots.size()), "resource < tableSize", &index))
    return false;
  if (!m_slots[index]) return false;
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
  m_initialiseOrder = ++s_initialiseCounter;
}

void CStandInResourceManager::releaseAll() {
  for (CResource*& slot : m_slots) {
    delete slot;
    slot = nullptr;
  }
}

bool CStandInResourceManager::detach(std::uint32_t resourceHandle, const CResource* object) {
  if (!ownsTypeId(resourceHandle)) return false;
  const std::uint32_t index = indexOf(resourceHandle);
  if (index >= m_slots.size() || m_slots[index] != object) return false;
  m_slots[index] = nullptr;
  return true;
}

CCollisionObjectResourceManager::CCollisionObjectResourceManager() {
  addKind("CollisionSphere", CCollisionObject::COLLISION_SPHERE, CCollisionSphere::factory);
  addKind("CollisionPoint", CCollisionObject::COLLISION_POINT, CCollisionPoint::factory);
}

std::uint32_t CStandInResourceManager::getNumLive() const {
  return static_cast<std::uint32_t>(std::count_if(m_slots.begin(), m_slots.end(), [](CResource* r) { return r; }));
}

// ---------------------------------------------------------------------------
// Shared geometry.

namespace {

bool insideRect(const Vector3& c, float r, float x0, float y0, float x1, float y1) {
  return c.x - r >= x0 && c.x + r <= x1 && c.y - r >= y0 && c.y + r <= y1;
}

bool overlapsRect(const Vector3& c, float r, float x0, float y0, float x1, float y1) {
  return c.x + r >= x0 && c.x - r <= x1 && c.y + r >= y0 && c.y - r <= y1;
}

float* projectSphere(const Vector3& c, float r, const Vector3* axis, float* out) {
  const float along = c.dot(*axis);
  out[0] = along - r;
  out[1] = along + r;
  return out;
}

// Sphere (c, r) against the segment start + t * dir, t in [0, length].
bool segmentTouchesSphere(const Vector3& start, const Vector3& dir, float length, const Vector3& c, float r,
                          Vector3* point, Vector3* normal) {
  float t = (c - start).dot(dir);
  t = std::clamp(t, 0.0f, length);
  const Vector3 closest = start + dir * t;
  const Vector3 away = closest - c;
  if (away.lengthSquared() > r * r) return false;
  if (point) *point = closest;
  if (normal) {
    Vector3 n = away.lengthSquared() > 0.0f ? away : -dir;
    n.normalise();
    *normal = n;
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Sphere.

void CCollisionSphere::validate() {
  if (position) ASSERT(isValidFloat(position->x) && isValidFloat(position->y) && isValidFloat(position->z));
}

bool CCollisionSphere::collide(CCollisionObject* other, Vector3* point, Vector3* normal, LList*) {
  return other->collideSphere(this, point, normal, nullptr);
}

bool CCollisionSphere::collideSphere(CCollisionSphere* other, Vector3* point, Vector3* normal, LList*) {
  const Vector3 d = *position - *other->position;
  const float reach = radius + other->radius;
  if (d.lengthSquared() > reach * reach) return false;
  Vector3 n = d.lengthSquared() > 0.0f ? d : Vector3(0.0f, 0.0f, 1.0f);
  n.normalise();
  if (normal) *normal = n;
  if (point) *point = *other->position + n * other->radius;
  return true;
}

bool CCollisionSphere::collideFiniteRay(CCollisionRay* ray, Vector3* point, Vector3* normal, LList*) {
  if (!ray->position || !ray->direction) return false;
  return segmentTouchesSphere(*ray->position, *ray->direction, ray->length, *position, radius, point, normal);
}

bool CCollisionSphere::collideSwept(CCollisionObject* other, const Vector3* a, const Vector3* b, Vector3* c,
                                    Vector3* d, float* e, LList* f) {
  return other->collideSweptSphere(this, b, a, c, d, e, f);
}

bool CCollisionSphere::collideSweptFiniteRay(CCollisionRay* ray, const Vector3* a, const Vector3* b, Vector3* c,
                                             Vector3* d, float* e, LList* f) {
  lastSweptRay = TSweptCall{ray, a, b, c, d, e, f};
  return false;
}

bool CCollisionSphere::getCentre(Vector3* out) {
  *out = *position;
  return true;
}
bool CCollisionSphere::getPosition(Vector3* out) {
  *out = *position;
  return true;
}
bool CCollisionSphere::getBoundingRadius(float* out) {
  *out = radius;
  return true;
}
bool CCollisionSphere::isInsideRect(float x0, float y0, float x1, float y1) {
  return insideRect(*position, radius, x0, y0, x1, y1);
}
bool CCollisionSphere::isInsideBox(const Vector3* min, const Vector3* max, float) {
  return insideRect(*position, radius, min->x, min->y, max->x, max->y);
}
bool CCollisionSphere::overlapsSquare(float x0, float y0, float x1, float y1, float) {
  return overlapsRect(*position, radius, x0, y0, x1, y1);
}
Vector3* CCollisionSphere::getVector(Vector3* out) {
  *out = Vector3(0.0f, 0.0f, 0.0f);
  return out;
}
float* CCollisionSphere::projectOntoAxis(const Vector3* axis, float* outInterval) {
  return projectSphere(*position, radius, axis, outInterval);
}

// ---------------------------------------------------------------------------
// Point.

bool CCollisionPoint::getCentre(Vector3* out) {
  *out = position ? *position : Vector3(0.0f, 0.0f, 0.0f);
  return true;
}
bool CCollisionPoint::getPosition(Vector3* out) { return getCentre(out); }
bool CCollisionPoint::isInsideRect(float x0, float y0, float x1, float y1) {
  return position && insideRect(*position, 0.0f, x0, y0, x1, y1);
}
bool CCollisionPoint::isInsideBox(const Vector3* min, const Vector3* max, float) {
  return position && insideRect(*position, 0.0f, min->x, min->y, max->x, max->y);
}
bool CCollisionPoint::overlapsSquare(float x0, float y0, float x1, float y1, float) {
  return position && overlapsRect(*position, 0.0f, x0, y0, x1, y1);
}
Vector3* CCollisionPoint::getVector(Vector3* out) {
  *out = Vector3(0.0f, 0.0f, 0.0f);
  return out;
}
float* CCollisionPoint::projectOntoAxis(const Vector3* axis, float* outInterval) {
  Vector3 c;
  getCentre(&c);
  return projectSphere(c, 0.0f, axis, outInterval);
}

// ---------------------------------------------------------------------------
// Finite ray: its tests against the other shapes.

bool CCollisionRay::collide(CCollisionObject* other, Vector3* point, Vector3* normal, LList*) {
  return other->collideFiniteRay(this, point, normal, nullptr);
}

bool CCollisionRay::collideSphere(CCollisionSphere* sphere, Vector3* point, Vector3* normal, LList* list) {
  return sphere->collideFiniteRay(this, point, normal, list);
}

namespace {
void rayEnds(const CCollisionRay& ray, Vector3* lo, Vector3* hi) {
  const Vector3 a = *ray.position;
  const Vector3 b = a + *ray.direction * ray.length;
  *lo = Vector3(std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z));
  *hi = Vector3(std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z));
}
}  // namespace

bool CCollisionRay::isInsideRect(float x0, float y0, float x1, float y1) {
  if (!position || !direction) return false;
  Vector3 lo, hi;
  rayEnds(*this, &lo, &hi);
  return lo.x >= x0 && hi.x <= x1 && lo.y >= y0 && hi.y <= y1;
}

bool CCollisionRay::isInsideBox(const Vector3* min, const Vector3* max, float) {
  return isInsideRect(min->x, min->y, max->x, max->y);
}

bool CCollisionRay::overlapsSquare(float x0, float y0, float x1, float y1, float) {
  if (!position || !direction) return false;
  Vector3 lo, hi;
  rayEnds(*this, &lo, &hi);
  return hi.x >= x0 && lo.x <= x1 && hi.y >= y0 && lo.y <= y1;
}

// ---------------------------------------------------------------------------
// Hierarchy.

CCollisionHierarchy::CCollisionHierarchy(CCollisionObject** objects, const std::uint32_t* ids, std::uint32_t count) {
  for (std::uint32_t i = 0; i < count; ++i) m_leaves.push_back(TLeaf{objects[i], ids ? ids[i] : 0, true});
}

CCollisionHierarchy::~CCollisionHierarchy() {
  for (TLeaf& leaf : m_leaves) delete leaf.shape;
}

template <typename Test>
bool CCollisionHierarchy::testLeaves(Test test) {
  m_touched.clear();
  m_touchedCursor = 0;
  for (std::uint32_t i = 0; i < m_leaves.size(); ++i)
    if (m_leaves[i].enabled && test(m_leaves[i].shape)) m_touched.push_back(i);
  return !m_touched.empty();
}

bool CCollisionHierarchy::collide(CCollisionObject* other, Vector3* point, Vector3* normal, LList*) {
  return testLeaves([&](CCollisionObject* leaf) { return leaf->collide(other, point, normal, nullptr); });
}

bool CCollisionHierarchy::collideSphere(CCollisionSphere* sphere, Vector3* point, Vector3* normal, LList*) {
  return testLeaves([&](CCollisionObject* leaf) { return sphere->collide(leaf, point, normal, nullptr); });
}

bool CCollisionHierarchy::collideFiniteRay(CCollisionRay* ray, Vector3* point, Vector3* normal, LList*) {
  return testLeaves([&](CCollisionObject* leaf) { return ray->collide(leaf, point, normal, nullptr); });
}

CCollisionObject* CCollisionHierarchy::nextTouched(std::uint32_t* outId) {
  if (m_touchedCursor >= m_touched.size()) return nullptr;
  const TLeaf& leaf = m_leaves[m_touched[m_touchedCursor++]];
  if (outId) *outId = leaf.id;
  return leaf.shape;
}

CCollisionHierarchy::TLeaf* CCollisionHierarchy::nextTouchedLeaf() {
  if (m_touchedCursor >= m_touched.size()) return nullptr;
  return &m_leaves[m_touched[m_touchedCursor++]];
}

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
    reach = std::max(reach, (c - centre).length() + r);
  }
  *out = reach;
  return true;
}

bool CCollisionHierarchy::isInsideRect(float x0, float y0, float x1, float y1) {
  for (TLeaf& leaf : m_leaves)
    if (!leaf.shape->isInsideRect(x0, y0, x1, y1)) return false;
  return true;
}

bool CCollisionHierarchy::isInsideBox(const Vector3* min, const Vector3* max, float height) {
  for (TLeaf& leaf : m_leaves)
    if (!leaf.shape->isInsideBox(min, max, height)) return false;
  return true;
}

bool CCollisionHierarchy::overlapsSquare(float x0, float y0, float x1, float y1, float height) {
  for (TLeaf& leaf : m_leaves)
    if (leaf.shape->overlapsSquare(x0, y0, x1, y1, height)) return true;
  return false;
}

Vector3* CCollisionHierarchy::getVector(Vector3* out) {
  *out = Vector3(0.0f, 0.0f, 0.0f);
  return out;
}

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
  if (outA) *outA = nullptr;
  if (outB) *outB = nullptr;
  if (outErrors) *outErrors = 0;
  // Shapes still held by the collision manager's slots become the hierarchy's alone.
  auto* collisionManager = theObjectManager ? dynamic_cast<CStandInResourceManager*>(
                                                  theObjectManager->getResourceManager(0x81000000))
                                            : nullptr;
  for (std::uint32_t i = 0; collisionManager && i < count; ++i)
    if (objects[i] && objects[i]->getResourceHandle()) collisionManager->detach(objects[i]->getResourceHandle(), objects[i]);
  return new CCollisionHierarchy(objects, ids, count);
}

void setShapeEnabled(CCollisionHierarchy::TLeaf* leaf, bool enabled) {
  if (leaf) leaf->enabled = enabled;
}

void setShapeEnabledById(CCollisionHierarchy* hierarchy, std::uint32_t id, bool enabled) {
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
TModelCollisionData& modelCollisionData() {
  static TModelCollisionData s;
  return s;
}
}  // namespace

namespace collision_standin {
void setModelsHaveCollisionData(bool have) { modelCollisionData().modelsHaveIt = have; }
void reset() { modelCollisionData() = TModelCollisionData{}; }
bool lastBuildHadLod1() { return modelCollisionData().lastHadLod1; }
}  // namespace collision_standin

bool buildCollisionHierarchy(CModelInst* instance, CCollisionObject** out, Vector3* position,
                             const Matrix3x3* rotation, bool hasLod1) {
  modelCollisionData().lastHadLod1 = hasLod1;
  CModel* model = instance ? instance->GetModel() : nullptr;
  if (!model || !out || !modelCollisionData().modelsHaveIt) return false;
  const Vector3& s = instance->transform.scale;
  auto* sphere = new CCollisionSphere(position, model->radius * std::max({s.x, s.y, s.z}));
  sphere->orientation = rotation;
  CCollisionObject* leaves[1] = {sphere};
  const std::uint32_t ids[1] = {0};
  *out = new CCollisionHierarchy(leaves, ids, 1);
  return true;
}

// ---------------------------------------------------------------------------
// Effect objects.

bool CParticleSystemEffect::s_failStarts = false;

bool CParticleSystemEffect::start(const Vector3& position, const Matrix3x3&, bool) {
  ++starts;
  if (failStart || s_failStarts) return false;
  startedAt = position;
  live = true;
  return true;
}

void CParticleSystemEffect::stop() {
  ++stops;
  live = false;
}
