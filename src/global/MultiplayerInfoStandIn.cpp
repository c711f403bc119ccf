// Stand-in multiplayer rules (see the header).
#include "global/MultiplayerInfoStandIn.h"

#include "platform/crt/Crt.h"
#include "utility/blockFile.h"
#include "utility/iniManager.h"

#include <utility>

void CMultiplayerInfo::registerPickupSettings(CIniManager* pIniMgr) {
  if (pIniMgr) pIniMgr->registerItem("MULTIPLAYER_PICKUPS", "pickuptypes", pickupTypesFile, INITYPE_STRING);
}

bool CMultiplayerInfo::LoadSpawnPoints(CBlock* block) {
  if (!block) return false;
  bool found = false;
  for (std::uint32_t i = 0; i < block->getSubBlockCount(); ++i) {
    CBlock* point = nullptr;
    Vector3 at;
    if (block->getSubBlock(i, &point) && point && point->parseVector("position", &at)) {
      spawnPoints.push_back(at);
      found = true;
    }
  }
  return found;
}

bool CMultiplayerInfo::LoadPickupPoints(CBlock* block) {
  if (!block) return false;
  pickupPointBlocks.emplace_back(block->getName());
  return true;
}

void CMultiplayerInfo::CreateDefaultSpawnPoints() {
  spawnPoints.clear();
  for (std::uint32_t i = 0; i < NUM_DEFAULT_SPAWN_POINTS; ++i)
    spawnPoints.emplace_back(1000.0f * static_cast<float>(i + 1), 1000.0f, 0.0f);
}

void CMultiplayerInfo::ShuffleSpawnPoints() {
  ++shuffles;
  for (std::size_t i = spawnPoints.size(); i > 1; --i)
    std::swap(spawnPoints[i - 1], spawnPoints[static_cast<std::size_t>(crt::rand()) % i]);
}

void CMultiplayerInfo::clear() {
  ++clears;
  spawnPoints.clear();
  pickupPointBlocks.clear();
}
