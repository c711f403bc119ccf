// The level's animal manager (see the header).
#include "ai/AnimalMgr.h"
#include "ai/Motion.h"

#include "GameManagement/GameObjectManager.h"
#include "GameObjects/GameObjectBase.h"
#include "ai/AIMap.h"
#include "ai/AnimMgr.h"
#include "ai/AnimalResourceManager.h"
#include "ai/Animal.h"
#include "ai/Herd.h"
#include "ai/HerdRoute.h"
#include "ai/PathFollower.h"
#include "Fenwold/vadad/AnimalVadad.h"
#include "Fenwold/vadad/VadadBrain.h"
#include "ai/WorldMgr.h"
#include "Fenwold/flow/GameLogic.h"
#include "global/ProjectData.h"
#include "platform/crt/Crt.h"
#include "utility/Assert.h"
#include "utility/FatalStop.h"
#include "utility/Log.h"
#include "utility/iniManager.h"
#include "utility/vectormath.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const char* spawnName(std::uint32_t typeId) {
  switch (typeId) {
    case 0x2000000: return "sp-steg";
    case 0x2000001: return "sp-isc bloke";
    case 0x2000003: return "sp-raptor";
    case 0x2000004: return "sp-ef bloke";
    case 0x2000005: return "sp-ef landv";
    case 0x2000006: return "sp-isc landv";
    case 0x2000007: return "sp-ef airv";
    case 0x2000008: return "sp-isc airv";
    case 0x2000009: return "sp-ef doodle";
    case 0x200000a: return "sp-civilian";
    case 0x200000b: return "sp-civvy car";
    case 0x200000c: return "sp-isc vadad";
    case 0x200000d: return "sp-ef vadad";
    default: return nullptr;
  }
}

// The level animals stand on the ground where the level has an AI height map.
float groundHeightAt(float x, float y) {
  CAIMap* map = getWorldMgr()->getAIMap();
  float height = 0.0f;
  Vector3 normal;
  if (map && map->getHeightIfInside(x, y, &height, &normal)) return height;
  return 0.0f;
}

// The whole part of a share of the level's animals, worked out in float as the level's numbers
// always were (so that the same file places the same count); a product beyond what a count
// holds stays whole as a double, for the report of what could not be placed.
double wholePart(float product) {
  if (!(product > 0.0f)) return 0.0;  // nothing, or not a number
  return std::isfinite(product) ? std::trunc(static_cast<double>(product)) : HUGE_VAL;
}

// A share or count as a report shows it: whole counts in full, shares and huge counts short.
std::string number(double value) {
  char text[32];
  const bool whole = value == std::trunc(value) && std::fabs(value) < 1e15;
  std::snprintf(text, sizeof text, whole ? "%.0f" : "%g", value);
  return text;
}

// The unit kinds built as machines, whose bodies are the model their definition names.
bool drawsOwnModel(std::uint32_t typeId) {
  switch (typeId) {
    case ANIMAL_LANDVEHICLE_EF:
    case ANIMAL_LANDVEHICLE_ISC:
    case ANIMAL_AIRVEHICLE_EF:
    case ANIMAL_AIRVEHICLE_ISC:
    case ANIMAL_DOODLEBUG:
    case ANIMAL_CIVILIAN_CAR: return true;
    default: return false;
  }
}

// Slots the animal pool keeps free for the player machines, made after the level's animals.
constexpr std::uint32_t PLAYER_MACHINE_RESERVE = CGameLogic::MAX_PLAYERS;

// How many more level animals the animal pool takes.
std::uint32_t roomForLevelAnimals() {
  auto* pool = theObjectManager ? dynamic_cast<CAnimalResourceManager*>(
                                      theObjectManager->getResourceManager(CAnimalResourceManager::MANAGER_ID))
                                : nullptr;
  if (!pool) return CAnimalResourceManager::MAX_ANIMALS;  // the creation itself will say
  const std::uint32_t taken = pool->liveCount() + PLAYER_MACHINE_RESERVE;
  return taken < CAnimalResourceManager::MAX_ANIMALS ? CAnimalResourceManager::MAX_ANIMALS - taken : 0;
}

}  // namespace

