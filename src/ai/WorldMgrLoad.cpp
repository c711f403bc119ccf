// The world manager's two load parts, the instantiation script, the restart, the unload and
// the weapons-file precache (see WorldMgr.h).
#include "ai/AIMapImporter.h"
#include "ai/AnimMgr.h"
#include "ai/AnimalMgr.h"
#include "ai/AudioCache.h"
#include "ai/Events.h"
#include "ai/HerdRoute.h"
#include "ai/LevelKeys.h"
#include "ai/ModelListSet.h"
#include "ai/VShaderModelSet.h"
#include "ai/VertexModelSet.h"
#include "ai/WorldMgr.h"
#include "ai/ScriptPlace.h"

#include "ai/WreckMgr.h"

#include "Audio/AudioManager.h"
#include "Fenwold/landscape/LandFatal.h"
#include "Fenwold/landscape/LandTileLength.h"
#include "Fenwold/landscape/Tree.h"
#include "Fenwold/lights/Volume.h"
#include "GameManagement/GameObjectManager.h"
#include "GameObjects/GameClump.h"
#include "MatCore8/BufferAllocator.h"
#include "R3Adudez/LightManager.h"
#include "global/MultiplayerInfo.h"
#include "global/ProjectData.h"
#include "Fenwold/flow/GameLogic.h"
#include "Fenwold/hud/HudManager.h"
#include "platform/win32/PathMap.h"
#include "platform/win32/Win32Kernel.h"
#include "utility/Assert.h"
#include "utility/FatalStop.h"
#include "utility/Log.h"
#include "utility/SimpleList.h"
#include "utility/Strings.h"
#include "utility/blockFile.h"
#include "utility/iniManager.h"
#include "weapons/Weapon.h"
#include "winfile/BaseFile.h"
#include "winfile/PackFile.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

namespace {

constexpr std::uint32_t MODEL_SETS_PER_TABLE = 100;
constexpr std::uint32_t WEAPON_DEFINITION_MANAGER = 0x07000000;
constexpr std::uint32_t MODEL_DEFINITION_MANAGER = 0x83000000;
constexpr std::uint32_t SCRIPT_NEST_LIMIT = 64;
constexpr std::uint32_t BIG_LEVEL_EVENT_TABLE = 1000;
constexpr std::int32_t PACK_READ = 1;
constexpr std::int32_t PACK_WRITE = 2;
constexpr float GROUND_PROBE_HEIGHT = 10000.0f;

// Last write of a game file in whole seconds; false when it does not exist.
bool lastWriteSeconds(const char* name, long long* seconds) {
  struct stat st {};
  if (!name || !name[0] || ::stat(platform::hostPath(name).c_str(), &st) != 0) return false;
  *seconds = static_cast<long long>(st.st_mtime);
  return true;
}

[[noreturn]] void stopLevel(const std::string& message) {
  debugPrintf(0xFFFFFFFF, "%s\n", message.c_str());
  fatalStop(message.c_str());
}

// Names a key at the start of a block text: letters compared without case over the key's length.
bool blockIs(const char* text, const char* key) { return strncasecmp(text, key, std::strlen(key)) == 0; }

CMultiplayerInfo& multiplayer() { return getProjData()->getGameLogic()->multiplayerInfo; }

// The spawn points' order while a restart reads the level's script again; empty otherwise.
std::vector<TSpawnPoint> g_restartSpawnOrder;

}  // namespace

bool CWorldMgr::bindAndReadLevelFile(const char* levelFile) {
  ASSERT(d_pIniMgr);
  registerLevelItems();
  d_sky.registerItems(d_pIniMgr);
  d_mist.registerItems(d_pIniMgr);
  Volume.ReadSettings(d_pIniMgr);
  d_sun.registerItems(d_pIniMgr);
  d_trees.registerItems(d_pIniMgr);
  if (d_pVisMgr) d_pVisMgr->registerItems(d_pIniMgr);
  if (!CWreckMgr::registerItems(d_pIniMgr)) ASSERT_TEXT(0, "0");
  d_warnings.resetWarnings(d_pIniMgr);
  if (d_pAmbientMgr) d_pAmbientMgr->registerItems(d_pIniMgr);
  multiplayer().RegisterLevelScriptVariables(d_pIniMgr);

  if (!levelFile || !CBaseFile::FileExists(levelFile)) {
    ASSERTMSG(0, concatStrings("Trying to load level ", levelFile ? levelFile : "(none)", ". Can't find script file"));
    return false;
  }
  LevelKeys vadads(d_pIniMgr, "VADADS");
  vadads.integer("MechSecondaryWeaponAmmo", &d_mechSecondaryWeaponAmmo);
  vadads.integer("PlaneSecondaryWeaponAmmo", &d_planeSecondaryWeaponAmmo);
  vadads.integer("LevelOverideMaxHealth", &d_levelMaxHealth);
  vadads.integer("LevelOverideEnergyDefaultPoints", &d_levelEnergyDefaultPoints);
  vadads.integer("LevelOverideEnergyReplenishRate", &d_levelEnergyReplenishRate);
  if (!d_pIniMgr->load(levelFile)) {
    ASSERT_TEXT(0, "0");
    return false;
  }
  d_warnings.doubleMechLimits();
  return true;
}

