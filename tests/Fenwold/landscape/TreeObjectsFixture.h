#pragma once
// A landscape quadtree built in memory (no file) with an object manager that lends it
// lists, and sphere objects to file in it.
#include "Fenwold/landscape/Tree.h"
#include "GameManagement/GameObjectManager.h"
#include "support/TestResourceManager.h"
#include "support/FollowingSphere.h"
#include "GameObjects/InertGameObject.h"
#include "utility/vectormath.h"
#include "global/ProjectData.h"
#include "utility/LList.h"
#include "ai/WorldMgr.h"

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

namespace tree_objects_test {

// A sphere object: position, bound radius, speed and static flag set by the test.
class SphereObject : public CInertGameObject {
 public:
  SphereObject(std::uint32_t typeId, Vector3 at, float radius, bool isStaticObject)
      : CInertGameObject(typeId), position(at), sphere(&position, radius), staticObject(isStaticObject) {
    d_pCollisionObject = &sphere;
    d_enabled = true;
  }
  const char* getTypeName() const override { return "SphereObject"; }
  bool GetCurrentPosition(Vector3& out) override {
    out = position;
    return hasPosition;
  }
  bool GetCurrentSpeed(float& out) override {
    out = speed;
    return speedKnown;
  }
  bool isStatic() override { return staticObject; }
  void onContact(CGameObject* other) override { contacts.push_back(other); }
  bool animate(std::uint32_t) override {
    if (velocity.x == 0.0f && velocity.y == 0.0f) return false;
    position = Vector3(position.x + velocity.x, position.y + velocity.y, position.z);
    return true;
  }

  Vector3 position;
  CFollowingSphere sphere;  // the tests move objects between filings
  bool staticObject;
  bool hasPosition = true;
  bool speedKnown = true;
  float speed = 0.0f;
  Vector3 velocity;
  std::vector<CGameObject*> contacts;
};

// A full quadtree of `depth` levels over size x size tiles; children in the order
// (low x, low y), (high x, low y), (low x, high y), (high x, high y). Leaves whose index
// appears in `childless` get no children.
inline std::uint32_t buildLeaves(std::vector<CLeaf>& leaves, std::uint16_t size, std::uint32_t depth,
                                 const std::vector<std::uint32_t>& childless = {}) {
  leaves.clear();
  leaves.push_back(CLeaf{});
  leaves[0].parent = 0xFFFF;
  leaves[0].size = size;
  for (std::size_t i = 0; i < leaves.size(); ++i) {
    std::uint32_t level = 0;
    for (std::uint16_t p = leaves[i].parent; p != 0xFFFF; p = leaves[p].parent) ++level;
    if (level + 1 >= depth || leaves[i].size < 2) continue;
    bool skip = false;
    for (std::uint32_t c : childless) skip = skip || c == i;
    if (skip) continue;
    const std::uint16_t half = static_cast<std::uint16_t>(leaves[i].size / 2);
    for (int k = 0; k < 4; ++k) {
      CLeaf child{};
      child.parent = static_cast<std::uint16_t>(i);
      child.size = half;
      child.x = static_cast<std::uint16_t>(leaves[i].x + (k & 1) * half);
      child.y = static_cast<std::uint16_t>(leaves[i].y + (k >> 1) * half);
      leaves[i].childLeafIdxs[k] = static_cast<std::uint16_t>(leaves.size());
      leaves.push_back(child);
    }
  }
  return static_cast<std::uint32_t>(leaves.size());
}

inline void installLeaves(CTree& tree, const std::vector<CLeaf>& leaves, float tileLength) {
  auto copy = std::make_unique<CLeaf[]>(leaves.size());
  for (std::size_t i = 0; i < leaves.size(); ++i) copy[i] = leaves[i];
  tree.setLeaves(std::move(copy), static_cast<std::uint32_t>(leaves.size()), tileLength);
}

struct TreeWorld {
  TreeWorld() {
    if (!pElementMem) initListElementPool();
    resetProjData();
    resetWorldMgr();
    manager = std::make_unique<CGameObjectManager>();
  }
  ~TreeWorld() {
    objects.clear();
    manager.reset();
    resetProjData();
    resetWorldMgr();
  }
  SphereObject* add(std::uint32_t typeId, Vector3 at, float radius, bool isStatic) {
    objects.push_back(std::make_unique<SphereObject>(typeId, at, radius, isStatic));
    objects.back()->setResourceHandle(0x01000000u | static_cast<std::uint32_t>(objects.size()));
    return objects.back().get();
  }
  // The list an object is filed in (null when none).
  LList* listOf(CTree& tree, SphereObject* o) {
    if (o->d_leafIndex == 0xFFFF) return nullptr;
    CLeaf* leaf = tree.getLeaf(o->d_leafIndex);
    std::uint16_t idx = o->staticObject ? leaf->staticGameObjIdx : leaf->dynamicGameObjIdx;
    if (idx == 0) return nullptr;
    return o->staticObject ? &manager->getStaticList(idx) : &manager->getDynamicList(idx);
  }

  std::unique_ptr<CGameObjectManager> manager;
  std::vector<std::unique_ptr<SphereObject>> objects;
};

}  // namespace tree_objects_test
