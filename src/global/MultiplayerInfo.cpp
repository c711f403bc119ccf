// The multiplayer rules: set-up, pickup types and points, spawn points, timer, scoring.
#include "global/MultiplayerInfo.h"

#include "Fenwold/vadad/AnimalVadad.h"
#include "Fenwold/flow/GameLogic.h"
#include "GameManagement/GameObjectManager.h"
#include "ai/WorldMgr.h"
#include "global/ProjectData.h"
#include "platform/crt/Crt.h"
#include "utility/Assert.h"
#include "utility/blockFile.h"
#include "utility/iniManager.h"

#include <cstdio>
#include <string>
#include <utility>

namespace {

constexpr std::uint32_t MODEL_MANAGER_ID = 0x83000000;
constexpr std::uint32_t PICKUP_BLOCK_NEST_LIMIT = 16;
// Used as a set when CreateDefaultSpawnPoints is called; the first also serves chooseSpawnPoint
// when the list is empty.
constexpr TSpawnPoint DEFAULT_SPAWN_POINTS[CMultiplayerInfo::NUM_DEFAULT_SPAWN_POINTS] = {
    {15401, 14415, 0.0f}, {15501, 14515, 0.0f}, {15601, 14615, 0.0f}, {15701, 14715, 0.0f}};

// The child blocks in order, whether the block was read from a script or built (a built
// block keeps no count of its children).
std::vector<CBlock*> childBlocks(CBlock* block) {
  std::vector<CBlock*> children;
  for (auto* node = block->getChildren().head; node; node = node->next)
    if (node->value && node->value->getType() == PARAMETER_BLOCK) children.push_back(static_cast<CBlock*>(node->value));
  return children;
}

void report(const std::string& message, const char* expression = "0") {
  assertFailedMsg(message.c_str(), expression, __FILE__, __LINE__);
}

CGameLogic* logic() { return getProjData() ? getProjData()->getGameLogic() : nullptr; }

// Both the timer's start and its elapsed time are read from this clock, so they can be subtracted.
// Without project data it stands at zero.
std::uint32_t logicClock() { return getProjData() ? getProjData()->getGameTime() : 0; }

void endLevelWon() {
  if (CWorldMgr* world = getProjData() ? getProjData()->peekWorldMgr() : nullptr) world->requestLevelEnd(false);
}

// The player's machine, or null when it has none or its handle is gone. The player machine's
// game object is reached through this one place.
AnimalVadad* playerMachine(std::uint32_t player) {
  CGameLogic* game = logic();
  if (!game || !theObjectManager || player >= CGameLogic::MAX_PLAYERS) return nullptr;
  std::uint32_t handle = game->players[player].vadadHandle;
  CResource* resource = nullptr;
  if (handle == 0 || !theObjectManager->acquireResource(handle, &resource)) return nullptr;
  ASSERT_TEXT(resource, "pResource");
  // A handle that leads to some other kind of object gives null too, so callers need only one test
  // for "no machine".
  return dynamic_cast<AnimalVadad*>(resource);
}

std::uint32_t playerCount() {
  CGameLogic* game = logic();
  return game ? game->numPlayers : 0;
}

}  // namespace

// Stores the rules for the next game. A type that is unknown or not implemented is reported but
// stored all the same, and only the team types zero the team scores. The timer is left stopped, so
// the time limit does not count until restartTimer is called.
void CMultiplayerInfo::setup(std::int32_t type, std::int32_t kills, std::uint32_t timeLimitMs,
                             std::uint32_t pickupRespawnMs) {
  switch (type) {
    case GAME_SINGLE_PLAYER:
    case GAME_DEATHMATCH:
      break;
    case GAME_TEAM_DEATHMATCH:
      teamScores[0] = teamScores[1] = 0;
      break;
    case GAME_DOMINATION:
      report("Domination not yet implemented");
      break;
    case GAME_TEAM_DOMINATION:
      report("Team Domination not yet implemented");
      teamScores[0] = teamScores[1] = 0;
      break;
    default:
      report("Unknown game type!");
      break;
  }
  gameType = type;
  killLimit = kills;
  timeLimit = timeLimitMs;
  d_pickupRespawnTime = pickupRespawnMs;
  timerRunning = 0;
}

