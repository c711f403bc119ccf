// LoadLevel and UnloadLevel: the level's pieces built and taken down in a fixed order.
//
// The load has no failure result: problems are reported as they are met and loading goes
// on, so that a level with a missing piece still plays. The one exception is a second load
// over a loaded level, which would build new per-level objects over the live ones.
#include "Fenwold/flow/LevelLoad.h"

#include "Audio/AudioManager.h"
#include "FEGameLink/FEGameLink.h"
#include "Fenwold/camera/CameraManager.h"
#include "Fenwold/flow/DemoFile.h"
#include "Fenwold/flow/DemoWeapons.h"
#include "Fenwold/hud/ComsManager.h"
#include "Fenwold/lights/LensFlare.h"
#include "ai/AnimalMgr.h"
#include "Fenwold/hud/HudManager.h"
#include "Fenwold/flow/GameLogic.h"
#include "Fenwold/flow/GameStartup.h"
#include "Fenwold/flow/InGameDebug.h"
#include "ai/ComponentResourceManager.h"
#include "Fenwold/flow/LevelSearchPaths.h"
#include "Fenwold/flow/ReplayControlStyle.h"
#include "Fenwold/lights/LightEffects.h"
#include "Fenwold/flow/SettingsFiles.h"
#include "Fenwold/lights/Shadow.h"
#include "Fenwold/lights/Volume.h"
#include "GameManagement/GameObjectManager.h"
#include "GameObjects/BlockFileResourceManager.h"
#include "GameObjects/CollisionObjectResourceManager.h"
#include "GameObjects/EffectObjectResourceManager.h"
#include "GameObjects/ModelObjectResourceManager.h"
#include "GameObjects/PhysicsObjectResourceManager.h"
#include "GameObjects/SampleObjectResourceManager.h"
#include "GameObjects/ScriptObjectResourceManager.h"
#include "MatCore8/BufferAllocator.h"
#include "MatCore8/MatCore.h"
#include "Profiler/Profiler.h"
#include "R3Adudez/LightManager.h"
#include "R3Adudez/SceneCore.h"
#include "WinCore/WinCore.h"
#include "ai/AnimalResourceManager.h"
#include "ai/AudioCache.h"
#include "ai/Herd.h"
#include "ai/VisMgr.h"
#include "ai/WorldMgr.h"
#include "ai/WreckMgr.h"
#include "global/ProjectData.h"
#include "utility/Assert.h"
#include "utility/Log.h"
#include "utility/Strings.h"
#include "winfile/BaseFile.h"

#include <cstdio>
#include <string>

bool g_writingDemo = false;
bool g_playingDemo = false;

