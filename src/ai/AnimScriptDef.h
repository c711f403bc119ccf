#pragma once
// CAnimScriptDef: the level's animal definition set, read from the level file's ANIMALS,
// VADADS and ANIMAL_PLACEMENT sections. Up to 51 definition slots, each naming one kind of
// unit (its type id, motion controller kind and definition file) and embedding that kind's
// definition record and turret definition; five placement records say where the level's
// roaming animals stand at load. The animal manager (ai/AnimalMgr.h) owns it and loads what
// the used slots name.
//
//   CAnimScriptDef def;
//   CScriptReader::readScript(&def, "data\\levels\\c1m1\\level1.scr");   // attach, load, finish
//   if (def.d_animalDef[4].active) ... def.d_animalDef[4].aiDef.d_runSpeed ...
#include "ai/AnimalDefReader.h"
#include "ai/TurretDef.h"
#include "animation/ScriptReader.h"

#include <cstdint>
#include <string>
#include <vector>

class CGameObject;
class CObjAnimGroup;

// One kind of unit of the level. Units reach it through their d_pDef; "active" comes first.
struct TAnimalDefSlot {
  std::int32_t active = 0;     // "type%i": the slot is used in this level
  char name[128] = {};         // shown in the "animal not active" message; nothing fills it
  char script[128] = {};       // definition file (units) or legs animation script (player machines)
  char torsoScript[128] = {};  // player machines
  char mechDataFile[128] = {};  // player machines
  std::uint32_t typeId = 0;    // "type%iid"
  std::int32_t controller = 0;  // motion controller kind handed to every unit
  float proportion = 0.0f;     // share of "totalinlevel"
  CObjAnimGroup* animGroups[2] = {nullptr, nullptr};  // the second only for player machines
  std::vector<CGameObject*> units;  // live units of this definition (not owned)
  std::int32_t quota = 0;           // integer part of totalinlevel x proportion
  CAnimalDefReader aiDef;
  CTurretDef turretDef;
  std::uint32_t index = 0;  // the slot's own index
  std::int32_t cost = 0;    // "fpscost%i"
};

// Where some of a definition's level animals are placed.
struct TAnimalPlacement {
  std::int32_t use = 0;
  std::int32_t type = 0;  // definition index
  float proportion = 0.0f;
  std::int32_t inHerd = 0;
  std::int32_t hasRoute = 0;  // set at finish: a herd route index below 99
  std::int32_t herdRoute = 99;
  char randomArea[512] = {};  // "x1,y1,x2,y2"
  std::int32_t area[4] = {0, 0, 0, 0};
  bool areaValid = false;  // the random area parsed as exactly four integers
  std::int32_t routeStart = 0;
};

class CAnimScriptDef : public CScriptReader {
 public:
  static constexpr std::uint32_t MAX_DEFS = 51;
  static constexpr std::uint32_t MAX_PLACES = 5;
  static constexpr std::int32_t NO_HERD_ROUTE = 99;
  static constexpr std::int32_t MAX_HERD_ROUTES = 5;  // a placement's herd route indexes 0 to 4
  // The player-machine slots; players 0 to 3 use the first, fourth, fifth and sixth.
  static constexpr std::uint32_t PLAYER_SLOTS[6] = {9, 26, 27, 28, 29, 37};
  static constexpr std::uint32_t PLAYER_SLOT_OF[4] = {9, 28, 29, 37};

  CAnimScriptDef();
  ~CAnimScriptDef() = default;
  CAnimScriptDef(const CAnimScriptDef&) = delete;
  CAnimScriptDef& operator=(const CAnimScriptDef&) = delete;

  static bool isPlayerSlot(std::uint32_t index);

  // Binds the ANIMALS or VADADS keys of every slot and the ANIMAL_PLACEMENT keys.
  void attach(CIniManager* iniManager) override;
  // Checks the counts and proportions and parses each used placement's area. Values that
  // cannot give a count (negative, not a number, a herd route the level cannot have) are
  // reported with the file, section and key and taken as none.
  void finish() override;
  // Reports "file: [section] key: problem".
  void report(const char* section, const std::string& key, const std::string& problem) const;

  // Parses "x1,y1,x2,y2": true only for exactly four decimal integers.
  static bool parseArea(const char* text, std::int32_t out[4]);
  // The slot of a definition index; null outside 0..50 (reported).
  TAnimalDefSlot* slot(std::uint32_t index);

  TAnimalDefSlot d_animalDef[MAX_DEFS];
  TAnimalPlacement d_places[MAX_PLACES];
  std::int32_t d_numPlaces = 0;
  // The level file the lists were read from (for reports).
  std::string d_fileName;
  std::int32_t d_numTypes = 0;
  std::int32_t d_totalInLevel = 0;

 private:
  // A share of the level's animals: finite and at least 0, else reported and taken as 0.
  void holdCount(const char* section, const std::string& key, float* value) const;
};
