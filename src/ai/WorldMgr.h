#pragma once
// CWorldMgr: the world of one level. The project data makes it when a level is entered and
// deletes it when the level is left. It reads the level file ("<folder>level<mission>.scr")
// in two parts around the registration of the resource managers, owns the landscape tree,
// the AI height map, the animal and animation managers, embeds the sky, sun, mist, TREES
// settings and paths, reads the level's instantiation script, steps the world once per
// logic step, restarts the level in place and unloads it. It also keeps the level-wide
// flags the game flow, the script objects and the player machine share.
//
//   world->loadLevelPart1(levelFile);   // settings, landscape, AI height map
//   ... the game flow registers the resource managers ...
//   world->loadLevelPart2(levelFile);   // sky, sun, mist, clumps, script objects
//   world->update();                    // every logic step
//   world->restartLevel();              // any number of times
//   world->unloadLevel(); ... releaseAnimalMgrAndAIMap(); delete world;
#include "ai/AIMap.h"
#include "ai/AmbientSounds.h"
#include "ai/HerdRoute.h"
#include "ai/KillWarnings.h"
#include "ai/LevelEnvironment.h"
#include "ai/PathMgr.h"
#include "ai/VisMgr.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CAnimalMgr;
class CAnimMgr;
class CGameObject;
class CIniManager;
class CModelInst;
class CTree;
class CTreeInterface;

// LEVEL "brainlimit": AI brains allowed to run at once (0: no limit); a script object sets it
// while the level runs.
extern std::int32_t g_brainLimit;
// LEVEL "enemyreturnfire": whether the enemy side answers fire.
extern std::int32_t g_enemyReturnFire;

class CWorldMgr {
 public:
  static constexpr std::uint32_t MAX_BONUSES = 5;
  static constexpr std::uint32_t TREE_CLUMP_TYPE = 0x01000003;
  static constexpr std::uint32_t MELEE_WEAPON_TYPE = 0x01000005;

  CWorldMgr();
  ~CWorldMgr();
  CWorldMgr(const CWorldMgr&) = delete;
  CWorldMgr& operator=(const CWorldMgr&) = delete;

  // The two load parts; true once done (a level that cannot be loaded stops the program).
  bool loadLevelPart1(const char* levelFile);
  bool loadLevelPart2(const char* levelFile);
  // Paths (when asked), spawn and pickup points and the game objects of the script; false
  // only when the file cannot be read.
  bool readInstantiationScript(const char* pScriptFilename, bool readSuperPaths);
  bool restartLevel();
  // Frees what the load parts made, except the animal manager and the AI height map.
  void unloadLevel();
  void releaseAnimalMgrAndAIMap();
  // One world step.
  void update();
  void addFirstFrameObject(CGameObject* object);
  void sendFirstFrameEvents();
  CTreeInterface* getTree();
  void deleteAnimMgr();
  void enableSunLight() { d_sun.enableSunLight(); }
  void registerLevelItems();
  // Loads the models and sounds a weapons file names, once per weapons file.
  void precacheWeaponFile(const char* weaponFile);
  // Part 1's morph-set tables and its animal, visibility and ambient managers.
  void createLevelManagers();
  // Part 1's binding of every section and its one read of the level file; false when the
  // file cannot be opened or read.
  bool bindAndReadLevelFile(const char* levelFile);
  // Part 2's herd routes from the level file's HERD_ROUTES section.
  void readHerdRoutes(const char* levelFile);

  // The light manager's hooks around each lit model's draw while a level is loaded.
  static void lightModelInstanceHook(CModelInst* pModelInst);
  static void sunLightHook(CModelInst* pModelInst);