void animalLevelStop(int code, const char* why) { fatalStop(why, FatalLog::write, code); }

CAnimalMgr::CAnimalMgr() { s_numActiveBrains = 0; }

CAnimalMgr::~CAnimalMgr() {
  d_enabled = false;
  // Units still alive no longer report to a manager that is gone.
  for (TAnimalDefSlot& slot : d_def.d_animalDef) {
    for (CGameObject* unit : slot.units)
      if (auto* animal = dynamic_cast<CAnimal*>(unit)) animal->d_pAnimalMgr = nullptr;
    slot.units.clear();
  }
}

bool CAnimalMgr::loadDefinitions(const char* levelFile, CAnimMgrInterface* animMgr) {
  d_def.d_fileName = levelFile ? levelFile : "";
  // A value that does not read as its number is reported with the file and key and keeps its
  // default: read as far as it goes, "nan" or "0,5" would turn a share silently into 0.
  CIniManager levelIni;
  levelIni.setStrictValues(true);
  d_def.attach(&levelIni);
  if (!levelFile || !levelIni.load(levelFile)) return false;
  d_def.finish();
  if (d_def.d_totalInLevel == 0 && !d_def.d_animalDef[9].active) {
    d_enabled = false;
    return true;
  }
  d_enabled = true;
  d_def.d_numTypes = 0;
  for (const TAnimalDefSlot& s : d_def.d_animalDef) d_def.d_numTypes += s.active != 0;
  if (d_def.d_numTypes == 0) {
    d_enabled = false;
    return false;
  }
  for (TAnimalDefSlot& s : d_def.d_animalDef)
    if (s.active)
      s.quota = static_cast<std::int32_t>(
          std::min(wholePart(static_cast<float>(d_def.d_totalInLevel) * s.proportion), static_cast<double>(INT32_MAX)));
  d_pAnimScriptReader.emplace(animMgr);
  std::int32_t loaded = 0;
  for (TAnimalDefSlot& s : d_def.d_animalDef) {
    if (!s.active) continue;
    const bool player = CAnimScriptDef::isPlayerSlot(s.index);
    bool ok = d_pAnimScriptReader->loadAnimGroup(s.script, &s.animGroups[0]);
    if (ok && player) {
      ok = d_pAnimScriptReader->loadAnimGroup(s.torsoScript, &s.animGroups[1]) && s.animGroups[1];
    } else if (ok) {
      ok = s.aiDef.read(s.script);
      CIniManager turretIni;
      // A turret value that does not read as its number keeps its default, with a report naming
      // the file and the key, rather than turning silently into 0.
      turretIni.setStrictValues(true);
      s.turretDef.registerItems(&turretIni);
      ok = ok && turretIni.load(s.script);
      if (ok) s.turretDef.validate();
      // Vehicles and fliers draw the model their definition names; without one they are unseen.
      if (ok && drawsOwnModel(s.typeId) && s.aiDef.d_modelFile[0] == '\0') {
        const std::string message = std::string(s.script) +
                                    ": [VEHICLE_PHYSICAL] modelfile: none given (d_pDef->aiDef.d_modelFile[0]!=0); "
                                    "units of this kind draw no model";
        assertFailedMsg(message.c_str(), "0", __FILE__, __LINE__);
      }
    }
    if (ok) {
      ++loaded;
      continue;
    }
    // The player's machine cannot be left out; a unit kind can, and the kinds after it still load.
    if (player) return false;
    const std::string message = d_def.d_fileName + ": [ANIMALS] typescript" + std::to_string(s.index) + " " +
                                s.script + ": the definition or its animations do not load; the kind is left out";
    assertFailedMsg(message.c_str(), "0", __FILE__, __LINE__);
    s.active = 0;
    --d_def.d_numTypes;
  }
  if (loaded == 0) {
    d_enabled = false;
    return false;
  }
  ASSERT_TEXT(loaded == d_def.d_numTypes, "numTypes==d_def.d_numTypes");
  return true;
}

