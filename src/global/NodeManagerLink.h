#pragma once
// CNodeManagerLink: what the object manager and the game logic ask of the network's node
// manager (Network/NodeManager); tests fake it.
#include <cstdint>

class CNetworkObject;

class CNodeManagerLink {
 public:
  virtual ~CNodeManagerLink() = default;
  virtual bool registerObject(CNetworkObject* object, std::int32_t objectId, std::int32_t spawnerId) = 0;
  virtual void removeObject(CNetworkObject* object) = 0;
};
