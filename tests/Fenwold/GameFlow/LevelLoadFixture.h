#pragma once
// The assembled game folder copied into the test's folder, a headless device, the model and
// light managers as start-up leaves them and the factory kinds the sample level places:
// enough for LoadLevel to load the sample level named by data\gamevars.ini.
#include "Audio/AudioManager.h"
#include "Effects/EffectTypes.h"
#include "FEGameLink/FEGameLink.h"
#include "Fenwold/ComsManager.h"
#include "Fenwold/LensFlare.h"
#include "Fenwold/GameObjectClasses.h"
#include "Fenwold/InGameFrame.h"
#include "Fenwold/LevelLoad.h"
#include "Fenwold/LevelPack.h"
#include "Fenwold/SettingsFiles.h"
#include "Fenwold/Volume.h"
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
#include "ai/AudioCache.h"
#include "ai/WorldMgr.h"
#include "ai/WreckMgr.h"
#include "global/ProjectData.h"
#include "platform/d3d8gl/RendererChoice.h"
#include "support/AssertCapture.h"
#include "utility/LList.h"
#include "utility/iniManager.h"

#include <filesystem>
#include <string>

class LevelLoadTest : public MatCoreTest {
 protected:
  void SetUp() override {
    MatCoreTest::SetUp();
    namespace fs = std::filesystem;
    const auto options = fs::copy_options::recursive | fs::copy_options::overwrite_existing;
    for (const char* part : {"data", "classdef", "Particles", "models"})
      fs::copy(fs::path(QUARNEL_GAME_FOLDER) / part, fs::path(dir.path()) / part, options);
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
    std::snprintf(proj->missionExtension, sizeof proj->missionExtension, "%s", missionExt);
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
  }

  void TearDown() override {
    UnloadLevel();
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