void CWorldMgr::createLevelManagers() {
  d_levelLoaded = true;
  CModelListSet::createMasterSets(MODEL_SETS_PER_TABLE);
  CVertexModelSet::createMasterSets(MODEL_SETS_PER_TABLE);
  CVShaderModelSet::createMasterSets(MODEL_SETS_PER_TABLE);
  d_pAnimalMgr = new CAnimalMgr;
  ASSERT(d_pAnimalMgr);
  d_pVisMgr = new CVisMgr;
  ASSERT(d_pVisMgr);
  d_pAmbientMgr = new CAmbientSounds;
  ASSERT(d_pAmbientMgr);
  ASSERT(d_pIniMgr);
}

bool CWorldMgr::loadLevelPart1(const char* levelFile) {
  showLoading("Loading level Part 1....");
  createLevelManagers();
  if (!bindAndReadLevelFile(levelFile))
    stopLevel(std::string("Trying to load level ") + (levelFile ? levelFile : "(none)") +
              ". Can't find or read script file");
  // The landscape divides by the tile length.
  if (d_tileLength <= 0)
    stopLevel(std::string("Level file ") + levelFile + ": LEVEL tilelength " + intToString(d_tileLength) +
              " is not usable, it must be above 0");

  d_pTree = std::make_unique<CTree>();
  setTileLength(d_tileLength);
  loadLandscape();

  if (d_aiMapDirectory[0]) {
    const bool hiDetail = getProjData()->terrainDetail == 1;
    auto importer = std::make_unique<CAIMapImporter>(d_pTree->getLandValidate(), nullptr);
    ASSERT_TEXT(importer, "d_pAIMapImporter");
    // Outside a pack the load builds a missing or stale cache itself (below): an ordinary
    // road, such as the night loaded after the day in one folder, reports nothing.
    const bool canBuild = getProjData()->packMode != PACK_READ;
    if (canBuild ? importer->initFromCache(d_aiMapDirectory, hiDetail) : importer->init(d_aiMapDirectory, hiDetail)) {
      d_pAIMap = importer->takeMap();
    } else if (canBuild) {
      // The cache is the program's own: one that does not load is built again from the
      // landscape's mesh, as the landscape cache is.
      const char* source = hiDetail ? d_rsmFileHi : d_rsmFile;
      const std::string line = "AI height map cache " + CAIMapImporter::cacheName(d_aiMapDirectory, hiDetail) +
                               " does not load (" + importer->whyNoCache() + "): rebuilding it from " + source;
      sayAndLog(line.c_str());
      d_pAIMap = d_pTree->buildAIMap(source, d_aiMapDirectory, hiDetail);
    }
  }
  showLoading("");
  return true;
}

