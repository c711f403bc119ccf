#pragma once
// Clump files on the headless device: model files from the model writer, clump files from
// the clump writer, a flat synthetic ground (the AI map) at height 250, an object manager
// whose effect-object manager precaches "fireball" and the tree states' effects (rows 1 to 6;
// the stub effect type of the effect tests stands behind PARTICLESYSTEM), the weapon
// stand-in and a recording audio back end.
#include "MatCoreFixture.h"

#include "../Audio/RecordingBackEnd.h"
#include "../GameManagement/ObjectManagerFixture.h"
#include "Audio/AudioManager.h"
#include "Effects/CEffectManager.h"
#include "Effects/EffectTypes.h"
#include "GameObjects/EffectObjectResourceManager.h"
#include "GameObjects/GameEffect.h"
#include "StubEffect.h"
#include "GameObjects/Clump.h"
#include "GameObjects/ClumpManager.h"
#include "R3Adudez/Model.h"
#include "R3Adudez/ModelClass.h"
#include "R3Adudez/ModelClump.h"
#include "R3Adudez/ModelInst.h"
#include "R3Adudez/ModelManager.h"
#include "R3Adudez/SceneCore.h"
#include "weapons/ElementController.h"
#include "weapons/ElementKinds.h"
#include "weapons/Weapon.h"
#include "weapons/WeaponElement.h"
#include "ai/AIMap.h"
#include "ai/LevelEnvironment.h"
#include "ai/VisMgr.h"
#include "ai/WorldMgr.h"

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

// Ground from the level's AI map, or a fixed normal when a test sets one.
class GroundTree : public object_manager_test::FakeTree {
 public:
  float getGroundHeight(const Vector3* p, std::uint32_t, Vector3* normal) override {
    CAIMap* map = getWorldMgr()->getAIMap();
    const float h = map ? map->getGroundHeight(p->x, p->y, normal) : -1.0f;
    if (fixedNormal && normal) *normal = *fixedNormal;
    return h;
  }
  const Vector3* fixedNormal = nullptr;
};

class ClumpTest : public MatCoreTest {
 protected:
  // Fire weapons come without elements until weapons files are read: this gives one a
  // projectile element aiming through set-direction targeting (no shots of its own), so that
  // the weapon's aim, trigger and timers can be seen. The weapon owns it.
  static WeaponElementDef* giveElement(Weapon* weapon) {
    auto* element = new Element_PROJECTILE;
    auto* controller = new LinearController;
    controller->targeting = new SetDirectionTargeting;
    element->controller = controller;
    weapon->elements[0] = element;
    return element;
  }

  static constexpr std::uint32_t FIREBALL = 0x05000001;
  static constexpr std::uint16_t GROUND = 250;

  void SetUp() override {
    MatCoreTest::SetUp();
    D3DCore.Loading.LoadingScreenOn = 0;
    if (!pElementMem) initListElementPool();
    ResetSceneState();
    resetModelManager();
    ASSERT_TRUE(ModelClassManager::Init());
    ASSERT_TRUE(ModelManager::Init());
    resetProjData();
    resetWorldMgr();
    // The level's visibility settings, which a level load would make, and the TREES states
    // the tests' clump files are made for.
    getWorldMgr()->d_pVisMgr = new CVisMgr;
    TTreeSettings& trees = getWorldMgr()->d_trees;
    trees.trunkstate = 1;
    trees.shotoncestate = 2;
    trees.shottwicestate = 3;
    trees.burntstate = 4;
    trees.burnttrunkstate = 5;
    objects = new CGameObjectManager;
    effects = makeEffectObjects();
    ASSERT_TRUE(objects->registerResourceManager(effects));
    objects->initialiseResourceManagers();
    backEnd = RecordingBackEnd::install(audio);
    auto map = std::make_unique<CAIMap>(20);
    for (std::uint32_t y = 0; y < 20; ++y)
      for (std::uint32_t x = 0; x < 20; ++x) map->setCell(x, y, GROUND);
    getWorldMgr()->setAIMap(std::move(map));
    getProjData()->setTree(&ground);
  }

  void TearDown() override {
    manager.reset();
    objects->releaseAllObjects();
    delete objects;
    ResetEffectTypes();
    resetProjData();
    resetWorldMgr();
    resetModelManager();
    resetModelClassManager();
    ResetSceneState();
    MatCoreTest::TearDown();
  }

