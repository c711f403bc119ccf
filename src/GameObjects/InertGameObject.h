#pragma once
// CInertGameObject: a game object that does nothing. Every pure operation of
// CGameObject and CNetworkObject answers as a still object at the origin that
// is not replicated: updates, collisions and rendering are ignored, no message
// is written or read (a create message still copies its ids, as every kind's
// does). Stand-in kinds, test kinds and benchmarks derive from it, name
// themselves (getTypeName) and override only where they differ.
#include "GameObjects/GameObjectBase.h"

#include <cstdint>

class CInertGameObject : public CGameObject {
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

  std::uint16_t getUpdateMessageSize() override { return 0; }
  bool writeUpdateMessage(std::uint8_t*, std::uint32_t) override { return false; }
  bool readUpdateMessage(const std::uint8_t*, std::uint32_t) override { return false; }
  bool needsUpdate() override { return false; }
  bool isReplicated() override { return false; }
  bool writeCreateMessage(std::uint8_t*, std::uint32_t) override { return false; }
  bool readCreateMessage(const std::uint8_t* message, std::uint32_t size) override {
    return CNetworkObject::readCreateMessage(message, size);
  }
  std::uint16_t getCreateMessageSize() override { return 0; }
  bool netHookA(std::uint16_t) override { return false; }
  bool netHookB(std::uint8_t*, std::uint32_t) override { return false; }
  bool netHookC(const std::uint8_t*, std::uint32_t) override { return false; }
  std::uint16_t netHookD() override { return 0; }
};