CObjAnimGroup* CAnimalMgr::getAnimGroupByDef(std::uint32_t defIndex, std::uint32_t which) {
  if (defIndex >= CAnimScriptDef::MAX_DEFS || which > 1) return nullptr;
  return d_def.d_animalDef[defIndex].animGroups[which];
}

void CAnimalMgr::addAnimal(std::uint32_t defIndex, CGameObject* unit) {
  ASSERT_TEXT(defIndex < CAnimScriptDef::MAX_DEFS, "typeIdx<CAnimScriptDef::MAX_DEFS");
  if (defIndex >= CAnimScriptDef::MAX_DEFS || !unit) return;
  TAnimalDefSlot& slot = d_def.d_animalDef[defIndex];
  if (std::find(slot.units.begin(), slot.units.end(), unit) == slot.units.end()) slot.units.push_back(unit);
  if (auto* animal = dynamic_cast<CAnimal*>(unit)) {
    animal->d_pAnimalMgr = this;
    animal->d_pDef = &slot;
  }
}

void CAnimalMgr::removeAnimal(CGameObject* unit) {
  ASSERT_TEXT(unit, "pAnimal");
  if (!unit) return;
  for (TAnimalDefSlot& slot : d_def.d_animalDef) {
    auto it = std::find(slot.units.begin(), slot.units.end(), unit);
    if (it != slot.units.end()) {
      slot.units.erase(it);
      return;
    }
  }
  // A unit that never joined a list (it was never set up) has nothing to undo.
}

bool CAnimalMgr::mayActivateBrain() { return g_brainLimit == 0 || s_numActiveBrains < g_brainLimit; }

std::int32_t CAnimalMgr::drawDebug(std::int32_t x, std::int32_t y, CGameObject* object, bool* isAnimal) {
  ASSERT_TEXT(object, "pGameObj");
  *isAnimal = false;
  if (!object) return 0;
  for (const TAnimalDefSlot& s : d_def.d_animalDef)
    if (s.active && s.typeId == object->GetType()) *isAnimal = true;
  if (!*isAnimal) return 0;
  char line[64];
  std::snprintf(line, sizeof line, "debugging animal %x", object->getResourceHandle());
  writeLogEntry(line);
  auto* animal = dynamic_cast<CAnimal*>(object);
  return animal ? animal->getDebugText(x, y + 10) : y + 10;
}

std::int32_t CAnimalMgr::countAnimals() const {
  std::int32_t n = 0;
  for (const TAnimalDefSlot& s : d_def.d_animalDef)
    if (s.active) n += static_cast<std::int32_t>(s.units.size());
  return n;
}