// Binds the keys pickup00, pickup01 and so on to the switches that loadPickupTypes reads later.
// The ini manager is given the addresses of the switches, so this object must stay in place until
// the level's file has been loaded.
void CMultiplayerInfo::RegisterLevelScriptVariables(CIniManager* pIniManager) {
  ASSERT_TEXT(pIniManager, "pIniManager");
  if (!pIniManager) return;
  for (std::uint32_t i = 0; i < MAX_PICKUP_TYPES; ++i) {
    char key[16];
    std::snprintf(key, sizeof key, "pickup%02u", i);
    // Zeroed first, so that a pickup the file does not mention stays off and no switch carries
    // over from the previous level.
    pickupSwitches[i] = 0;
    pIniManager->registerItem("MULTIPLAYER_PICKUPS", key, &pickupSwitches[i], INITYPE_INT);
  }
  d_varsRegistered = 1;
}

// Works in two passes: the switched-on blocks are read into a local list, then each is added to
// the table. A block that lacks a parameter is reported and left out without failing the load,
// while a missing file, a missing 'pickups' block or a failed add makes the whole call false.
bool CMultiplayerInfo::loadPickupTypes() {
  d_numPickupTypes = 0;
  SimpleList<CBlock*> blocks;
  if (!loadBlockFile(PICKUPS_FILE, blocks, PICKUP_BLOCK_NEST_LIMIT)) {
    report("Unable to open data/pickups.txt");
    // The list holds plain pointers that this function must delete, also when loading stopped part
    // way.
    for (auto* n = blocks.head; n; n = n->next) delete n->value;
    blocks.clear();
    return false;
  }
  CBlock* pickups = nullptr;
  for (auto* n = blocks.head; n && !pickups; n = n->next)
    if (n->value && n->value->hasName("pickups")) pickups = n->value;

  struct TRead {
    std::uint32_t index;
    TPickupType type;
  };
  std::vector<TRead> read;
  if (!pickups) {
    report("Unable to find 'pickups' block in data/pickups.txt");
  } else {
    for (std::uint32_t i = 0; i < MAX_PICKUP_TYPES && read.size() < MAX_PICKUP_TYPES; ++i) {
      if (pickupSwitches[i] == 0) continue;
      char name[16];
      // The block's number is the switch's number, not its place in the table. With only switches
      // 2 and 5 on, Pickup02 becomes type 0 and Pickup05 becomes type 1.
      std::snprintf(name, sizeof name, "Pickup%02u", i);
      CBlock* block = nullptr;
      if (!pickups->findSubBlock(name, &block) || !block) {
        report(std::string("Unable to find block ") + name + " in data/pickups.txt");
        continue;
      }
      TPickupType type;
      const auto missing = [&](const char* key) {
        report(std::string("Missing ") + key + " parameter in gameconfig.txt, block " + name);
      };
      if (!block->parseString("WeaponDef", type.weaponName, sizeof type.weaponName)) {
        missing("WeaponDef");
        continue;
      }
      if (!block->parseString("ModelFile", type.modelName, sizeof type.modelName)) {
        missing("ModelFile");
        continue;
      }
      if (type.modelName[0] == '\0')
        report(std::string(name) + " has an empty model name", "d_pPickupData[d_numPickupTypes].modelName[0] != '\\0'");
      if (!block->parseString("AnimFile", type.animName, sizeof type.animName)) {
        missing("AnimFile");
        continue;
      }
      std::int32_t plane = 0;
      if (!block->parseInt("IsPlaneWeapon", &plane)) {
        missing("IsPlaneWeapon");
        continue;
      }
      type.isPlaneWeapon = plane != 0 ? 1 : 0;
      if (CWorldMgr* world = getProjData() ? getProjData()->peekWorldMgr() : nullptr)
        world->precacheWeaponFile(type.weaponName);
      read.push_back({i, type});
    }
  }
  // The names have been copied into the arrays of each TPickupType, so the parsed blocks can go
  // before the second pass.
  for (auto* n = blocks.head; n; n = n->next) delete n->value;
  blocks.clear();
  if (!pickups) return false;

  for (const TRead& r : read) {
    if (!addPickupType(r.type.modelName, r.type.animName, r.type.weaponName, r.type.isPlaneWeapon != 0)) {
      // A half-made table would deal types whose models do not exist: none is kept.
      d_numPickupTypes = 0;
      return false;
    }
  }
  return true;
}

