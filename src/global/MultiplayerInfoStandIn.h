#pragma once
// ===========================================================================================
// STAND-IN for the multiplayer rules of the game flow (CMultiplayerInfo), built with the game
// flow. Added for the world manager: what its load and restart call. It binds the
// MULTIPLAYER_PICKUPS keys, takes spawn points from "class_player_spawn_point" blocks (each
// sub-block with a "position" vector; none found: the block is refused), makes four default
// spawn points and shuffles them with the game's rand, answers whether pickup types loaded
// (tests decide) and records the pickup-point blocks it is given. Replaced as a whole by the
// game flow's multiplayer rules.
// ===========================================================================================
#include "utility/vectormath.h"

#include <cstdint>
#include <string>
#include <vector>

class CBlock;
class CIniManager;

class CMultiplayerInfo {
 public:
  static constexpr std::uint32_t NUM_DEFAULT_SPAWN_POINTS = 4;

  void registerPickupSettings(CIniManager* pIniMgr);
  // True when the level's pickup types were read (the stand-in: pickupTypesLoad).
  bool loadPickupTypes() { return pickupTypesLoad; }
  bool LoadSpawnPoints(CBlock* block);
  bool LoadPickupPoints(CBlock* block);
  void CreateDefaultSpawnPoints();
  void ShuffleSpawnPoints();
  // Spawn points, pickup types and the timer gone.
  void clear();

  bool pickupTypesLoad = false;
  std::vector<Vector3> spawnPoints;
  std::uint32_t shuffles = 0;
  std::uint32_t clears = 0;
  std::vector<std::string> pickupPointBlocks;  // names of the blocks given
  char pickupTypesFile[256] = "";              // MULTIPLAYER_PICKUPS "pickuptypes"
};