CGameObject* CAnimalMgr::spawnAnimal(std::uint32_t defIndex, const Vector3* position, const float* orientation,
                                     std::uint32_t owner, std::uint32_t creator) {
  if (!theObjectManager || !position) return nullptr;
  std::uint32_t handle = 0;
  bool made = false;
  const char* name = nullptr;
  std::uint32_t typeId = 0;
  if (defIndex == PICKUP_TYPE_ID) {
    typeId = PICKUP_TYPE_ID;
    ASSERT_TEXT(creator != 0, "objOwner!=0");
    CGameObject* ownerObject = gameObjectOfHandle(creator);
    ASSERT_TEXT(ownerObject, "pOwnerObj");
    if (!ownerObject) return nullptr;
    Matrix3x3 identity;
    Vector3 at = *position;
    made = theObjectManager->createObjectOfTypeWithHandle(&handle, PICKUP_TYPE_ID, creator, &at, &identity,
                                                          static_cast<std::int32_t>(ownerObject->d_team));
    name = "sp-ammo pickup";
  } else {
    ASSERT_TEXT(defIndex < CAnimScriptDef::MAX_DEFS, "animalId<CAnimScriptDef::MAX_DEFS");
    // An index from a file outside the table, or of a slot the level does not use, spawns nothing.
    if (defIndex >= CAnimScriptDef::MAX_DEFS || !d_def.d_animalDef[defIndex].active) return nullptr;
    TAnimalDefSlot& slot = d_def.d_animalDef[defIndex];
    typeId = slot.typeId;
    name = spawnName(typeId);
    if (typeId == ANIMAL_ISCVADAD || typeId == ANIMAL_EFVADAD) {
      TVadadCreationRecord record;
      record.animalMgr = this;
      record.position = Vector3(static_cast<float>(static_cast<std::int32_t>(position->x)),
                                static_cast<float>(static_cast<std::int32_t>(position->y)), position->z);
      record.defIndex = defIndex;
      made = theObjectManager->createObjectOfTypeWithHandle(&handle, typeId, creator, &record);
    } else if (name && typeId != ANIMAL_RAPTOR) {
      static const float NO_TURN[3] = {0.0f, 0.0f, 0.0f};
      TAnimalCreationRecord record;
      record.controllerIdx = slot.controller;
      record.position = *position;
      record.defIndex = defIndex;
      record.ownerHandle = owner;
      record.orientation = orientation ? orientation : NO_TURN;
      made = theObjectManager->createObjectOfTypeWithHandle(&handle, typeId, creator, &record);
    }
  }
  if (!made) {
    ASSERT_TEXT(0, "!buggerd");
    return nullptr;
  }
  CGameObject* object = gameObjectOfHandle(handle);
  ASSERT_TEXT(object, "pObj");
  if (!object) return nullptr;
  theObjectManager->renameObject(object, name);
  if (typeId == ANIMAL_ISCVADAD || typeId == ANIMAL_EFVADAD) {
    auto* machine = dynamic_cast<AnimalVadad*>(object);
    auto* brain = machine ? dynamic_cast<CVadadBrain*>(machine->getBrain()) : nullptr;
    ASSERT_TEXT(brain, "pHB->pMechAIBrain");
    // Listed first: the AI brain takes its activation range from the machine's definition.
    addAnimal(defIndex, object);
    if (brain) {
      delete brain->pMechAIBrain;
      brain->pMechAIBrain = new CBrain(object);
      brain->pMechAIBrain->init(MOTION_NONE, typeId, defIndex);
      brain->d_aiDriven = true;
      // The machine's controls now answer the AI's map instead of a player's settings.
      machine->applyControlConfig();
      // Its follower takes the route a spawner sends it on. The machine's position stands
      // well above its feet, so like every other walking unit it measures waypoints flat.
      delete machine->d_pPathFollower;
      machine->d_pPathFollower = new CPathFollower(machine);
      machine->d_pPathFollower->d_flat = 1;
    }
    object->d_team = typeId == ANIMAL_ISCVADAD ? UNIT_TEAM_ISC : UNIT_TEAM_EF;
  } else if (typeId != PICKUP_TYPE_ID) {
    object->postLoad();
  }
  return object;
}

bool CAnimalMgr::spawnAmmoPickup(CGameObject* owner) {
  CAnimalMgr* mgr = getWorldMgr()->d_pAnimalMgr;
  if (!owner || !theObjectManager) return false;
  Vector3 position;
  owner->GetCurrentPosition(position);
  if (mgr) return mgr->spawnAnimal(PICKUP_TYPE_ID, &position, nullptr, 0, owner->getResourceHandle()) != nullptr;
  Matrix3x3 orientation;
  std::uint32_t handle = 0;
  if (!theObjectManager->createObjectOfTypeWithHandle(&handle, PICKUP_TYPE_ID, owner->getResourceHandle(), &position,
                                                      &orientation, static_cast<std::int32_t>(owner->d_team)))
    return false;
  if (CGameObject* pickup = gameObjectOfHandle(handle)) theObjectManager->renameObject(pickup, "sp-ammo pickup");
  return true;
}