// Fills the slot after the last type and raises the count only at the end. After a failure the
// half-filled slot lies outside the table, and the next call clears and reuses it.
bool CMultiplayerInfo::addPickupType(const char* modelFile, const char* animFile, const char* weaponName,
                                     bool isPlaneWeapon) {
  if (d_numPickupTypes >= MAX_PICKUP_TYPES || !modelFile) return false;
  TPickupType& type = d_pickupData[d_numPickupTypes];
  type = TPickupType{};
  std::snprintf(type.modelName, sizeof type.modelName, "%s", modelFile);
  std::snprintf(type.animName, sizeof type.animName, "%s", animFile ? animFile : "");
  std::snprintf(type.weaponName, sizeof type.weaponName, "%s", weaponName ? weaponName : "");
  type.isPlaneWeapon = isPlaneWeapon ? 1 : 0;
  // An existing model type of that name is used if there is one; a definition is added only when
  // the lookup fails. Either call writes modelTypeId.
  if (!theObjectManager ||
      (!theObjectManager->getTypeIdByNameInManager(MODEL_MANAGER_ID, modelFile, &type.modelTypeId) &&
       !theObjectManager->addDefinitionToManager(MODEL_MANAGER_ID, modelFile, &type.modelTypeId))) {
    report(std::string("Failed to create resource type for pickup model ") + modelFile);
    return false;
  }
  ++d_numPickupTypes;
  return true;
}

// Expects an empty list and at least one child block. On false the existing list is untouched, and
// the caller can fall back on CreateDefaultSpawnPoints.
bool CMultiplayerInfo::LoadSpawnPoints(CBlock* pSpawnPointsBlock) {
  ASSERT_TEXT(pSpawnPointsBlock, "pSpawnPointsBlock");
  if (!pSpawnPointsBlock) return false;
  const std::vector<CBlock*> children = childBlocks(pSpawnPointsBlock);
  const auto n = static_cast<std::uint32_t>(children.size());
  ASSERT_TEXT(d_spawnPoints.empty(), "Spawn points created twice");
  ASSERTMSG(n > 0, "numSpawnPoints > 0");
  if (n == 0) return false;
  // Filled aside and moved into place only when each block has been read, so a bad block cannot
  // leave a partial list.
  std::vector<TSpawnPoint> points(n);
  for (std::uint32_t i = 0; i < n; ++i) {
    CBlock* pUnitBlock = children[i];
    ASSERT_TEXT(pUnitBlock, "pUnitBlock");
    std::int32_t player = 0;  // read and not used
    Vector3 position, orientation;
    if (!pUnitBlock || !pUnitBlock->parseInt("Player", &player) || !pUnitBlock->parseVector("Position", &position) ||
        !pUnitBlock->parseVector("Orientation", &orientation))
      return false;  // nothing of this block is kept: the defaults take its place
    // The map position is cut to whole units towards zero, so 15401.9 becomes 15401. The height is
    // dropped, and the angle is the z orientation with its sign turned.
    points[i] = {static_cast<std::int32_t>(position.x), static_cast<std::int32_t>(position.y), -orientation.z};
  }
  d_spawnPoints = std::move(points);
  nextSpawn = 0;
  return true;
}

void CMultiplayerInfo::CreateDefaultSpawnPoints() {
  d_spawnPoints.assign(std::begin(DEFAULT_SPAWN_POINTS), std::end(DEFAULT_SPAWN_POINTS));
  nextSpawn = 0;
}

void CMultiplayerInfo::ShuffleSpawnPoints() {
  const std::uint32_t n = getNumSpawnPoints();
  // Swaps each place, from the last down to the second, with a random one at or below it. With
  // four points i takes 3, 2 and 1; with none or one the test fails at once and nothing is
  // touched.
  for (std::uint32_t i = n; i-- > 1;) {
    const std::uint32_t j = static_cast<std::uint32_t>(crt::rand()) % (i + 1);
    if (i != j) std::swap(d_spawnPoints[i], d_spawnPoints[j]);
  }
}

