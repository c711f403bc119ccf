#pragma once
// The effect manager on the headless device with the material system, the scene core
// looking along +x from the origin, a fresh project data and the stub effect type behind
// the PARTICLESYSTEM block name. Definition files are written into the test's folder.
#include "Effects/CEffectManager.h"
#include "Effects/CVBManager.h"
#include "Effects/EffectTypes.h"
#include "MatCoreFixture.h"
#include "R3Adudez/ModelClass.h"
#include "R3Adudez/ModelManager.h"
#include "R3Adudez/SceneCore.h"
#include "StubEffect.h"
#include "global/ProjectData.h"
#include "Fenwold/flow/GameLogic.h"
#include "support/SmallTga.h"
#include "utility/LList.h"

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>

class EffectsTest : public MatCoreTest {
 protected:
  void SetUp() override {
    MatCoreTest::SetUp();
    // No loading screen: texture loads would draw its text without a font.
    D3DCore.Loading.LoadingScreenOn = 0;
    D3DCore.FontLoaded = 0;
    if (!pElementMem) initListElementPool();
    resetProjData();
    ResetSceneState();
    resetModelManager();
    ASSERT_TRUE(ModelClassManager::Init());
    ASSERT_TRUE(ModelManager::Init());
    ResetEffectTypes();
    SetEffectType("PARTICLESYSTEM", LoadStubData, CreateStubEffect);
    g_stubLoads = 0;
    g_stubLog.clear();
    for (const char* f : {"fallbackmaterials/vc.mtl", "fallbackmaterials/t1_vc.mtl", "fallbackmaterials/t1.mtl"})
      dir.writeFile(std::string("data/") + f, gameData(f));
    dir.writeFile("data/materials/trail.mtl", trailMaterial());
    dir.writeFile("Textures/streak.tga", testing_support::smallTga());
    // A 16 x 12 window at the near plane 10, looking along +x from the origin.
    SetProjection(10.0f, 100000.0f, 16.0f, 12.0f);
    SetCameraPositionOrientation(Vector3(0, 0, 0), Matrix3x3());
    CGameLogic* logic = getProjData()->getGameLogic();
    logic->currentPlayer = 0;
    logic->players[0].cameraRig.m_body.setPosition(Vector3(0, 0, 0));
    getProjData()->setTime(1000);
    // A fatal stop of the material system fails the test instead of ending the program.
    setMatCoreFatalHandler([](const char* text) { throw std::runtime_error(text); });
  }

  void TearDown() override {
    setMatCoreFatalHandler(nullptr);
    manager.reset();
    ResetEffectTypes();
    resetProjData();
    resetModelManager();
    resetModelClassManager();
    ResetSceneState();
    MatCoreTest::TearDown();
  }

  static std::string gameData(const std::string& relative) {
    std::ifstream in(std::string(QUARNEL_GAME_DATA) + "/" + relative, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // One pass, one textured stage, vertex colours, the trails' vertex format.
  static std::string trailMaterial() {
    return "shaders 1\n[shader]\npasses 1\nsimultaneoustextures 1\nlighting false\n"
           "fvf xyz|diffuse|tex1\ntextureformat 0 8888 565\n[pass]\nstages 1\nsetrenderstate alphablendenable false\nsettexture 0 0\n"
           "[end]\n[end]\n";
  }

  // A sphere model of two mesh elements as data\sphere.rsm, from the independent writer of
  // model files; false without it.
  bool writeSphereModel() {
#if defined(QUARNEL_NUMPY_PYTHON) && defined(QUARNEL_RSM_WRITER)
    const std::string command =
        std::string(QUARNEL_NUMPY_PYTHON) + " " + QUARNEL_RSM_WRITER + " fixtures " + dir.path() + "/models";
    if (std::system(command.c_str()) != 0 || !dir.exists("models/data/models/mesh106.rsm")) return false;
    dir.writeFile("data/sphere.rsm", dir.readFile("models/data/models/mesh106.rsm"));
    dir.writeFile("data/plain.mtl", dir.readFile("models/data/models/plain.mtl"));
    dir.writeFile("classdef/rig.def", dir.readFile("models/classdef/rig.def"));
    return true;
#else
    return false;
#endif
  }

  // Writes the definition file and opens it in a new manager.
  void openDefinitions(const std::string& text) {
    if (!manager) manager = std::make_unique<CEffectManager>();
    dir.writeFile("data/effects.txt", text);
    ASSERT_TRUE(manager->OpenDefinitions("data\\effects.txt"));
  }

  // A stub definition block with extra key lines.
  static std::string stub(const std::string& name, const std::string& keys = "") {
    return "PARTICLESYSTEM\n{\n  instancename " + name + "\n" + keys + "}\n";
  }

  // A stub at a place, tagged (its tag shows in the log).
  StubEffect* create(const std::string& name, const Vector3& at, std::uint32_t tag,
                     EffectDestroyCallback callback = LogDestroyed) {
    Matrix3x3 turn;
    return static_cast<StubEffect*>(manager->CreateEffect(name.c_str(), &at, &turn, &tag, callback, tag));
  }

  // By address: only for an effect that no effect made after it can have replaced (a new
  // effect may take a destroyed one's address).
  bool live(const CEffect* effect) const {
    for (std::uint32_t i = 0; i < manager->GetLiveEffectCount(); ++i)
      if (manager->GetSortArray()[i].effect == effect) return true;
    return false;
  }

  // By the user value the effect was created with, which outlives it.
  bool liveTagged(std::uint32_t user) const {
    for (std::uint32_t i = 0; i < manager->GetLiveEffectCount(); ++i) {
      const LiveEffect* record = manager->GetSortArray()[i].record;
      if (record && record->effect && record->user == user) return true;
    }
    return false;
  }

  std::unique_ptr<CEffectManager> manager;
};
