#pragma once
// The assembled game folder copied into the test's folder, a headless device, the model and
// light managers as start-up leaves them and the factory kinds the sample level places:
// enough for LoadLevel to load the sample level named by data\gamevars.ini.
#include "Audio/AudioManager.h"
#include "Effects/EffectTypes.h"
#include "FEGameLink/FEGameLink.h"
#include "Fenwold/hud/ComsManager.h"
#include "Fenwold/lights/LensFlare.h"
#include "Fenwold/flow/GameObjectClasses.h"
#include "Fenwold/flow/GameStartup.h"
#include "Fenwold/flow/InGameFrame.h"
#include "Fenwold/flow/LevelLoad.h"
#include "Fenwold/flow/LevelPack.h"
#include "Fenwold/flow/SettingsFiles.h"
#include "Fenwold/lights/Volume.h"
#include "GameObjects/CollisionTestObject.h"
#include "GameObjects/EffectGameObject.h"
#include "GameObjects/GameClump.h"
#include "GameObjects/SampleObjectResourceManager.h"
#include "GameObjects/SampleObjects.h"
#include "MatCoreFixture.h"
#include "R3Adudez/LightManager.h"
#include "R3Adudez/ModelClass.h"
#include "R3Adudez/ModelManager.h"
#include "R3Adudez/SceneCore.h"
#include "FrontEnd/FrontEnd.h"
#include "ai/Animal.h"
#include "ai/AnimalMgr.h"
#include "ai/AudioCache.h"
#include "ai/Brain.h"
#include "ai/WorldMgr.h"
#include "ai/WreckMgr.h"
#include "global/MultiplayerInfo.h"
#include "global/ProjectData.h"
#include "platform/d3d8gl/RendererChoice.h"
#include "support/AssertCapture.h"
#include "utility/LList.h"
#include "utility/blockFile.h"
#include "utility/iniManager.h"
#include "support/FileContents.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

// The sample level's landscape as its first load builds it (the trees from the terrain meshes
// and the AI height maps), kept for the rest of the program: every load in a fresh copy of the
// game folder would build it again, the costliest part of a load under the sanitizers. The
// files are deterministic for the same meshes, and they are taken only from a copy whose
// meshes are still the game folder's.
class BuiltLandscapeCache {
 public:
  static BuiltLandscapeCache& instance() {
    static BuiltLandscapeCache cache;
    return cache;
  }
  // Copies the kept files into a fresh game folder (after its meshes, so that they are not
  // older than them and count as up to date); false when nothing is kept yet.
  bool placeInto(const std::string& folder) const {
    if (kept_.empty()) return false;
    std::error_code error;
    for (const char* file : BUILT) {
      std::filesystem::copy_file(kept_ + "/" + file, folder + "/" + file,
                                 std::filesystem::copy_options::overwrite_existing, error);
      if (error) {
        ADD_FAILURE() << "the kept landscape file " << file << " cannot be copied: " << error.message();
        return false;
      }
    }
    return true;
  }
  // Keeps the files a load built in `folder`, once.
  void keepFrom(const std::string& folder) {
    namespace fs = std::filesystem;
    if (!kept_.empty()) return;
    for (const char* file : BUILT)
      if (!fs::is_regular_file(folder + "/" + file)) return;
    for (const char* file : SOURCES)
      if (contents(folder + "/" + file) != contents(std::string(QUARNEL_GAME_FOLDER) + "/" + file)) return;
    std::string pattern = (fs::temp_directory_path() / "quarnel-landscape-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return;
    std::error_code error;
    for (const char* file : BUILT) {
      const fs::path to = fs::path(pattern) / file;
      fs::create_directories(to.parent_path(), error);
      if (!error) fs::copy_file(folder + "/" + file, to, error);
      if (error) {  // nothing kept: the next load builds its own
        fs::remove_all(pattern, error);
        return;
      }
    }
    kept_ = pattern;
    owner_ = ::getpid();
  }
  // Only by the process that made it: a death test's child exits through here too.
  ~BuiltLandscapeCache() {
    std::error_code ignored;
    if (!kept_.empty() && ::getpid() == owner_) std::filesystem::remove_all(kept_, ignored);
  }

 private:
  static constexpr const char* BUILT[] = {
      "data/sampleworld/vale/landscape/land.FEZ", "data/sampleworld/vale/landscape/high/land.FEZ",
      "data/sampleworld/vale/heightmap.dat", "data/sampleworld/vale/heightmap_hi.dat"};
  static constexpr const char* SOURCES[] = {"data/sampleworld/vale/level.scr",
                                            "data/sampleworld/vale/landscape/land.rsm",
                                            "data/sampleworld/vale/landscape/high/land.rsm"};
  static std::string contents(const std::string& path) { return testing_support::fileContents(path); }
  std::string kept_;
  pid_t owner_ = 0;
};

class LevelLoadTest : public MatCoreTest {
 protected:
  void SetUp() override {
    MatCoreTest::SetUp();
    namespace fs = std::filesystem;
    const auto options = fs::copy_options::recursive | fs::copy_options::overwrite_existing;
    for (const char* part : {"data", "classdef", "Particles", "models"})
      fs::copy(fs::path(QUARNEL_GAME_FOLDER) / part, fs::path(dir.path()) / part, options);
    // The level-load tests themselves load as a first run does, building the landscape.
    if (std::string(::testing::UnitTest::GetInstance()->current_test_suite()->name()) != "LevelLoadTest")
      BuiltLandscapeCache::instance().placeInto(dir.path());
    D3DCore.Loading.LoadingScreenOn = 0;
    // The debug font, as start-up loads it: the in-game frame prints its debug text.
    MatCore.PageMaterialLoader = [](const char* material, const TextureNames& names, std::uint32_t* handle) {
      MatCore.LoadMaterial(material, names, handle);
      return *handle != NO_STATEBLOCK_HANDLE;
    };
    MatCore.LoadFont();
    if (!pElementMem) initListElementPool();
    ResetSceneState();
    resetModelManager();
    ASSERT_TRUE(ModelClassManager::Init());
    ASSERT_TRUE(ModelManager::Init());
    resetProjData();
    resetFELink();
    resetModuleSettings();
    resetLevelPack();
    resetLensFlare();
    resetGameClumpModule();
    resetInGameFrameState();  // a shot test may have left the level's objects undrawn
    resetMultiplayerInfo();   // a match's rules must not reach the next level
    resetStartupState();      // nor its split-screen view (the main viewport)
    CLightManager* lights = CLightManager::GetInstance();
    if (lights->GetMaxLights() == 0) {
      ASSERT_TRUE(lights->Init(32, 4));
    }

    CIniManager settings;
    char levelPath[256] = {}, missionExt[16] = {};
    CGlobal* proj = getProjData();
    settings.registerItem("Level", "currentlevelpath", levelPath, INITYPE_STRING);
    settings.registerItem("Level", "currentworldpath", proj->currentworldpath, INITYPE_STRING);
    settings.registerItem("Level", "currentmissionext", missionExt, INITYPE_STRING);
    settings.registerItem("Game", "ComsDataPath", proj->ComsDataPath, INITYPE_STRING);
    std::snprintf(proj->Language, sizeof proj->Language, "%s", "english");
    ASSERT_TRUE(settings.load("data\\gamevars.ini"));
    proj->setCurrentLevelPath(levelPath);
    std::snprintf(proj->currentmissionext, sizeof proj->currentmissionext, "%s", missionExt);
    ASSERT_TRUE(audio.init());
    proj->setAudioManager(&audio);
    proj->ignoreSavedStates = true;
    feLink().GameDemo = 1;  // no saved level states in these tests
    // The coms manager as start-up leaves it: its settings and the coms text table read.
    resetComsManager();
    InitComs(proj->ComsDataPath, proj->Language);

    // The classes start-up gives the object factory, which the level's script places.
    CSampleObjectResourceManager::resetConstructors();
    ASSERT_TRUE(registerGameObjectClasses());
    putUpLoadingScreenView();
  }

