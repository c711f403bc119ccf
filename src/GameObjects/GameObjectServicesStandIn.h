#pragma once
// ===========================================================================================
// STAND-IN for the script-object manager and the collision hierarchy of the game-object
// subsystem, which are built later. It holds the least the object manager, its tests and
// the interaction solver need:
//   - CStandInResourceManager: a manager of one id with a fixed slot table and a list of
//     definitions, each made by a factory; the script-object manager below is it with its id
//     (the script-object issue replaces both);
//   - for the tree clumps: a collision hierarchy over other shapes, a model instance's
//     collision hierarchy from a per-model "has collision data" switch, and a hierarchy over
//     acquired shapes that takes them over (the collision hierarchy's issue replaces these).
// The real managers and shapes replace this file as a whole.
// ===========================================================================================
#include "GameManagement/ResourceManager.h"
#include "GameObjects/CollisionObject.h"
#include "GameObjects/InertGameObject.h"

#include <cstdint>
#include <vector>

class CResource;

// ---------------------------------------------------------------------------
// Resource managers.

class CStandInResourceManager : public CResourceManager {
 public:
  // Makes the object of a definition; null when it cannot.
  using Factory = CResource* (*)(std::uint32_t typeId);

  CStandInResourceManager(std::uint32_t managerId, std::uint32_t tableSize, bool noneIndexIsEmpty);
  ~CStandInResourceManager() override;

  // Lists a definition of this manager: type id = manager id | typeNumber.
  void addKind(const char* name, std::uint32_t typeNumber, Factory factory);
  // Definitions named by addDefinition get this factory and the next free type number.
  void setRuntimeFactory(Factory factory) { m_runtimeFactory = factory; }

  bool addDefinition(const char* name, TObjectDefinition* out) override;
  bool instantiateResource(std::uint32_t typeId, std::uint32_t* outHandle, std::uint32_t flag) override;
  bool releaseResource(std::uint32_t resourceHandle) override;
  bool acquireResource(std::uint32_t resourceHandle, CResource** out) override;
  std::uint32_t getNumDefinitions() override { return static_cast<std::uint32_t>(m_kinds.size()); }
  TObjectDefinition* getDefinition(TObjectDefinition* out, std::uint32_t index) override;
  bool getTypeIdByName(const char* name, std::uint32_t* outTypeId) override;
  std::uint32_t getResourceManagerId() const override { return m_id; }
  void initialise(CGameObjectManager* objectManager) override;
  void reset() override { ++m_resets; }
  void update(CGameObjectManager*) override { ++m_updates; }
  void deleteSelf() override { delete this; }
  void releaseAll() override;
  // Empties the slot that holds object under that handle without deleting it: the object
  // has a new owner. False when the slot holds something else.
  bool detach(std::uint32_t resourceHandle, const CResource* object);

  // What tests look at.
  std::uint32_t getNumLive() const;
  CGameObjectManager* getInitialisedWith() const { return m_initialisedWith; }
  std::uint32_t getInitialiseOrder() const { return m_initialiseOrder; }
  std::uint32_t getResets() const { return m_resets; }
  std::uint32_t getUpdates() const { return m_updates; }
  // Counts initialise calls of every stand-in manager, so tests can see their order.
  static std::uint32_t s_initialiseCounter;

 private:
  struct TKind {
    TObjectDefinition definition;
    Factory factory;
  };
  const TKind* kindOf(std::uint32_t typeId) const;

  std::uint32_t m_id;
  bool m_noneIndexIsEmpty;
  std::vector<TKind> m_kinds;
  std::vector<CResource*> m_slots;
  Factory m_runtimeFactory = nullptr;
  CGameObjectManager* m_initialisedWith = nullptr;
  std::uint32_t m_initialiseOrder = 0;
  std::uint32_t m_resets = 0;
  std::uint32_t m_updates = 0;
};

