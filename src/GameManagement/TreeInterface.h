#pragma once
// CTreeInterface: the landscape tree's operations as the object manager and the
// game reach them, in slot order. The landscape's CTree implements it; tests fake it.
#include <cstdint>

class CGameObject;
class CGameObjectManager;
class CCollisionObject;
class CSensesBase;
class LList;
struct CLeaf;
struct CLandValidate;
struct Vector3;

// One object found near a point: its handle, squared distance (truncated) and the direction
// from the point to it (unit, or zero at the point). True lets the walk go on.
using ObjectNearCallback = bool (*)(std::uint32_t handle, std::int32_t squaredDistance, Vector3 direction,
                                    void* context);

class CTreeInterface {
 public:
  virtual ~CTreeInterface() = default;
  virtual bool rebuild(const char* meshFile, const char* aiMapDirectory, bool highDetail) = 0;
  virtual bool save(const char* fileName) = 0;
  virtual bool load(const char* fileName) = 0;
  virtual void render() = 0;
  // Draws every part of the landscape once, seen or not (the level's load does it off screen
  // so that the renderer prepares each of its materials before play).
  virtual void renderAll() { render(); }
  virtual bool findLeafForObject(CGameObjectManager* manager, CGameObject* object, std::uint16_t startLeaf,
                                 std::uint16_t* outLeaf) = 0;
  virtual bool addStaticObject(CGameObjectManager* manager, CGameObject* object) = 0;
  virtual void removeStaticObject(CGameObjectManager* manager, CGameObject* object) = 0;
  virtual void removeDynamicObject(CGameObjectManager* manager, CGameObject* object) = 0;
  // Files a moving object or moves it to the right leaf; false only when it left the
  // landscape. Without a free leaf list it stays unfiled (leaf 0xFFFF), true all the same.
  virtual bool updateDynamicObject(CGameObjectManager* manager, CGameObject* object) = 0;
  virtual bool addStaticObjectToRoot(CGameObjectManager* manager, CGameObject* object) = 0;
  virtual bool addDynamicObjectToRoot(CGameObjectManager* manager, CGameObject* object) = 0;
  virtual bool collectObjectsTouching(CCollisionObject* query, float margin, LList* out) = 0;
  virtual std::uint32_t getNumLeavesDrawn() = 0;
  virtual CLandValidate* getLandValidate() = 0;
  virtual CLeaf* getLeaves() = 0;
  virtual CLeaf* getLeaf(std::uint16_t index) = 0;
  virtual float getGroundOffset(const Vector3* point, Vector3* normal) = 0;
  virtual float getGroundHeight(const Vector3* point, std::uint32_t unused, Vector3* normal) = 0;
  // The ground height at (x, y) less point.z: how far below the point the ground lies
  // (negative) or above it. The landscape has one surface, so its ground height serves.
  virtual float getHeightBelow(const Vector3* point, Vector3* normal);
  virtual bool rayIntersect(const Vector3* start, const Vector3* direction, float* t, Vector3* hitPoint,
                            Vector3* hitNormal) = 0;
  virtual void forEachObjectNear(CGameObjectManager* manager, CGameObject* object, float radius,
                                 ObjectNearCallback callback, void* context) = 0;
  virtual void forEachObjectNearObject(CGameObjectManager* manager, CGameObject* object, float radius,
                                       CSensesBase* senses) = 0;
  virtual float getTileLength() = 0;
};