std::uint32_t CAnimalMgr::createPlayerMachine(std::int32_t player) {
  if (player < 0 || player > 3) {
    ASSERTMSG(0, "no such player");
    return 0;
  }
  const std::uint32_t slotIndex = CAnimScriptDef::PLAYER_SLOT_OF[player];
  TAnimalDefSlot& slot = d_def.d_animalDef[slotIndex];
  if (!slot.active) {
    const std::string message = "Player " + std::to_string(player) + " disabled in level.scr (type " +
                                std::to_string(slotIndex) + ")";
    ASSERTMSG(0, message.c_str());
    return 0;
  }
  if (!theObjectManager) return 0;
  CGameLogic* logic = getProjData()->getGameLogic();
  Vector3 spawn = logic->players[player].viewPosition();
  TVadadCreationRecord record;
  record.animalMgr = this;
  record.position = spawn;
  record.heading = logic->players[player].spawnHeading;
  record.player = &player;
  record.defIndex = slotIndex;
  std::uint32_t handle = 0;
  if (!theObjectManager->createObjectOfTypeWithHandle(&handle, ANIMAL_VADAD, 0, &record)) {
    ASSERTMSG(0, "player machine not created");
    return 0;
  }
  CGameObject* object = gameObjectOfHandle(handle);
  if (!object) animalLevelStop(EXIT_PLAYER_MACHINE_LOST, "the player machine just made cannot be found");
  slot.units.push_back(object);
  return handle;
}

CGameObject* CAnimalMgr::placeAnimal(const TAnimalPlacement& place, TAnimalDefSlot& slot, CHerd* herd) {
  const std::string where = d_def.d_fileName + ": [ANIMAL_PLACEMENT] type" +
                            std::to_string(&place - d_def.d_places) + " " + std::to_string(place.type) + ": ";
  const std::int32_t spreadX = place.area[2] - place.area[0];
  const std::int32_t spreadY = place.area[3] - place.area[1];
  TAnimalCreationRecord record;
  record.controllerIdx = slot.controller;
  const std::int32_t x = place.area[0] + crt::rand() % spreadX;
  const std::int32_t y = place.area[1] + crt::rand() % spreadY;
  record.position = Vector3(static_cast<float>(x), static_cast<float>(y),
                            groundHeightAt(static_cast<float>(x), static_cast<float>(y)));
  record.herd = herd;
  record.defIndex = slot.index;
  static const float IDENTITY[3] = {0.0f, 0.0f, 0.0f};
  record.orientation = IDENTITY;
  const std::uint32_t typeId = slot.typeId;
  if (typeId < ANIMAL_STEG || typeId > ANIMAL_CIVILIAN_CAR || typeId == ANIMAL_VADAD)
    animalLevelStop(EXIT_LEVEL_ANIMAL_FAILED, (where + "a level animal placement names a type that cannot be placed").c_str());
  std::uint32_t handle = 0;
  if (!theObjectManager->createObjectOfTypeWithHandle(&handle, typeId, 0, &record))
    animalLevelStop(EXIT_LEVEL_ANIMAL_FAILED, (where + "a level animal could not be created").c_str());
  CGameObject* object = gameObjectOfHandle(handle);
  if (!object)
    animalLevelStop(herd ? EXIT_HERD_MEMBER_LOST : EXIT_LEVEL_ANIMAL_LOST,
                    (where + "a level animal just made cannot be found").c_str());
  if (herd) herd->addAnimal(object);
  object->postLoad();
  return object;
}