namespace {

constexpr std::uint32_t LEVEL_LOAD_NO_HANDLE = 0xFFFFFFFF;
constexpr std::int32_t LEVEL_LOAD_EFFECTS_CATEGORY = 1;
constexpr std::uint32_t LEVEL_LIGHTS = 32;
constexpr std::uint32_t PROFILER_ARGUMENT = 1000;

RiverMaterial g_river;
WinCoreHandle g_windowChanged{};
bool g_windowChangedRegistered = false;
std::int32_t g_musicStream = -1;

CAudioManager* levelLoadAudio() { return getProjData()->getAudioManager(); }

void loadingMessage(const char* text) { MatCore::UpdateLoadingScreen(text ? text : "", true); }

// The picture is presented again when the window moves or changes size.
void onWindowChanged() { MatCore::Present(true); }

std::string levelScriptName() {
  CGlobal* proj = getProjData();
  return std::string(proj->getCurrentLevelPath()) + "level" + proj->missionExtension + ".scr";
}

void prepareAutoPackLoad(const CFEGameLink& link) {
  if (!link.AutoPack) return;
  feLink().TerrainDetail = (link.autoPackPasses >= 2 && link.currentAutoPackStep == 1) ? 0 : 1;
  if (link.autoPackPasses != link.currentAutoPackStep) {
    CGlobal* proj = getProjData();
    const std::string name =
        std::string(proj->getCurrentLevelPath()) + "collision_init_" + proj->missionExtension + ".txt";
    CBaseFile::RemoveFile(name.c_str());
  }
}

template <typename Manager>
void registerChecked(CGameObjectManager* objects) {
  Manager* pRM = new Manager;
  ASSERTMSG(pRM != nullptr, "pRM");
  const bool registered = objects->registerResourceManager(pRM);
  if (!registered) ASSERT(0);
  if (!registered) delete pRM;
}

// The eleven managers, in the order the level's scripts and the saved states rely on.
void registerResourceManagers(CGameObjectManager* objects) {
  loadingMessage("Registering and initialising resource managers");
  registerChecked<CSampleObjectResourceManager>(objects);
  registerChecked<CPhysicsObjectResourceManager>(objects);
  registerChecked<CCollisionObjectResourceManager>(objects);
  registerChecked<CAnimalResourceManager>(objects);
  registerChecked<CHerdResourceManager>(objects);
  registerChecked<CModelObjectResourceManager>(objects);
  registerChecked<CComponentResourceManager>(objects);
  registerChecked<CCameraManager>(objects);
  loadingMessage("Creating new resource manager");
  auto* effects = new CEffectObjectResourceManager;
  loadingMessage("");
  loadingMessage("Registering resource manager. . . ");
  objects->registerResourceManager(effects);
  loadingMessage("");
  objects->registerResourceManager(new CScriptObjectResourceManager);
  objects->registerResourceManager(new CBlockFileResourceManager);
}

// The wreck cache is written while the front end's pack is built; the mission's letter
// picks the cache whose wrecks are loaded ahead (a: the plain one, b to z: that suffix).
void prepareWreckCaches(const CFEGameLink& link) {
  CWreckMgr* wrecks = CWreckMgr::Instance();
  if (link.FrontEnd != 2) {
    wrecks->writeCacheFile(nullptr);
    return;
  }
  CGlobal* proj = getProjData();
  const std::string name = std::string(proj->getCurrentLevelPath()) + "wreckcache" + proj->missionExtension + ".txt";
  wrecks->writeCacheFile(name.c_str());
  const char first = proj->missionExtension[0];
  if (first == 0) return;
  char suffix[2] = {0, 0};
  if (first == 'a' || first == 'A') {
    suffix[0] = 0;
  } else if ((first >= 'b' && first <= 'z') || (first >= 'B' && first <= 'Z')) {
    suffix[0] = static_cast<char>(first >= 'a' ? first - 'a' + 'A' : first);
  } else {
    ASSERT(0);
    return;
  }
  const std::string ahead = std::string(proj->getCurrentLevelPath()) + "wreckcache" + suffix + ".txt";
  wrecks->readCacheFile(ahead.c_str());
}

void findRiverMaterial() {
  g_river = RiverMaterial{};
  g_river.stateBlock = MatCore::FindStateBlock("River");
  if (g_river.stateBlock == LEVEL_LOAD_NO_HANDLE) return;
  g_river.layer[0] = MatCore::GetMaterialIDHandle(g_river.stateBlock, "Layer0");
  g_river.layer[1] = MatCore::GetMaterialIDHandle(g_river.stateBlock, "Layer1");
}

// Both switches set (a slip in the settings file, or the title's demo with recording on):
// recording would replace the demo the player meant to watch, so it is played and the
// recording switch dropped, and the player is told which.
void keepTheDemoToWatch() {
  CGlobal* proj = getProjData();
  if (!proj->recordDemo || !proj->playDemo) return;
  proj->recordDemo = 0;
  sayAndLog(concatStrings("[Demo] playDemo and recordDemo are both set: recordDemo dropped, the demo ",
                          proj->demoFileName[0] ? proj->demoFileName : "(no name)", " is played, not recorded over"));
}

void openDemoStreams() {
  CGlobal* proj = getProjData();
  g_writingDemo = g_playingDemo = false;
  if (proj->recordDemo) {
    // A recording that cannot start says why in one line; the mission plays without it.
    if (proj->demoFileName[0])
      g_writingDemo = getDemoFile().openForRecording(moduleSettings().flushDemoFileAfterFrame != 0);
    return;
  }
  if (proj->playDemo && proj->demoFileName[0]) {
    const std::string fault = demoFileFault(proj->demoFileName);
    if (fault.empty()) g_playingDemo = getDemoFile().openForPlayback();
    ASSERTMSG(g_playingDemo || !fault.empty(), concatStrings("Failed to start", proj->demoFileName));
    if (!fault.empty()) {
      // The title's demo has nothing to show: the mission ends at once, as at the demo's end,
      // and the title comes back. Any other replay leaves the mission to the live controls.
      const bool rolling = feLink().DemoReplay;
      sayAndLog(concatStrings("the demo ", proj->demoFileName, " cannot be played: ", fault.c_str(),
                              rolling ? "; back to the title" : "; the mission plays on without it"));
      if (rolling) proj->getWorldMgr()->requestLevelEnd(false);
    }
  }
  // No replay: the mission is the player's, in the player's style.
  if (!g_playingDemo) givePlayerControlStyleBack();
}

}  // namespace

const RiverMaterial& riverMaterial() { return g_river; }