void CWorldMgr::loadLandscape() {
  const CGlobal& proj = *getProjData();
  const bool highDetail = proj.terrainDetail == 1;
  if (proj.packMode != PACK_READ) {
    struct TVariant {
      const char* source;
      const char* tree;
      bool highDetail;
      const char* missing;
    };
    const TVariant variants[2] = {{d_rsmFile, d_fezFile, false, "Failed to find low-res source terrain image"},
                                  {d_rsmFileHi, d_fezFileHi, true, "Failed to find high-res source terrain image"}};
    for (const TVariant& v : variants) {
      long long sourceTime = 0, treeTime = 0;
      if (!lastWriteSeconds(v.source, &sourceTime)) {
        MessageBoxA(nullptr, v.missing, "Error", MB_OK);
        stopLevel(std::string(v.missing) + " \"" + v.source + "\"");
      }
      if (!lastWriteSeconds(v.tree, &treeTime) || sourceTime > treeTime) {
        if (!d_pTree->rebuild(v.source, d_aiMapDirectory, v.highDetail)) return;
      }
    }
  }
  char other[LEVEL_TEXT_SIZE + 64];
  if (proj.terrainDetail == 1) {
    if (proj.packMode == PACK_WRITE) {
      PackFile::AddFile(d_fezFile);
      std::snprintf(other, sizeof other, "%slandscape\\terrain.xim", proj.getCurrentLevelPath());
      PackFile::AddFile(other);
    }
  } else {
    if (proj.packMode == PACK_WRITE) {
      PackFile::AddFile(d_fezFileHi);
      std::snprintf(other, sizeof other, "%slandscape\\high\\terrain.xim", proj.getCurrentLevelPath());
      PackFile::AddFile(other);
    }
  }
  const char* tree = highDetail ? d_fezFileHi : d_fezFile;
  if (proj.packMode == PACK_READ) {
    d_pTree->load(tree);  // shipped in the pack, with no source to rebuild it from
    return;
  }
  // The landscape file is the program's own cache of the mesh: one that does not load
  // (cut, damaged, of another version) is rebuilt like a missing one.
  std::string why;
  {
    land::FaultCollector faults;
    if (d_pTree->load(tree) && !faults.failed()) return;
    // A material it uses that does not load is no fault of the cache: rebuilding would not mend it.
    if (faults.failed() && !faults.landFileAtFault()) stopLevel(faults.reason());
    why = faults.failed() ? faults.reason() : std::string("unreadable");
  }
  const char* source = highDetail ? d_rsmFileHi : d_rsmFile;
  const std::string line = std::string("landscape cache ") + tree + " does not load (" + why + "): rebuilding it from " + source;
  sayAndLog(line.c_str());
  d_pTree = std::make_unique<CTree>();  // nothing of the failed load is kept
  if (!d_pTree->rebuild(source, d_aiMapDirectory, highDetail)) return;
  d_pTree->load(tree);  // a rebuilt file that still does not load stops, naming it
}

bool CWorldMgr::loadLevelPart2(const char* levelFile) {
  CGlobal& proj = *getProjData();
  showLoading("Loading level Part 2....");
  const Vector3 probe(1.0f, 1.0f, GROUND_PROBE_HEIGHT);
  if (CTreeInterface* tree = d_pTree ? d_pTree.get() : proj.getTree())
    d_sky.d_groundLevel = tree->getGroundHeight(&probe, 0, nullptr);

  d_pAnimMgr = new CAnimMgr;
  ASSERT(d_pAnimMgr);
  d_pAnimMgr->update();

  d_sky.load();
  d_sun.load();
  d_mist.load();
  Volume.Load();
  if (d_pVisMgr) d_pVisMgr->applySettings();
  if (d_pAmbientMgr) d_pAmbientMgr->load();
  readHerdRoutes(levelFile);

  CBufferAllocator* allocator = CBufferAllocator::GetInstance();
  allocator->EnableRecycling();
  showLoading("Loading trees");
  if (proj.terrainDetail == 1) {
    if (proj.packMode == PACK_WRITE && d_trees.scriptfile[0]) PackFile::AddFile(d_trees.scriptfile);
    if (d_trees.scriptfilehi[0]) loadGameClumps(d_trees.scriptfilehi, true);
  } else {
    if (d_trees.scriptfile[0]) loadGameClumps(d_trees.scriptfile, false);
    if (proj.packMode == PACK_WRITE && d_trees.scriptfilehi[0]) PackFile::AddFile(d_trees.scriptfilehi);
  }
  showLoading("");
  allocator->DisableRecycling();

  allocator->EnableRecycling();
  showLoading("Loading Animals");
  // A level whose unit definitions do not load goes on without them: their assertions say why.
  if (d_pAnimalMgr) d_pAnimalMgr->loadDefinitions(levelFile, d_pAnimMgr);
  showLoading("");
  allocator->DisableRecycling();

  d_levelOver = false;
  d_firstFrameObjects.clear();
  const std::string script = instanceScriptName();
  setUpEventTable();
  if (!readInstantiationScript(script.c_str(), true)) ASSERTMSG(0, "Failed to read instantiation script");
  CLightManager::GetInstance()->SetDrawCallbacks(&CWorldMgr::lightModelInstanceHook, &CWorldMgr::sunLightHook);
  showLoading("");
  return true;
}

void CWorldMgr::readHerdRoutes(const char* levelFile) {
  d_pHerdRouteImporter = std::make_unique<CHerdRouteImporter>();
  d_pHerdRouteImporter->d_fileName = levelFile ? levelFile : "";
  CIniManager ini;
  d_pHerdRouteImporter->registerItems(&ini);
  // Part 1 has read the file already; a level without the section has no routes.
  if (levelFile && ini.load(levelFile)) d_pHerdRouteImporter->validate();
}