void CAnimalMgr::createLevelAnimals(CHerdRouteImporter* routes) {
  if (d_def.d_numTypes == 0 || !theObjectManager) return;
  if (countAnimals() >= d_def.d_totalInLevel) return;
  ASSERT_TEXT(d_def.d_numPlaces > 0, "d_def.d_numPlaces>0");
  for (const TAnimalPlacement& place : d_def.d_places) {
    if (!place.use) continue;
    ASSERT_TEXT(place.type >= 0 && static_cast<std::uint32_t>(place.type) < CAnimScriptDef::MAX_DEFS,
                "animalId<CAnimScriptDef::MAX_DEFS");
    // A placement of a definition outside the table or not in use is skipped.
    if (place.type < 0 || static_cast<std::uint32_t>(place.type) >= CAnimScriptDef::MAX_DEFS) continue;
    TAnimalDefSlot& slot = d_def.d_animalDef[place.type];
    ASSERT_TEXT(slot.active, "d_def.d_animalDef[animalId].active");
    if (!slot.active) continue;
    const std::string index = std::to_string(&place - d_def.d_places);
    // totalinlevel x the kind's share, whole, x the placement's share, whole.
    const double kind = wholePart(static_cast<float>(d_def.d_totalInLevel) * slot.proportion);
    const double asked = wholePart(static_cast<float>(kind) * place.proportion);
    if (asked < 1.0) continue;
    // "rand() mod spread" needs a spread above 0; an area that did not parse has none.
    const bool spread = place.areaValid && place.area[2] - place.area[0] > 0 && place.area[3] - place.area[1] > 0;
    ASSERT_TEXT(spread, "spread>0");
    if (!spread) continue;
    // What the unit pool cannot take is left out, with a report naming the keys that asked for it.
    const std::uint32_t room = roomForLevelAnimals();
    const auto count = static_cast<std::int32_t>(std::min(asked, static_cast<double>(room)));
    if (asked > room) {
      const std::string message =
          d_def.d_fileName + ": [ANIMAL_PLACEMENT] proportion" + index + " " + number(place.proportion) +
          " of [ANIMALS] typeproportion" + std::to_string(slot.index) + " " + number(slot.proportion) +
          " x totalinlevel " + std::to_string(d_def.d_totalInLevel) + ": " + number(asked) + " animals asked for, " +
          std::to_string(count) + " placed; the unit pool holds " + std::to_string(CAnimalResourceManager::MAX_ANIMALS) +
          " units with room kept for the player machines";
      assertFailedMsg(message.c_str(), "0", __FILE__, __LINE__);
    }
    if (count <= 0) continue;
    CHerd* herd = nullptr;
    if (place.inHerd) {
      std::uint32_t herdHandle = 0;
      if (!theObjectManager->createObjectOfTypeWithHandle(&herdHandle, HERD_BASIC, 0)) {
        ASSERT_TEXT(0, "pResource");
        continue;
      }
      herd = dynamic_cast<CHerd*>(gameObjectOfHandle(herdHandle));
      ASSERT_TEXT(herd, "pHerd");
      if (!herd) continue;
      // The level file's finish left out route indexes outside the level's five.
      if (place.hasRoute && routes && place.herdRoute >= 0 && place.herdRoute < CAnimScriptDef::MAX_HERD_ROUTES)
        giveHerdRoute(place, *routes, *herd);
    }
    for (std::int32_t i = 0; i < count; ++i) placeAnimal(place, slot, herd);
  }
}

void CAnimalMgr::giveHerdRoute(const TAnimalPlacement& place, const CHerdRouteImporter& routes, CHerd& herd) {
  const std::string index = std::to_string(&place - d_def.d_places);
  auto report = [&](const std::string& key, const std::string& problem) {
    const std::string message = d_def.d_fileName + ": [ANIMAL_PLACEMENT] " + key + ": " + problem;
    assertFailedMsg(message.c_str(), "0", __FILE__, __LINE__);
  };
  auto route = std::make_unique<CHerdRoute>();
  if (!routes.buildRoute(static_cast<std::uint32_t>(place.herdRoute), *route)) {
    report("herdroute" + index + " " + std::to_string(place.herdRoute),
           "the level's [HERD_ROUTES] give no such route; the herd has no route");
    return;
  }
  std::uint32_t start = 0;
  if (place.routeStart >= 0 && static_cast<std::uint32_t>(place.routeStart) < route->d_numSteps)
    start = static_cast<std::uint32_t>(place.routeStart);
  else
    report("routestart" + index + " " + std::to_string(place.routeStart),
           "herd route " + std::to_string(place.herdRoute) + " has steps 0 to " + std::to_string(route->d_numSteps - 1) +
               "; the herd starts at step 0");
  route->d_currentStep = start;
  herd.setRoute(std::move(route));
}