  // The program loads a level behind its loading front end, whose view (its script's near and
  // far planes, set up as every front end sets its view) is the scene's while the level's
  // objects are built: a test that loads the level loads it under the same view, so that
  // what the load takes from the scene (a unit's draw distance, its activation range) is the
  // program's.
  void putUpLoadingScreenView() {
    CBlock* script = nullptr;
    ASSERT_TRUE(loadFirstBlock("data\\frontend\\loading_frontend\\frontend01.fe", &script, 100));
    CFrontEnd view;
    const bool read = script->parseFloat("nearplane", &view.NearPlane) &&
                      script->parseFloat("farplane", &view.FarPlane) &&
                      script->parseFloat("viewportx", &view.ViewportX) &&
                      script->parseFloat("viewporty", &view.ViewportY);
    delete script;
    ASSERT_TRUE(read) << "the loading front end's script names no view";
    view.SetupView();
  }

  // The link's settings block read afresh from data\gameconfig.txt, as start-up reads it
  // when the front end is bypassed (the machine's weapon lists, the level's block).
  static void readSettingsBlock() {
    CFEGameLink& link = feLink();
    delete link.FELinkBlock;
    link.FELinkBlock = nullptr;
    ASSERT_TRUE(loadFirstBlock(GAMECONFIG_FILE, &link.FELinkBlock, 64) && link.FELinkBlock);
  }

  // Every unit of the loaded level awake wherever the player's view is, for a test that
  // watches the whole valley's work rather than what a player near the start would see: each
  // unit's activation range is made "no limit". The level's spawners keep the units they let
  // out awake themselves.
  static void wakeEveryUnit() {
    CWorldMgr* world = getProjData()->peekWorldMgr();
    ASSERT_TRUE(world && world->d_pAnimalMgr);
    for (const TAnimalDefSlot& slot : world->d_pAnimalMgr->d_def.d_animalDef)
      for (CGameObject* body : slot.units)
        if (auto* unit = dynamic_cast<CAnimal*>(body))
          if (CBrain* brain = unit->getBrain()) brain->d_activationRangeSq = 0;
  }

  void TearDown() override {
    UnloadLevel();
    BuiltLandscapeCache::instance().keepFrom(dir.path());
    ShutdownComs();
    resetComsManager();
    CSampleObjectResourceManager::resetConstructors();
    CAudioCache::reset();
    Volume.Release();
    resetGameClumpModule();
    CWreckMgr::destroyInstance();
    resetProjData();
    resetWorldMgr();
    resetModelManager();
    resetModelClassManager();
    CLightManager::ResetInstance();
    ResetSceneState();
    resetLevelPack();
    resetFELink();
    resetMultiplayerInfo();
    MatCoreTest::TearDown();
  }

  CAudioManager audio;
};

// The same level drawn through EGL offscreen, for tests that shoot pictures of it; skipped
// where no EGL context can be had.
class EglLevelLoadTest : public LevelLoadTest {
 protected:
  void SetUp() override {
    const d3d8gl::InstalledRenderer r = d3d8gl::installRenderer("egl", nullptr);
    if (r.kind != d3d8gl::RendererKind::Offscreen) GTEST_SKIP() << "no EGL context: " << r.line;
    egl = true;
    LevelLoadTest::SetUp();
  }
  void TearDown() override {
    if (!egl) return;
    LevelLoadTest::TearDown();
    d3d8gl::uninstallRenderer();
  }
  bool egl = false;
};