  // The effect-object manager of the level, made while the object manager has no other.
  virtual CEffectObjectResourceManager* makeEffectObjects() {
    ResetEffectTypes();
    SetEffectType("PARTICLESYSTEM", LoadStubData, CreateStubEffect);
    writeEffectDefinitions();
    return new CEffectObjectResourceManager;
  }

  // The precache list of the data folder and its definition file: row 0 is a spare, so that
  // "fireball" is 0x05000001 as the clump writer's files have it.
  void writeEffectDefinitions() {
    std::string list = "Effects\n{\n  Clumps\n  {\n    filename data\\particles\\clumps.ps_\n";
    std::string definitions;
    int n = 0;
    for (const char* name : EFFECT_NAMES) {
      list += "    ps_def" + std::to_string(n++) + " " + name + "\n";
      definitions += std::string("PARTICLESYSTEM\n{\n  instancename ") + name + "\n}\n";
    }
    dir.writeFile("data/particles/particlesystem_precache.psp", list + "  }\n}\n");
    dir.writeFile("data/particles/clumps.ps_", definitions);
  }
  static constexpr const char* EFFECT_NAMES[] = {"spare", "fireball", "trunk", "shot1", "shot2", "burnt", "btrunk"};

  // The effect object's live effect runs its course: the effect manager ends it.
  static void runOut(CParticleSystemEffect* effect) {
    if (effect && effect->getLiveEffect()) pTheEffectManager->DestroyEffect(effect->getLiveEffect());
  }
  static Vector3 startedAt(CParticleSystemEffect* effect) { return *effect->getLiveEffect()->GetPosition(); }

  // The model files and the clump files, in the scratch folder's data folder.
  bool writeFiles() {
#if defined(QUARNEL_PYTHON3) && defined(QUARNEL_RSM_WRITER) && defined(QUARNEL_CLUMP_WRITER)
    const std::string models = std::string(QUARNEL_PYTHON3) + " " + QUARNEL_RSM_WRITER + " fixtures " + dir.path();
    const std::string clumps =
        std::string(QUARNEL_PYTHON3) + " " + QUARNEL_CLUMP_WRITER + " files " + dir.path() + "/data/clumps";
    return std::system(models.c_str()) == 0 && std::system(clumps.c_str()) == 0 &&
           dir.exists("data/models/mesh105.rsm") && dir.exists("data/clumps/v11.cgn");
#else
    return false;
#endif
  }

  // The model files and one level file of the clump writer: mode "game" writes game.cgn.
  bool writeLevelFile(const std::string& mode) {
#if defined(QUARNEL_PYTHON3) && defined(QUARNEL_CLUMP_WRITER)
    if (!writeFiles()) return false;
    const std::string command =
        std::string(QUARNEL_PYTHON3) + " " + QUARNEL_CLUMP_WRITER + " " + mode + " " + dir.path() + "/data/clumps";
    return std::system(command.c_str()) == 0 && dir.exists("data/clumps/" + mode + ".cgn");
#else
    (void)mode;
    return false;
#endif
  }

  std::string readText(const std::string& relative) {
    std::ifstream in(dir.path() + "/" + relative, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  CClumpManager* fresh() {
    manager = std::make_unique<CClumpManager>(&audio);
    manager->defaultFadeNear = 5000.0f;
    manager->defaultFadeFar = 6000.0f;
    manager->defaultNearModelNear = 1500.0f;
    manager->defaultNearModelFar = 2000.0f;
    return manager.get();
  }

  CParticleSystemEffect* slot(std::uint32_t i) const { return manager->getRingSlot(i); }
  std::uint32_t liveEffects() const {
    std::uint32_t n = 0;
    for (std::uint32_t i = 0; i < CClumpManager::EFFECT_RING_SIZE; ++i) n += slot(i) && slot(i)->getLiveEffect();
    return n;
  }

  CGameObjectManager* objects = nullptr;
  CEffectObjectResourceManager* effects = nullptr;
  CAudioManager audio;
  RecordingBackEnd* backEnd = nullptr;
  GroundTree ground;
  std::unique_ptr<CClumpManager> manager;
};