bool CMultiplayerInfo::LoadPickupPoints(CBlock* pPickupPointsBlock) {
  ASSERT_TEXT(pPickupPointsBlock, "pPickupPointsBlock");
  if (!pPickupPointsBlock) return false;
  ASSERTMSG(d_varsRegistered, "CMultiplayerInfo::LoadPickupPoints called before RegisterLevelScriptVariables");
  // A level with no pickup types is not an error. Leaving here also keeps the modulo below from
  // dividing by zero.
  if (d_numPickupTypes == 0) return true;
  const Matrix3x3 identity;
  std::uint32_t type = 0;
  for (CBlock* pUnitBlock : childBlocks(pPickupPointsBlock)) {
    ASSERT_TEXT(pUnitBlock, "pUnitBlock");
    Vector3 position;
    if (!pUnitBlock || !pUnitBlock->parseVector("Position", &position)) return false;
    Matrix3x3 orientation = identity;
    std::uint32_t handle = 0;
    if (!theObjectManager ||
        !theObjectManager->createObjectOfTypeWithHandle(&handle, PICKUP_TYPE_ID, 0, type, &position, &orientation)) {
      report("Failed to spawn pickup");
      return false;
    }
    // The types are dealt in turn: three types over five points give 0, 1, 2, 0, 1. If a later
    // point fails, the pickups already created remain.
    type = (type + 1) % d_numPickupTypes;
  }
  return true;
}

// Goes round the list from nextSpawn and takes the first point with no living machine close by. It
// does not check the machine it is choosing for separately, so that one counts too while it is
// alive.
TSpawnPoint CMultiplayerInfo::chooseSpawnPoint() {
  const std::uint32_t n = getNumSpawnPoints();
  // A level without points still gets somewhere to stand.
  if (n == 0) return DEFAULT_SPAWN_POINTS[0];
  // The list may have become shorter since the index was stored.
  if (nextSpawn >= n) nextSpawn = 0;
  const std::uint32_t start = nextSpawn;
  std::uint32_t s = start;
  const std::uint32_t players = playerCount();
  const auto occupied = [&](const TSpawnPoint& point) {
    // A lone player has nobody to collide with, so the points are simply used in turn.
    if (players <= 1) return false;
    for (std::uint32_t p = 0; p < players; ++p) {
      AnimalVadad* machine = playerMachine(p);
      if (!machine || machine->isDead()) continue;
      Vector3 at;
      if (!machine->GetCurrentPosition(at)) continue;
      const float dx = at.x - static_cast<float>(point.x), dy = at.y - static_cast<float>(point.y);
      // Squared distances are compared, which saves a square root. Height is ignored, so a machine
      // high above a point still occupies it.
      if (dx * dx + dy * dy < SPAWN_CLEARANCE_SQUARED) return true;
    }
    return false;
  };
  // With four points and a start at 2 the order is 2, 3, 0, 1. If all are occupied the search is
  // back at 2, reports it and uses that point anyway, so the loop ends and the caller still gets a
  // place.
  while (occupied(d_spawnPoints[s])) {
    s = (s + 1) % n;
    if (s == start) {
      report("No available spawn points");
      break;
    }
  }
  // The next search starts after the point just given, so players who spawn one after another are
  // spread over the list.
  nextSpawn = (s + 1) % n;
  return d_spawnPoints[s];
}

void CMultiplayerInfo::restartTimer() {
  elapsed = 0;
  timerStart = logicClock();
  timerRunning = 1;
}

// Answers false only when the time limit has been reached. Otherwise it also gives a new machine
// to each player whose death sequence is over. A single-player game does neither.
bool CMultiplayerInfo::updateTimer() {
  if (gameType == static_cast<std::int32_t>(GAME_SINGLE_PLAYER)) return true;
  if (timerRunning) {
    // Unsigned subtraction stays right when the clock wraps: a start of 0xFFFFFFF0 and a clock of
    // 0x10 give 32. A time limit of zero means no limit.
    elapsed = logicClock() - timerStart;
    if (timeLimit != 0 && elapsed >= timeLimit) return false;
  }
  CGameLogic* game = logic();
  if (!game) return true;
  std::vector<std::uint32_t> respawn;
  for (std::uint32_t p = 0; p < game->numPlayers && p < CGameLogic::MAX_PLAYERS; ++p) {
    AnimalVadad* machine = playerMachine(p);
    if (!machine || !machine->isDeathSequenceOver()) continue;
    // The old machines are queued for deletion and the players noted; the manager is then updated
    // once, before any new machine is spawned. Spawning inside this loop would mix new machines
    // with those still waiting to go.
    theObjectManager->queueDelete(machine);
    respawn.push_back(p);
  }
  if (respawn.empty()) return true;
  theObjectManager->update();
  for (std::uint32_t p : respawn) {
    game->spawnPlayerMachine(p);
    // Lets RegisterKill count this player's next death; until now further kills of the same
    // machine were ignored.
    game->players[p].deathRegistered = 0;
  }
  return true;
}

