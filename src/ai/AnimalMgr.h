#pragma once
// CAnimalMgr: the level's animal manager. It holds the level's definition set (ai/
// AnimScriptDef.h), loads every definition file and animation script a used slot names,
// keeps the live units of each definition, spawns units on demand (spawners, generic
// static objects, dropped ammunition), creates the player machines and, once at level
// load, the level's roaming animals and herds, and answers whether another brain may run.
//
//   CAnimalMgr* mgr = getWorldMgr()->getAnimalMgr();   // made by the world manager's load part 1
//   mgr->loadDefinitions(levelFile, animMgr);           // load part 2
//   mgr->createLevelAnimals(getWorldMgr()->getHerdRouteImporter());
//   CGameObject* unit = mgr->spawnAnimal(defIndex, &position, angles, 0, creator);
//
// Level animals beyond what the unit pool takes (keeping room for the player machines) are
// left out with a report naming the level file and its keys. The level-load paths stop the
// program when a level's unit cannot be made for another reason; their exit codes are below.
#include "ai/AnimMgr.h"
#include "ai/AnimScriptDef.h"

#include <cstdint>
#include <optional>

class CGameObject;
class CHerdRouteImporter;
class CObjAnimGroup;
struct Vector3;

class CAnimalMgr {
 public:
  static constexpr std::uint32_t PICKUP_TYPE_ID = 0x0100000b;
  // Exit codes of the level-load stops: a level animal that cannot be made or acquired, a
  // herd member that cannot be acquired, a player machine that cannot be acquired.
  static constexpr int EXIT_LEVEL_ANIMAL_FAILED = 0x60;
  static constexpr int EXIT_LEVEL_ANIMAL_LOST = 0x61;
  static constexpr int EXIT_HERD_MEMBER_LOST = 0x62;
  static constexpr int EXIT_PLAYER_MACHINE_LOST = 0x63;

  CAnimalMgr();
  ~CAnimalMgr();
  CAnimalMgr(const CAnimalMgr&) = delete;
  CAnimalMgr& operator=(const CAnimalMgr&) = delete;

  // The world's per-step hook: nothing to do.
  void update() {}

  bool loadDefinitions(const char* levelFile, CAnimMgrInterface* animMgr);
  void createLevelAnimals(CHerdRouteImporter* routes);
  // Null when the definition index is outside 0..50 or inactive, or the creation fails.
  CGameObject* spawnAnimal(std::uint32_t defIndex, const Vector3* position, const float* orientation,
                           std::uint32_t owner, std::uint32_t creator);
  // The new machine's handle; 0 when the player's slot is not in use.
  std::uint32_t createPlayerMachine(std::int32_t player);
  void addAnimal(std::uint32_t defIndex, CGameObject* unit);
  void removeAnimal(CGameObject* unit);
  static bool mayActivateBrain();
  // Whether units of the definition walk or drive on the ground: air vehicles and flying
  // creatures do not, and a player machine only while it walks. Spawners ask it of every
  // record, since a carrier's waypoint may allow ground and air units separately.
  bool isGroundUnit(std::uint32_t defIndex) const;
  std::int32_t drawDebug(std::int32_t x, std::int32_t y, CGameObject* object, bool* isAnimal);
  // Live units of all used slots.
  std::int32_t countAnimals() const;
  // The animation group loaded for a definition (the second for a player machine's torso).
  CObjAnimGroup* getAnimGroupByDef(std::uint32_t defIndex, std::uint32_t which = 0);

  // A destroyed object that carries one leaves an ammo pickup where it stands: made with the
  // owner's handle as its first value, an identity orientation and the owner's team, and
  // named "sp-ammo pickup". False when there is no owner or the pickup cannot be made.
  static bool spawnAmmoPickup(CGameObject* owner);

  CAnimScriptDef d_def;
  bool d_enabled = false;
  std::optional<CAnimScriptReader> d_pAnimScriptReader;
  std::int32_t d_aiLoadCount = 0;
  static inline std::int32_t s_numActiveBrains = 0;

 private:
  // Creates one level animal of the slot at a random point of the placement's area.
  CGameObject* placeAnimal(const TAnimalPlacement& place, TAnimalDefSlot& slot, class CHerd* herd);
  // The placement's herd route from the level's routes, started at its route start (step 0,
  // reported, when the route has no such step); a route that cannot be built is reported.
  void giveHerdRoute(const TAnimalPlacement& place, const CHerdRouteImporter& routes, class CHerd& herd);
};

// Ends the program with code, saying why on stderr.
[[noreturn]] void animalLevelStop(int code, const char* why);
