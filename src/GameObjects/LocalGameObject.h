#pragma once
// CLocalGameObject: a game object that is never replicated. No network message is written
// or read; a create message still copies its ids, as every kind's does. Kinds that live on
// one machine only derive from it and supply the game-object operations.
#include "GameObjects/GameObjectBase.h"

#include <cstdint>

class CLocalGameObject : public CGameObject {
 public:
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
