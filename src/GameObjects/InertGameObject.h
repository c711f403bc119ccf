#pragma once
// CInertGameObject: a game object that does nothing. Every pure operation of
// CGameObject and CNetworkObject answers as a still object at the origin that
// is not replicated: updates, collisions and rendering are ignored, no message
// is written or read (a create message still copies its ids, as every kind's
// does). Stand-in kinds, test kinds and benchmarks derive from it, name
// themselves (getTypeName) and override only where they differ.
#include "GameObjects/LocalGameObject.h"

#include <cstdint>

class CInertGameObject : public CLocalGameObject {
 public:
  explicit CInertGameObject(std::uint32_t typeId = 0) { d_typeId = typeId; }

  void update(std::uint32_t) override {}
  void onCollision(CGameObject*, const Vector3&, const Vector3&, LList*) override {}
  void onContact(CGameObject*) override {}
  bool animate(std::uint32_t) override { return false; }
  void render() override {}
  void initialiseForNetwork() override {}
  bool GetCurrentPosition(Vector3& out) override {
    out = Vector3();
    return true;
  }
  bool isStatic() override { return false; }
};