// The script-object manager by name.
class CScriptObjectResourceManager : public CStandInResourceManager {
 public:
  CScriptObjectResourceManager() : CStandInResourceManager(0x84000000, 64, false) {}
};

// ---------------------------------------------------------------------------
// Collision shapes.

// A hierarchy whose leaves are other shapes, each with an id and an enable switch;
// `collide` tests the enabled leaves and records the ones touched.
class CCollisionHierarchy : public CCollisionInert {
 public:
  // Leaves are owned: deleting the hierarchy releases those with a collision handle through
  // the collision manager and deletes the others.
  CCollisionHierarchy(CCollisionObject** objects, const std::uint32_t* ids, std::uint32_t count);
  ~CCollisionHierarchy() override;

  const char* getTypeName() const override { return "CollisionHierarchy"; }
  std::uint32_t getType() override { return COLLISION_HIERARCHY; }
  void validate() override {}
  bool intersect(CCollisionObject* other, Vector3* point, Vector3* normal, LList* list) override;
  bool intersectSphere(CCollisionObject* sphere, Vector3* point, Vector3* normal, LList* list) override;
  bool intersectFiniteRay(CCollisionObject* ray, Vector3* point, Vector3* normal, LList* list) override;
  bool getCentre(Vector3* out) override;
  bool getPosition(Vector3* out) override { return getCentre(out); }
  bool getBoundingRadius(float* out) override;
  bool isInsideBox(const Vector3* min, const Vector3* max) override;
  bool isInsideRect(float x0, float y0, float x1, float y1, float margin) override;
  bool isInsideRectCorners(const Vector3* min, const Vector3* max, float margin) override;
  bool overlapsRect(float x0, float y0, float x1, float y1, float margin) override;
  float* projectOntoAxis(const Vector3* axis, float* outInterval) override;

  // Touched leaves of the last collide: rewind, then next until null.
  void rewindTouched() { m_touchedCursor = 0; }
  CCollisionObject* nextTouched(std::uint32_t* outId);

  struct TLeaf {
    CCollisionObject* shape;
    std::uint32_t id;
    bool enabled;
  };
  std::vector<TLeaf>& leaves() { return m_leaves; }
  // The touched walk by leaf (its id, shape and switch), for callers that switch it off.
  TLeaf* nextTouchedLeaf();

 private:
  template <typename Test>
  bool testLeaves(Test test);

  std::vector<TLeaf> m_leaves;
  std::vector<std::uint32_t> m_touched;  // leaf positions
  std::size_t m_touchedCursor = 0;
};

// The hierarchy over a list of shapes (objects, ids, count, 10, out A, out B, out errors).
// It takes a slot of the collision manager, so the manager deletes it (and it its shapes)
// when the level ends; its owner releases it through its handle.
CCollisionHierarchy* buildHierarchyOverObjects(CCollisionObject** objects, const std::uint32_t* ids,
                                               std::uint32_t count, std::uint32_t leafLimit, void** outA,
                                               void** outB, std::uint32_t* outErrors);
void setShapeEnabled(CCollisionHierarchy::TLeaf* leaf, bool enabled);
void setShapeEnabledById(CCollisionHierarchy* hierarchy, std::uint32_t id, bool enabled);
void enableAllShapes(CCollisionHierarchy* hierarchy);

// Added for the tree clumps: the collision shapes of one model instance from its model's
// collision data (the stand-in makes one sphere of the collision manager, of the model's
// bounding radius times the largest scale, following position and rotation, inside a
// hierarchy of its own); false
// when the model has none. Whether models have collision data is one switch tests set.
class CModel;
class CModelInst;
bool buildCollisionHierarchy(CModelInst* instance, CCollisionObject** out, Vector3* position,
                             const Matrix3x3* rotation, bool hasLod1);
namespace collision_standin {
void setModelsHaveCollisionData(bool have);
// No model has collision data again (fixtures).
void reset();
// The level-of-detail-1 flag of the last buildCollisionHierarchy call.
bool lastBuildHadLod1();
}  // namespace collision_standin
