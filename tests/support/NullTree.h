/*
 * Gives each query of the tree interface a fixed answer and keeps no state, so calls may come in
 * any order and any number. Nothing is written through the pointers passed in, so a caller must
 * not read its outputs back unless it set them first.
 */
#pragma once
// A landscape that files nothing, finds nothing and lies flat at height 0 with tiles of
// 100: test landscapes derive from it and override only what their tests look at.
#include "GameManagement/TreeInterface.h"

namespace testing_support {

class NullTree : public CTreeInterface {
 public:
  bool rebuild(const char*, const char*, bool) override { return false; }
  bool save(const char*) override { return false; }
  bool load(const char*) override { return false; }
  void render() override {}
  bool findLeafForObject(CGameObjectManager*, CGameObject*, std::uint16_t, std::uint16_t*) override { return false; }
  bool addStaticObject(CGameObjectManager*, CGameObject*) override { return false; }
  void removeStaticObject(CGameObjectManager*, CGameObject*) override {}
  void removeDynamicObject(CGameObjectManager*, CGameObject*) override {}
  // The one call that reports success, so code that moves an object carries on as if the tree had
  // followed it.
  bool updateDynamicObject(CGameObjectManager*, CGameObject*) override { return true; }
  bool addStaticObjectToRoot(CGameObjectManager*, CGameObject*) override { return false; }
  bool addDynamicObjectToRoot(CGameObjectManager*, CGameObject*) override { return false; }
  bool collectObjectsTouching(CCollisionObject*, float, LList*) override { return false; }
  std::uint32_t getNumLeavesDrawn() override { return 0; }
  CLandValidate* getLandValidate() override { return nullptr; }
  CLeaf* getLeaves() override { return nullptr; }
  CLeaf* getLeaf(std::uint16_t) override { return nullptr; }
  float getGroundOffset(const Vector3*, Vector3*) override { return 0.0f; }
  // The height is the same for any point, and the vector passed last keeps the caller's value.
  float getGroundHeight(const Vector3*, std::uint32_t, Vector3*) override { return 0.0f; }
  bool rayIntersect(const Vector3*, const Vector3*, float*, Vector3*, Vector3*) override { return false; }
  // The callback is not called even once, whatever the radius.
  void forEachObjectNear(CGameObjectManager*, CGameObject*, float, ObjectNearCallback, void*) override {}
  void forEachObjectNearObject(CGameObjectManager*, CGameObject*, float, CSensesBase*) override {}
  // Not zero, so positions can be divided by it: 250 along an axis is 2.5 tiles.
  float getTileLength() override { return 100.0f; }
};

}  // namespace testing_support