bool LoadLevel() {
  CGlobal* proj = getProjData();
  CFEGameLink& link = feLink();
  getDemoFile().close();
  keepTheDemoToWatch();
  // The player's machine is made with the style its replay plays with.
  if (proj->playDemo && proj->demoFileName[0]) takeRecordedControlStyle(proj->demoFileName);
  // And with the weapons it was recorded with, when the demo kept them.
  takeRecordedWeapons(proj->playDemo ? proj->demoFileName : nullptr);
  // The mission starts with the machine still: no cursor left off the middle by the menus
  // or by a replay before it.
  centreVirtualCursor();
  // The mission's letter names the level's files (its level file, instantiation script,
  // search paths, coms and demos): it is the one the settings hold now, the front end's
  // choice or the settings file's, not the one a previous load left.
  std::snprintf(proj->missionExtension, sizeof proj->missionExtension, "%s", proj->currentmissionext);
  feLink().ReadLevelExtras();
  prepareAutoPackLoad(link);
  LoadLensFlare();
  readSearchPaths(proj->getCurrentLevelPath(), proj->missionExtension, link.TerrainDetail == 1);
  // The level pack is set up by the state machine; the world manager reads these two.
  proj->packMode = link.Level;
  proj->terrainDetail = link.TerrainDetail;
  if (CAudioManager* a = levelLoadAudio()) {
    a->setCategoryVolume(LEVEL_LOAD_EFFECTS_CATEGORY, 0.0f);
    a->update();
  }
  MatCore::SetLoadingScreen(proj->EnableDebugOutput != 0, false);

  ASSERTMSG(proj->LevelLoaded == false, "getProjData().LevelLoaded == false");
  if (proj->LevelLoaded) return false;

  // The session, game logic and world manager come from the project data; the game logic
  // makes the level's object manager.
  proj->startNetwork();
  CGameObjectManager* objects = proj->getGameLogic()->theObjectManager;
  ASSERTMSG(objects, "theObjectManager");
  if (!objects) return false;
  CWorldMgr* world = proj->getWorldMgr();
  proj->resetGameTime();
  // The level's units hold still until its own player machine is built: the previous level's
  // machine left the switch on, and they would set off in the load's update.
  proj->d_unitsMayMove = 0;

  loadingMessage("Loading terrain");
  world->loadLevelPart1(levelScriptName().c_str());
  loadingMessage("");

  CGameLogic* logic = proj->getGameLogic();
  logic->setupPlayers();
  if (CAudioManager* a = levelLoadAudio()) a->setForce2DMode(logic->numPlayers > 1);

  registerResourceManagers(objects);
  objects->initialiseResourceManagers();
  CreateLightEffects(LEVEL_LIGHTS);
  logic->initialiseWeapons();
  SetupMissionComs(proj->getCurrentLevelPath(), proj->missionExtension);

  loadingMessage("Preparing to load models...");
  world->loadLevelPart2(levelScriptName().c_str());
  CWreckMgr::create();
  prepareWreckCaches(link);
  Volume.LoadCloudLayer();
  {
    // Each HUD follows its player's machine handle, across respawns.
    const std::uint32_t* machines[CGameLogic::MAX_PLAYERS] = {};
    for (std::uint32_t i = 0; i < CGameLogic::MAX_PLAYERS; ++i) machines[i] = &logic->players[i].vadadHandle;
    HudLevelInit(logic->numPlayers, machines);
  }

  // The list's voices are the language's own, in its folder beside the list.
  char precache[300], voices[300];
  std::snprintf(precache, sizeof precache, "%s\\samples\\audioprecache.txt", proj->ComsDataPath);
  std::snprintf(voices, sizeof voices, "%s\\samples\\%s", proj->ComsDataPath, proj->Language);
  CAudioCache::load(precache, voices);
  MatCore::SetLoadingScreen(proj->EnableDebugOutput != 0, false);
  if (world->d_pVisMgr) world->d_pVisMgr->applyFog();

  loadingMessage("Loading Shadows");
  LoadShadowTextures();
  loadingMessage("");

  ASSERTMSG(world->d_pAnimalMgr != nullptr, "d_pAnimalMgr");
  if (world->d_pAnimalMgr) world->d_pAnimalMgr->createLevelAnimals(world->getHerdRouteImporter());
  CLightManager::GetInstance()->EnableLighting(true);

  loadingMessage("Waiting for net sync");
  proj->synchroniseNetwork();
  loadingMessage("");

  findRiverMaterial();
  g_windowChanged = WinCore.registerCallback(WINCORE_WINDOWCHANGED, onWindowChanged);
  g_windowChangedRegistered = true;
  proj->resetGameTime();
  theProfiler.start(PROFILER_ARGUMENT);

  // The main viewport takes the settings' display and picture aspect (6: fill the viewport).
  mainViewport.displayType = static_cast<std::uint32_t>(proj->displayType);
  mainViewport.useViewportAspect = proj->aspectCode == 6;
  if (proj->aspectCode != 6) mainViewport.aspectRatio = GetAspectRatioValue(static_cast<std::uint32_t>(proj->aspectCode));
  // Black borders cleared at present: the state the in-game frame leaves once the doors open.
  MatCore::SetBorderColour(true, 0, 0, 0, true);

  for (CGamePlayer& player : logic->players) {
    player.cameraRig.getFreeFlyMode()->m_savedPosition = Vector3(15000.0f, 15000.0f, 4000.0f);
  }

  loadingMessage("About to start game....");
  MatCore::SetLoadingScreen(false, false);
  proj->LevelLoaded = true;

  openDemoStreams();
  objects->update();
  if (link.Level != 2 && !link.GameDemo)
    objects->loadSavedState(proj->currentCampaign, proj->currentMission, link.saveStateAtPosition);

  world->d_playerActive = true;
  logic->resetPlayerScores();
  CWreckMgr::Instance()->finishCacheFile();
  if (world->d_pVisMgr) world->d_pVisMgr->applyDrawDistanceSetting(link.DrawDistance);
  return true;
}

