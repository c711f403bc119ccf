#pragma once
// ===========================================================================================
// STAND-IN for the multiplayer rules of the game flow (CMultiplayerInfo), built with the game
// flow. Added for the world manager: what its load and restart call. It binds the
// MULTIPLAYER_PICKUPS keys, takes spawn points from "class_player_spawn_point" blocks (each
// sub-block with a "position" vector; none found: the block is refused), makes four default
// spawn points and shuffles them with the game's rand, answers whether pickup types loaded
// (tests decide) and records the pickup-point blocks it is given. Added for the pickups: the
// pickup types, their respawn time, the pickup points made into pickups, and the weapons given
// to players, which it records (tests add the types; the game flow reads them from
// "data\pickups.txt"; the weapons themselves are the player machine's). Replaced as a whole by
// the game flow's multiplayer rules.
// ===========================================================================================
#include "utility/vectormath.h"

#include <cstdint>
#include <string>
#include <vector>

class CBlock;
class CIniManager;

struct TPickupType {
  char weaponName[512] = {};
  char animName[512] = {};
  char modelName[512] = {};
  std::uint32_t modelTypeId = 0;  // the model object definition of modelName
  std::uint8_t isPlaneWeapon = 0;
};

class CMultiplayerInfo {
 public:
  static constexpr std::uint32_t NUM_DEFAULT_SPAWN_POINTS = 4;

  void registerPickupSettings(CIniManager* pIniMgr);
  // True when the level's pickup types were read (the stand-in: pickupTypesLoad).
  bool loadPickupTypes() { return pickupTypesLoad; }
  bool LoadSpawnPoints(CBlock* block);
  // Records the block's name, then makes one weapon pickup per child block's "Position", the
  // types dealt in turn; true with no types; false (reported) for a child without a position
  // or a pickup that cannot be made.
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

  static constexpr std::uint32_t MAX_PICKUP_TYPES = 32;
  static constexpr std::uint32_t PICKUP_TYPE_ID = 0x0100000b;

  // A type whose model is looked up among the model definitions (0x83) of theObjectManager
  // and added when missing; false when the table is full or the model cannot be defined.
  bool addPickupType(const char* modelFile, const char* animFile, const char* weaponName);
  std::uint32_t getNumPickupTypes() const { return d_numPickupTypes; }
  // Asserts the index is below the number of types; the first type stands in beyond them.
  const TPickupType& getPickupType(std::uint32_t type) const;
  // Hands the player's machine the weapon of the type; the stand-in records the pair.
  void GivePickupToPlayer(std::uint32_t player, std::uint32_t type);

  // Milliseconds a collected weapon pickup stays away.
  std::uint32_t d_pickupRespawnTime = 5000;

  struct TGift {
    std::uint32_t player;
    std::uint32_t type;
  };
  std::vector<TGift> d_gifts;
  // A player's death (killer -1: none); the stand-in records the pair.
  void registerDeath(std::int32_t victim, std::int32_t killer) { d_deaths.push_back({victim, killer}); }
  struct TDeath {
    std::int32_t victim;
    std::int32_t killer;
  };
  std::vector<TDeath> d_deaths;

  // Added for the game logic: the game's settings from the front-end link (game type 0 is a
  // single-player game; the limits in milliseconds), the play view's timer restart and the
  // spawn point a player's machine starts at. The stand-in deals the spawn points by player
  // index; x and y are the point's, its third value is the heading.
  void setup(std::int32_t type, std::int32_t kills, std::uint32_t timeLimitMs, std::uint32_t pickupRespawnMs);
  void restartTimer() { ++timerRestarts; }
  Vector3 chooseSpawnPoint(std::uint32_t player) const;
  std::int32_t gameType = 0;
  std::int32_t killLimit = 0;
  std::uint32_t timeLimit = 0;
  std::uint32_t timerRestarts = 0;
  // The level's types; tests may change a record after adding it.
  TPickupType d_pickupData[MAX_PICKUP_TYPES];
  std::uint32_t d_numPickupTypes = 0;
};

// The game logic's multiplayer rules.
CMultiplayerInfo* getMultiplayerInfo();
// Fresh rules (fixtures).
void resetMultiplayerInfo();