std::string CWorldMgr::instanceScriptName() const {
  const CGlobal& proj = *getProjData();
  return std::string(proj.getCurrentLevelPath()) + "instancescript" + proj.missionExtension + "1.txt";
}

void CWorldMgr::setUpEventTable() const {
  // The large desert level holds more connected objects than any other.
  const bool big = std::strstr(getProjData()->getCurrentLevelPath(), "desert04") != nullptr;
  CEvents::initialise(big ? BIG_LEVEL_EVENT_TABLE : 0);
}

bool CWorldMgr::readInstantiationScript(const char* pScriptFilename, bool readSuperPaths) {
  ASSERT(pScriptFilename);
  // Reports of damaged objects, made while they are read and linked, name this file.
  const CInstanceScriptReading reading(pScriptFilename);
  char* text = nullptr;
  SimpleList<char*> blocks;
  if (!pScriptFilename || !scanBlockFile(pScriptFilename, &text, blocks)) {
    ASSERTMSG(0, "Failed to load instantiation script");
    blocks.clear();
    delete[] text;
    return false;
  }
  CMultiplayerInfo& rules = multiplayer();
  bool pathsPending = readSuperPaths;
  bool spawnsPending = true;
  bool pickupsPending = rules.loadPickupTypes();

  // The scanner lists the last block first.
  std::vector<char*> inFileOrder;
  for (auto* node = blocks.head; node; node = node->next) inFileOrder.insert(inFileOrder.begin(), node->value);
  for (char* blockText : inFileOrder) {
    if (!pathsPending && !spawnsPending && !pickupsPending) break;
    if (!blockText) continue;
    struct TKind {
      bool* pending;
      const char* key;
      const char* parseFailure;
    };
    const TKind kinds[3] = {
        {&pathsPending, "class_super_path", "Failed to parse class_super_path block"},
        {&spawnsPending, "class_player_spawn_point", "Failed to parse class_player_spawn_point block"},
        {&pickupsPending, "class_Weapon_pickup_point", "Failed to parse class_weapon_pickup_point block"}};
    for (const TKind& kind : kinds) {
      if (!*kind.pending || !blockIs(blockText, kind.key)) continue;
      char* cursor = blockText;
      CBlock* block = nullptr;
      if (!parseBlock(&cursor, &block, 0, SCRIPT_NEST_LIMIT) || !block) {
        ASSERTMSG(0, kind.parseFailure);
        delete block;
        break;
      }
      if (kind.pending == &pathsPending) {
        // Each skipped path is reported with the file; the rest of the level's paths work.
        d_pathMgr.loadPaths(block, pScriptFilename);
        pathsPending = false;
      } else if (kind.pending == &spawnsPending) {
        if (rules.LoadSpawnPoints(block)) spawnsPending = false;
      } else if (rules.LoadPickupPoints(block)) {
        pickupsPending = false;
      }
      delete block;
      break;
    }
  }
  if (spawnsPending) {
    ASSERTMSG(0, "No player spawn points in instancescript");
    rules.CreateDefaultSpawnPoints();
  }
  rules.ShuffleSpawnPoints();
  // A restart keeps the order the level's load gave them (drawn all the same, so the random
  // numbers after it are the load's).
  if (!g_restartSpawnOrder.empty() && g_restartSpawnOrder.size() == rules.getNumSpawnPoints()) {
    rules.d_spawnPoints = g_restartSpawnOrder;
    rules.nextSpawn = 0;
  }
  if (theObjectManager && !theObjectManager->createObjectsFromInstanceScript(blocks))
    ASSERTMSG(0, "Failed to load main instantiation script");
  blocks.clear();
  delete[] text;
  return true;
}