void UnloadLevel() {
  CGlobal* proj = getProjData();
  if (!proj->LevelLoaded) return;
  // Whatever the settings say now, an open recording ends with its level, first: the rest of
  // the unload talks to the display and the sound, which a gone window can hold up.
  if (getDemoFile().isRecording()) getDemoFile().close();
  // The level's last digest, while every object is still whole.
  if (CGameLogic* logic = proj->getGameLogic(); logic && logic->theObjectManager) logic->logWorldDigest();
  ReleaseLensFlare();
  CWorldMgr* world = proj->peekWorldMgr();
  CGameObjectManager* objects = proj->getGameLogic()->theObjectManager;
  if (world && objects && world->d_levelOver && !world->d_levelFailed &&
      proj->getGameLogic()->multiplayerInfo.gameType == 0 && objects->deletionTrackingEnabled) {
    const bool saved = objects->saveState(proj->currentCampaign, proj->currentMission + 1);
    if (!saved) ASSERT(0);
  }
  HudFree();
  theProfiler.stop();
  Volume.Release();
  g_writingDemo = g_playingDemo = false;
  centreVirtualCursor();
  givePlayerControlStyleBack();  // a replay still open past its level plays no more
  proj->recordDemo = proj->playDemo = 0;
  CAudioCache::releaseAll();
  if (world) world->unloadLevel();
  FreeShadowTextures();
  if (g_windowChangedRegistered) WinCore.removeCallback(g_windowChanged);
  g_windowChangedRegistered = false;
  proj->LevelLoaded = false;
  resetBrainDebug();  // a handle of this level would name another object in the next
  CWreckMgr::destroyInstance();
  // The game logic's object manager (with its resource managers and objects), the game
  // logic, the world manager and the network session.
  proj->shutdownPreD3D();
  CLightManager::GetInstance()->EnableLighting(false);
  DestroyLightEffects();
  // The level's buffers go back to the heap (the event table went with the world).
  CBufferAllocator::Destroy();
  if (CAudioManager* a = levelLoadAudio()) a->setForce2DMode(false);
}

void startInGameMusic() {
  if (!getProjData()->PlayMusic) return;
  CFEGameLink& link = feLink();
  if (link.SoundtrackIndex == 0) {
    if (CAudioManager* a = levelLoadAudio())
      g_musicStream = a->openStream(link.InGameMusic.c_str(), true, static_cast<float>(link.MusicVolume) * 0.1f, 0);
  } else {
    ASSERTMSG(false, "false");
  }
  link.musicKind = 1;
  link.musicHandle = g_musicStream;
}

void stopInGameMusic() {
  if (!getProjData()->PlayMusic) return;
  if (CAudioManager* a = levelLoadAudio()) a->closeStream(g_musicStream);
  g_musicStream = -1;
  CFEGameLink& link = feLink();
  link.musicKind = 0;
  link.musicHandle = -1;
}

void pauseInGameMusic() {
  if (!getProjData()->PlayMusic) return;
  if (CAudioManager* a = levelLoadAudio()) a->pauseStream(g_musicStream);
}

void resumeInGameMusic() {
  if (!getProjData()->PlayMusic) return;
  if (CAudioManager* a = levelLoadAudio()) a->resumeStream(g_musicStream);
}