// Scores a death once per life, however often it is reported. A killer number outside the player
// range, such as 0xFFFFFFFF, means that nobody is to be credited.
void CMultiplayerInfo::RegisterKill(std::uint32_t victim, std::uint32_t killer) {
  CGameLogic* game = logic();
  if (!game || victim >= CGameLogic::MAX_PLAYERS) return;
  CGamePlayer& v = game->players[victim];
  if (v.deathRegistered) return;
  v.deathRegistered = 1;
  const bool hasKiller = killer < CGameLogic::MAX_PLAYERS;
  switch (gameType) {
    case GAME_SINGLE_PLAYER:
      break;
    case GAME_DEATHMATCH:
      ++v.deaths;
      // Killing oneself or dying without a killer costs the victim a point, and only a kill of
      // another player can reach the kill limit. With a limit of 10 the tenth point ends the
      // level; zero means no limit.
      if (hasKiller && killer != victim) {
        CGamePlayer& k = game->players[killer];
        ++k.score;
        if (killLimit != 0 && k.score == killLimit) endLevelWon();
      } else {
        --v.score;
      }
      break;
    case GAME_DOMINATION:
    case GAME_TEAM_DOMINATION:
      ++v.deaths;
      break;
    case GAME_TEAM_DEATHMATCH: {
      ++v.deaths;
      if (!hasKiller) {
        --v.score;
        // Without a killer the loss falls on the victim and on the victim's own team.
        --teamScores[v.teamCode == CGamePlayer::TEAM_CODE_0 ? 0 : 1];
        break;
      }
      CGamePlayer& k = game->players[killer];
      // A kill on the other team is worth 1, one on the killer's own team -1. Victim and killer
      // being the same player counts as the same team, so it costs a point as well. The killer's
      // team score moves by the same amount.
      const std::int32_t d = k.teamCode != v.teamCode ? 1 : -1;
      k.score += d;
      if (k.teamCode == CGamePlayer::TEAM_CODE_0)
        teamScores[0] += d;
      else if (k.teamCode == CGamePlayer::TEAM_CODE_1)
        teamScores[1] += d;
      else
        report("Invalid mech team for Team Deathmatch game");
      break;
    }
    default:
      ASSERTMSG(0, "0");
      break;
  }
}

// Does nothing for a player who is not in the game, has no machine, or for a type outside the
// table.
void CMultiplayerInfo::GivePickupToPlayer(std::uint32_t player, std::uint32_t type) {
  if (player >= playerCount()) return;
  AnimalVadad* machine = playerMachine(player);
  const TPickupType* pickup = getPickupType(type);
  if (!machine || !pickup) return;
  machine->givePickupWeapon(pickup->isPlaneWeapon != 0, *pickup);
}

// The type is an index into the loaded table, as dealt by LoadPickupPoints. Callers must be ready
// for null.
const TPickupType* CMultiplayerInfo::getPickupType(std::uint32_t type) const {
  ASSERT_TEXT(type < d_numPickupTypes, "type < d_numPickupTypes");
  return type < d_numPickupTypes ? &d_pickupData[type] : nullptr;
}

// Empties the level's spawn points and pickup types. The game type, the limits, the team scores
// and the pickup switches are kept.
void CMultiplayerInfo::clear() {
  d_spawnPoints.clear();
  nextSpawn = 0;
  d_numPickupTypes = 0;
  restartTimer();
  timerStart = 0;
}

// The project data and its game logic must both exist before this is called; neither is tested
// here.
CMultiplayerInfo* getMultiplayerInfo() { return &getProjData()->getGameLogic()->multiplayerInfo; }

// Assigns a fresh value in place, so pointers already taken from getMultiplayerInfo stay valid.
void resetMultiplayerInfo() { *getMultiplayerInfo() = CMultiplayerInfo{}; }
