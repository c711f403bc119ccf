#pragma once
// ===========================================================================================
// CMultiplayerInfo: the rules of a split-screen match for up to four players, a member of the
// game logic. It holds the game type with its kill and time limits, the level's spawn points
// and their choice, the weapon pickup types of "data\pickups.txt" and the level's pickup
// points, kill and death scoring with the two team scores, and the respawn of dead machines.
//
//   rules.setup(type, killLimit, timeLimitMs, pickupRespawnMs);   // level set-up
//   rules.RegisterLevelScriptVariables(levelIni);                  // MULTIPLAYER_PICKUPS
//   rules.loadPickupTypes(); rules.LoadSpawnPoints(block); rules.ShuffleSpawnPoints();
//   if (!rules.updateTimer()) endLevelWon();                       // every logic step
//   rules.RegisterKill(victim, killer);                            // a machine died
//
// The timer runs on the logic clock, the game time the project data sums over logic steps.
// Two team notions stay apart: this class scores team deathmatch by the players' team codes.
// ===========================================================================================
#include <cstdint>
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

struct TSpawnPoint {
  std::int32_t x = 0;
  std::int32_t y = 0;
  float heading = 0.0f;
};

class CMultiplayerInfo {
 public:
  static constexpr std::uint32_t GAME_SINGLE_PLAYER = 0;
  static constexpr std::uint32_t GAME_DEATHMATCH = 1;
  static constexpr std::uint32_t GAME_DOMINATION = 2;
  static constexpr std::uint32_t GAME_TEAM_DEATHMATCH = 3;
  static constexpr std::uint32_t GAME_TEAM_DOMINATION = 4;
  static constexpr std::uint32_t NO_PLAYER = 0xFFFF;
  static constexpr std::uint32_t MAX_PICKUP_TYPES = 32;
  static constexpr std::uint32_t PICKUP_TYPE_ID = 0x0100000b;
  static constexpr std::uint32_t NUM_DEFAULT_SPAWN_POINTS = 4;
  // Squared x-y distance within which a live machine blocks a spawn point.
  static constexpr float SPAWN_CLEARANCE_SQUARED = 1000000.0f;
  static constexpr const char* PICKUPS_FILE = "data\\pickups.txt";

  void setup(std::int32_t type, std::int32_t kills, std::uint32_t timeLimitMs, std::uint32_t pickupRespawnMs);
  // Binds pickup00..pickup31 of MULTIPLAYER_PICKUPS, each cleared first.
  void RegisterLevelScriptVariables(CIniManager* pIniManager);
  // The switched-on types of "data\pickups.txt"; false (reported, no types) when the file or
  // its block is missing or a model cannot be defined.
  bool loadPickupTypes();
  // One point per child block ("Player", "Position", "Orientation"); false, with no points
  // kept, when a child lacks a key or the block has none.
  bool LoadSpawnPoints(CBlock* pSpawnPointsBlock);
  // Four points in a row; any earlier points are replaced.
  void CreateDefaultSpawnPoints();
  // One pickup object per child's "Position", the types dealt in turn; true with no types.
  bool LoadPickupPoints(CBlock* pPickupPointsBlock);
  void ShuffleSpawnPoints();
  // The next point no live machine of another player stands within 1000 units of (in a game
  // of more than one player); every point taken: reported, and the first one tried is used.
  TSpawnPoint chooseSpawnPoint();
  void restartTimer();
  // False once the time limit is reached; respawns the machines whose death sequence is over.
  bool updateTimer();
  void RegisterKill(std::uint32_t victim, std::uint32_t killer);
  void RegisterDeath(std::uint32_t victim) { RegisterKill(victim, NO_PLAYER); }
  void GivePickupToPlayer(std::uint32_t player, std::uint32_t type);
  // Null for a type the level does not have (reported).
  const TPickupType* getPickupType(std::uint32_t type) const;
  // Frees the spawn points and pickup types and restarts the timer from 0.
  void clear();

  // One pickup type: its model found among the model definitions (0x83) or added; false
  // (reported) when the table is full or the model cannot be defined. loadPickupTypes uses it.
  bool addPickupType(const char* modelFile, const char* animFile, const char* weaponName, bool isPlaneWeapon = false);
  std::uint32_t getNumPickupTypes() const { return d_numPickupTypes; }
  std::uint32_t getNumSpawnPoints() const { return static_cast<std::uint32_t>(d_spawnPoints.size()); }
  const TSpawnPoint& getSpawnPoint(std::uint32_t i) const { return d_spawnPoints[i]; }

  std::vector<TSpawnPoint> d_spawnPoints;
  std::uint32_t nextSpawn = 0;
  std::int32_t gameType = 0;
  std::int32_t killLimit = 0;
  std::uint32_t timeLimit = 0;  // ms; 0 none
  std::uint32_t elapsed = 0;
  std::uint8_t timerRunning = 0;
  std::uint32_t timerStart = 0;
  std::uint32_t d_pickupRespawnTime = 5000;
  std::int32_t teamScores[2] = {0, 0};
  TPickupType d_pickupData[MAX_PICKUP_TYPES];
  std::uint32_t d_numPickupTypes = 0;
  std::int32_t pickupSwitches[MAX_PICKUP_TYPES] = {};
  std::uint8_t d_varsRegistered = 0;
};

// The game logic's multiplayer rules.
CMultiplayerInfo* getMultiplayerInfo();
// Fresh rules (fixtures).
void resetMultiplayerInfo();