bool CWorldMgr::restartLevel() {
  CGlobal& proj = *getProjData();
  if (d_pAmbientMgr) d_pAmbientMgr->stopAll();
  if (CAudioManager* audio = proj.getAudioManager()) {
    audio->setCategoryVolume(1, 0.0f);
    audio->update();
  }
  if (theObjectManager) {
    theObjectManager->stopDeletionTracking();
    const std::uint32_t kept[2] = {TREE_CLUMP_TYPE, MELEE_WEAPON_TYPE};
    theObjectManager->deleteAllObjectsExcept(kept, 2);
    theObjectManager->update();
    theObjectManager->update();
  }
  CEvents::clearAll();
  // The restarted level starts where the loaded one did: the spawn points keep the order the
  // load's shuffle gave them. Shuffled again, they would follow the random numbers drawn
  // before the script is read, and the objects removed above draw as many as play left them.
  g_restartSpawnOrder = multiplayer().d_spawnPoints;
  multiplayer().clear();
  d_levelOver = false;
  d_firstFrameObjects.clear();
  if (theObjectManager) theObjectManager->clearResourceManagers();
  resetGameClumps();
  d_updateCount = 0;
  proj.resetGameTime();
  proj.clearFrameQueue();
  proj.getGameLogic()->resetInputMaps();
  if (CWreckMgr* wrecks = CWreckMgr::Instance()) wrecks->reset();
  const std::string script = instanceScriptName();
  setUpEventTable();
  d_warnings.resetWarnings(nullptr);
  if (!readInstantiationScript(script.c_str(), false)) ASSERTMSG(0, "Failed to read instantiation script");
  g_restartSpawnOrder.clear();
  if (proj.packMode != PACK_WRITE && !proj.ignoreSavedStates && theObjectManager) {
    const bool track = proj.missionSavesState[proj.currentMission % CGlobal::MAX_MISSIONS];
    theObjectManager->loadSavedState(proj.currentCampaign, proj.currentMission, track);
  }
  d_levelFailed = false;
  for (bool& bonus : d_bonuses) bonus = false;
  if (theObjectManager) theObjectManager->update();
  resetWeaponStagger();
  proj.getGameLogic()->resetPlayerScores();
  HudResetAll();
  d_damageEnabled = true;
  return true;
}

void CWorldMgr::unloadLevel() {
  d_levelLoaded = false;
  freeGameClumps();
  d_pTree.reset();
  d_sky.free();
  d_mist.free();
  d_pHerdRouteImporter.reset();
  d_sun.free();
  if (d_pAmbientMgr) {
    d_pAmbientMgr->release();
    delete d_pAmbientMgr;
    d_pAmbientMgr = nullptr;
  }
  delete d_pVisMgr;
  d_pVisMgr = nullptr;
  CModelListSet::destroyMasterSets();
  CVertexModelSet::destroyMasterSets();
  CVShaderModelSet::destroyMasterSets();
  // A light manager never started holds no hooks.
  CLightManager* lights = CLightManager::GetInstance();
  if (lights->GetMaxLights() > 0) lights->SetDrawCallbacks(nullptr, nullptr);
  // The event connections live until the level ends.
  CEvents::clearAll();
  stopAllRumbles();
}

void CWorldMgr::releaseAnimalMgrAndAIMap() {
  delete d_pAnimalMgr;
  d_pAnimalMgr = nullptr;
  d_pAIMap.reset();
}

void CWorldMgr::precacheWeaponFile(const char* weaponFile) {
  if (!weaponFile || !theObjectManager) return;
  std::uint32_t typeId = 0;
  if (theObjectManager->getTypeIdByNameInManager(WEAPON_DEFINITION_MANAGER, weaponFile, &typeId)) return;
  std::uint32_t handle = 0;
  if (!theObjectManager->instantiateByName(WEAPON_DEFINITION_MANAGER, weaponFile, &handle)) {
    ASSERTMSG(false, concatStrings("Failed to open weapon file ", weaponFile, " for precaching"));
    return;
  }
  CBaseFile file;
  if (!file.Open(weaponFile, FILE_READ)) return;
  char line[256];
  while (file.ReadLine(line, sizeof line)) {
    const bool named = std::strstr(line, ".RSM") || std::strstr(line, ".rsm") || std::strstr(line, ".WAV") ||
                       std::strstr(line, ".wav");
    if (!named || std::strstr(line, "WeaponNameWav")) continue;
    if (char* comment = std::strstr(line, "//")) *comment = '\0';
    const char* p = line;
    while (*p == ' ' || *p == '\t') ++p;
    while (*p && *p != ' ' && *p != '\t') ++p;
    while (*p == ' ' || *p == '\t') ++p;
    std::string value(p);
    while (!value.empty() && std::strchr(" \t\r\n", value.back())) value.pop_back();
    if (value.find(".WAV") != std::string::npos || value.find(".wav") != std::string::npos) {
      if (!CAudioCache::precache3d(value.c_str(), 1))
        ASSERTMSG(false, concatStrings("Failed to precache ", value.c_str()));
    }
    if (value.find(".RSM") != std::string::npos || value.find(".rsm") != std::string::npos) {
      if (!theObjectManager->getTypeIdByNameInManager(MODEL_DEFINITION_MANAGER, value.c_str(), &typeId) &&
          !theObjectManager->addDefinitionToManager(MODEL_DEFINITION_MANAGER, value.c_str(), &typeId))
        ASSERTMSG(false, concatStrings("Failed to precache ", value.c_str()));
    }
  }
}
