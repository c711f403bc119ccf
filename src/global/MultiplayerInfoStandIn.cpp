// Stand-in multiplayer rules (see the header).
#include "global/MultiplayerInfoStandIn.h"

#include "GameManagement/GameObjectManager.h"
#include "global/ProjectData.h"
#include "Fenwold/GameLogic.h"
#include "platform/crt/Crt.h"
#include "utility/Assert.h"
#include "utility/blockFile.h"
#include "utility/iniManager.h"

#include <cstdio>
#include <string>
#include <utility>

// Keeps a match's spawn points and pickup types and turns a level's pickup points into game
// objects. Spawn points are read from a block or made by default, may be shuffled, and are then
// dealt by player index, so a shuffle between two choices changes who starts where. Pickup types
// must be added before the pickup points are loaded, because each point takes its type from that
// table. The rules live inside the game logic, which the accessor reaches through the project
// data.
void CMultiplayerInfo::registerPickupSettings(CIniManager* pIniMgr) {
  if (pIniMgr) pIniMgr->registerItem("MULTIPLAYER_PICKUPS", "pickuptypes", pickupTypesFile, INITYPE_STRING);
}

// Appends to the points already held. A sub-block without a position is skipped, and one usable
// point is enough for true.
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

void CMultiplayerInfo::CreateDefaultSpawnPoints() {
  spawnPoints.clear();
  // Gives x = 1000, 2000, 3000 and 4000, all at y = 1000 with heading 0.
  for (std::uint32_t i = 0; i < NUM_DEFAULT_SPAWN_POINTS; ++i)
    spawnPoints.emplace_back(1000.0f * static_cast<float>(i + 1), 1000.0f, 0.0f);
}

void CMultiplayerInfo::ShuffleSpawnPoints() {
  ++shuffles;
  // Swaps the last unsettled entry with one at index 0 to i - 1, itself included. Lists of zero or
  // one point draw no random number.
  for (std::size_t i = spawnPoints.size(); i > 1; --i)
    std::swap(spawnPoints[i - 1], spawnPoints[static_cast<std::size_t>(crt::rand()) % i]);
}

void CMultiplayerInfo::clear() {
  ++clears;
  spawnPoints.clear();
  pickupPointBlocks.clear();
}

void CMultiplayerInfo::setup(std::int32_t type, std::int32_t kills, std::uint32_t timeLimitMs,
                             std::uint32_t pickupRespawnMs) {
  gameType = type;
  killLimit = kills;
  timeLimit = timeLimitMs;
  d_pickupRespawnTime = pickupRespawnMs;
}

Vector3 CMultiplayerInfo::chooseSpawnPoint(std::uint32_t player) const {
  if (spawnPoints.empty()) return Vector3(0.0f, 0.0f, 0.0f);
  // The index wraps: with 4 points, player 5 gets point 1.
  return spawnPoints[player % spawnPoints.size()];
}

CMultiplayerInfo* getMultiplayerInfo() { return &getProjData()->getGameLogic()->multiplayerInfo; }

// Assigns in place, so pointers to the rules stay valid.
void resetMultiplayerInfo() { *getMultiplayerInfo() = CMultiplayerInfo{}; }

bool CMultiplayerInfo::addPickupType(const char* modelFile, const char* animFile, const char* weaponName) {
  if (d_numPickupTypes >= MAX_PICKUP_TYPES || !modelFile) return false;
  TPickupType& type = d_pickupData[d_numPickupTypes];
  type = TPickupType{};
  std::snprintf(type.modelName, sizeof type.modelName, "%s", modelFile);
  std::snprintf(type.animName, sizeof type.animName, "%s", animFile ? animFile : "");
  std::snprintf(type.weaponName, sizeof type.weaponName, "%s", weaponName ? weaponName : "");
  constexpr std::uint32_t MODEL_MANAGER_ID = 0x83000000;
  // The definition is added only when the lookup by name fails; either call fills in modelTypeId.
  if (!theObjectManager ||
      (!theObjectManager->getTypeIdByNameInManager(MODEL_MANAGER_ID, modelFile, &type.modelTypeId) &&
       !theObjectManager->addDefinitionToManager(MODEL_MANAGER_ID, modelFile, &type.modelTypeId))) {
    assertFailedMsg((std::string("Failed to create resource type for pickup model ") + modelFile).c_str(), "0",
                    __FILE__, __LINE__);
    return false;
  }
  // Counted only now, so a failed type's slot is reused by the next call.
  ++d_numPickupTypes;
  return true;
}

const TPickupType& CMultiplayerInfo::getPickupType(std::uint32_t type) const {
  ASSERT_TEXT(type < d_numPickupTypes, "type < d_numPickupTypes");
  // Index 0 stays inside the array even when there are no types.
  return d_pickupData[type < d_numPickupTypes ? type : 0];
}

void CMultiplayerInfo::GivePickupToPlayer(std::uint32_t player, std::uint32_t type) {
  d_gifts.push_back({player, type});
}

bool CMultiplayerInfo::LoadPickupPoints(CBlock* pPickupPointsBlock) {
  ASSERT_TEXT(pPickupPointsBlock, "pPickupPointsBlock");
  if (!pPickupPointsBlock) return false;
  pickupPointBlocks.emplace_back(pPickupPointsBlock->getName());
  // Must come before the loop, whose remainder would otherwise divide by zero.
  if (d_numPickupTypes == 0) return true;
  const Matrix3x3 identity;
  std::uint32_t type = 0;
  // Every child block is a point, whether the block was read from a script or built.
  for (auto* node = pPickupPointsBlock->getChildren().head; node; node = node->next) {
    if (!node->value || node->value->getType() != PARAMETER_BLOCK) continue;
    auto* pUnitBlock = static_cast<CBlock*>(node->value);
    Vector3 position;
    // Pickups made for earlier children remain when this fails.
    if (!pUnitBlock->parseVector("Position", &position)) return false;
    Matrix3x3 orientation = identity;
    std::uint32_t handle = 0;
    if (!theObjectManager ||
        !theObjectManager->createObjectOfTypeWithHandle(&handle, PICKUP_TYPE_ID, 0, type, &position, &orientation)) {
      assertFailedMsg("Failed to spawn pickup", "0", __FILE__, __LINE__);
      return false;
    }
    // With 3 types, five points get 0, 1, 2, 0, 1; skipped children use up no type.
    type = (type + 1) % d_numPickupTypes;
  }
  return true;
}