  // --- accessors ---
  CAnimalMgr* getAnimalMgr();
  CAIMap* getAIMap() { return d_pAIMap.get(); }
  // Tests and tools give a world a map of their own.
  void setAIMap(std::unique_ptr<CAIMap> map) { d_pAIMap = std::move(map); }
  CPathMgr* getPathMgr() { return &d_pathMgr; }
  CAnimMgr* getAnimMgr() { return d_pAnimMgr; }
  // The level's HERD_ROUTES, read by load part 2; null before it and after the unload.
  CHerdRouteImporter* getHerdRouteImporter() { return d_pHerdRouteImporter.get(); }
  void getSunDirection(Vector3* out) const { d_sun.getSunDirection(out); }
  void getSunProperties(LightEffectProperties* out) const { d_sun.getSunProperties(out); }
  // World updates since the level (re)started.
  std::uint32_t getFrameCount() const { return d_updateCount; }
  void setFrameCount(std::uint32_t frames) { d_updateCount = frames; }
  bool isDamageEnabled() const { return d_damageEnabled; }
  void setDamageEnabled(bool on) { d_damageEnabled = on; }
  // Ends the level as won or lost: the game flow reads both flags.
  void requestLevelEnd(bool failed) {
    d_levelOver = true;
    d_levelFailed = failed;
  }
  // A bonus flag; an id of MAX_BONUSES or more is reported and refused.
  bool setBonus(std::uint32_t bonusId, bool won);
  void setBrainLimit(std::int32_t limit) { g_brainLimit = limit; }
  std::int32_t getBrainLimit() const { return g_brainLimit; }
  // Living enemy units, kept by the AI units (CAnimal::s_numEnemies); tests may set it.
  std::int32_t getNumEnemies() const;
  void setNumEnemies(std::int32_t count);
  void reportKill(CGameObject* victim, CGameObject* killer) { d_warnings.reportKill(victim, killer); }
  CIniManager* getIniMgr() { return d_pIniMgr; }
  // The event-connection table for the level: 1000 records for the large desert level,
  // else the size of the last table (620 until then).
  void setUpEventTable() const;
  // The loading-screen texts shown since this world was made, in order.
  const std::vector<std::string>& loadingTexts() const { return d_loadingTexts; }

  // --- members ---
  std::unique_ptr<CTree> d_pTree;
  std::unique_ptr<CAIMap> d_pAIMap;
  std::unique_ptr<CHerdRouteImporter> d_pHerdRouteImporter;
  CAnimalMgr* d_pAnimalMgr = nullptr;
  // The player machine is in play: the level load and the machine's spawn set it, its death clears it.
  bool d_playerActive = false;
  CAnimMgr* d_pAnimMgr = nullptr;
  std::int32_t d_tileLength = 0;
  char d_levelName[LEVEL_TEXT_SIZE] = "";
  char d_fezFile[LEVEL_TEXT_SIZE] = "";
  char d_rsmFile[LEVEL_TEXT_SIZE] = "";
  char d_fezFileHi[LEVEL_TEXT_SIZE] = "";
  char d_rsmFileHi[LEVEL_TEXT_SIZE] = "";
  char d_aiMapDirectory[LEVEL_TEXT_SIZE] = "";
  CSky d_sky;
  CMist d_mist;
  CIniManager* d_pIniMgr = nullptr;
  CSun d_sun;
  TTreeSettings d_trees;
  CPathMgr d_pathMgr;
  CVisMgr* d_pVisMgr = nullptr;
  CAmbientSounds* d_pAmbientMgr = nullptr;
  CKillWarnings d_warnings;
  std::uint32_t d_updateCount = 0;
  std::int32_t d_totalWeaponElementCost = 0;
  // Handles of the script objects waiting for the first-frame event (an object gone by then
  // starts nothing).
  std::vector<std::uint32_t> d_firstFrameObjects;
  bool d_levelOver = false;
  bool d_levelFailed = false;
  bool d_bonuses[MAX_BONUSES] = {};
  std::int32_t d_mechSecondaryWeaponAmmo = 0;
  std::int32_t d_planeSecondaryWeaponAmmo = 0;
  std::int32_t d_levelMaxHealth = -1;
  std::int32_t d_levelEnergyDefaultPoints = -1;
  std::int32_t d_levelEnergyReplenishRate = -1;
  bool d_damageEnabled = true;
  // Set from load part 1 until the unload: what a level end must give back.
  bool d_levelLoaded = false;

 private:
  void showLoading(const char* text);
  // The instantiation script of the current level and mission.
  std::string instanceScriptName() const;
  void loadLandscape();

  std::vector<std::string> d_loadingTexts;
};

// The project data's world manager (one between level loads too, for tools and tests).
CWorldMgr* getWorldMgr();
// The world manager deleted as a level unload does (test fixtures).
void resetWorldMgr();
