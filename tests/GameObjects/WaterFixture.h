#pragma once
// Water objects made by the game-object factory on the headless device: an object manager
// with the effect objects (stub effects whose definitions are told apart by their
// EffectRadius: see EFFECTS), the collision manager, the silent audio back end, a flat AI map
// 300 below the water and the material "data\water.mtl" (position, normal, diffuse, specular
// and one texture set; see-through by its vertex alpha).
#include "MatCoreFixture.h"

#include "Audio/AudioManager.h"
#include "Audio/NullAudioResourceManager.h"
#include "Effects/CEffectManager.h"
#include "Effects/EffectTypes.h"
#include "Fenwold/vadad/AnimalVadad.h"
#include "GameManagement/GameObjectManager.h"
#include "GameObjects/CollisionObjectResourceManager.h"
#include "GameObjects/CollisionRay.h"
#include "GameObjects/CollisionSphere.h"
#include "GameObjects/EffectObjectResourceManager.h"
#include "GameObjects/GameEffect.h"
#include "GameObjects/InertGameObject.h"
#include "GameObjects/SampleObjectResourceManager.h"
#include "GameObjects/Water.h"
#include "StubEffect.h"
#include "ai/WorldMgr.h"
#include "utility/vectormath.h"
#include "global/ProjectData.h"
#include "support/AssertCapture.h"
#include "support/SmallTga.h"
#include "utility/LList.h"
#include "utility/blockFile.h"
#include "weapons/WeaponElementDef.h"
#include "support/BareVadad.h"

#include <memory>
#include <new>
#include <string>
#include <vector>

namespace water_test {

// What the stub effects record when they are made: the definition (by its radius) and place.
struct TMadeEffect {
  int definition;
  Vector3 at;
};
inline std::vector<TMadeEffect>& madeEffects() {
  static std::vector<TMadeEffect> made;
  return made;
}
// A stub whose emitter can be paused, as a particle system's can.
class PausableStub : public StubEffect {
 public:
  using StubEffect::StubEffect;
  void PauseEmitter() override { paused = true; }
  void UnpauseEmitter() override { paused = false; }
  bool IsEmitterPaused() override { return paused; }
  bool paused = false;
};
inline CEffect* createRecordedEffect(CEffectManager* manager, EffectData* data, void* extra, const Vector3* position,
                                     const Matrix3x3* orientation) {
  madeEffects().push_back({static_cast<int>(data->EffectRadius), position ? *position : Vector3()});
  return new (std::nothrow) PausableStub(manager, data, extra, position, orientation);
}

// Definition names and the radius that marks each.
enum Effect : int {
  RIPPLE = 1,
  PROJECTILE_SMALL, PROJECTILE_MEDIUM, PROJECTILE_LARGE,
  FLAME_SMALL, FLAME_MEDIUM, FLAME_LARGE,
  ENERGY_SMALL, ENERGY_MEDIUM, ENERGY_LARGE,
  MECH_SMALL, MECH_MEDIUM, MECH_LARGE,
};
constexpr const char* EFFECTS[] = {"spare", "ripple", "p_s", "p_m", "p_l", "f_s", "f_m", "f_l",
                                   "e_s",   "e_m",    "e_l", "m_s", "m_m", "m_l"};

// A fired weapon element as the water meets it: the type id, a damage record and a sphere.
class TestElement : public CInertGameObject {
 public:
  TestElement(const Vector3& at, const DamageRecord& record)
      : CInertGameObject(0x01000004), position(at), sphere(&position, 0.5f), damage(record) {
    d_pCollisionObject = &sphere;
  }
  ~TestElement() override { d_pCollisionObject = nullptr; }
  const char* getTypeName() const override { return "TestElement"; }
  bool getDamageRecord(DamageRecord* out) override {
    *out = damage;
    return damageEnabled;
  }
  Vector3 position;
  CCollisionSphere sphere;
  DamageRecord damage;
  bool damageEnabled = true;
};

// Any object with a sphere: the player machine or another kind.
template <typename Base>
class Wader : public Base {
 public:
  template <typename... Args>
  Wader(const Vector3& at, float radius, Args... args) : Base(args...), position(at), sphere(&position, radius) {
    this->d_pCollisionObject = &sphere;
  }
  ~Wader() override { this->d_pCollisionObject = nullptr; }
  Vector3 position;
  CCollisionSphere sphere;
};
// Some other kind of object (an AI unit, the game camera) by its type id.
class OtherKind : public CInertGameObject {
 public:
  explicit OtherKind(std::uint32_t typeId) : CInertGameObject(typeId) {}
  const char* getTypeName() const override { return "OtherKind"; }
};
// The player machine: its speed on its motion object, its walking top speed in its mech data.
class Machine : public Wader<AnimalVadad> {
 public:
  Machine(const Vector3& at, float radius) : Wader<AnimalVadad>(at, radius) {
    giveBareBrain(this);
    setTopSpeed(1.0f, 1.0f);
  }
  void setSpeed(float speed) { brain()->motion->d_physical.currentSpeed = speed; }
  void setTopSpeed(float metresPerSecond, float unitsPerMetre) {
    brain()->motion->record.WalkingSpeedMps = metresPerSecond;
    brain()->motion->record.WorldUnitsPerMeter = unitsPerMetre;
  }
};
using Unit = Wader<OtherKind>;

class WaterTest : public MatCoreTest {
 protected:
  static constexpr float HEIGHT = 300.0f;

  void SetUp() override {
    MatCoreTest::SetUp();
    D3DCore.Loading.LoadingScreenOn = 0;
    if (!pElementMem) initListElementPool();
    resetProjData();
    resetWorldMgr();
    madeEffects().clear();
    getProjData()->setCurrentLevelPath((dir.path() + "/").c_str());
    getProjData()->setCurrentMission("water");
    getWorldMgr()->setFrameCount(1);
    objects = new CGameObjectManager;
    ResetEffectTypes();
    SetEffectType("PARTICLESYSTEM", LoadStubData, createRecordedEffect);
    writeEffectDefinitions();
    effects = new CEffectObjectResourceManager;
    ASSERT_TRUE(objects->registerResourceManager(effects));
    CSampleObjectResourceManager::resetConstructors();
    ASSERT_TRUE(CWater::registerWithFactory());
    factory = new CSampleObjectResourceManager;
    ASSERT_TRUE(objects->registerResourceManager(factory));
    collision = new CCollisionObjectResourceManager;
    ASSERT_TRUE(objects->registerResourceManager(collision));
    objects->initialiseResourceManagers();

    delete audio.m_pResourceManager;
    audio.m_pResourceManager = new CNullAudioResourceManager(&audio);
    getProjData()->setAudioManager(&audio);

    auto map = std::make_unique<CAIMap>(20);
    for (std::uint32_t y = 0; y < 20; ++y)
      for (std::uint32_t x = 0; x < 20; ++x) map->setCell(x, y, 0);
    getWorldMgr()->setAIMap(std::move(map));

    dir.writeFile("data/water.mtl", MATERIAL);
    dir.writeFile("data/water.tga", testing_support::smallTga());
  }

  void TearDown() override {
    for (std::uint32_t handle : made) factory->releaseResource(handle);
    made.clear();
    objects->releaseAllObjects();
    delete objects;
    ResetEffectTypes();
    CSampleObjectResourceManager::resetConstructors();
    resetProjData();
    resetWorldMgr();
    MatCoreTest::TearDown();
  }

  void writeEffectDefinitions() {
    std::string list = "Effects\n{\n  Water\n  {\n    filename data\\particles\\water.ps_\n";
    std::string definitions;
    int n = 0;
    for (const char* name : EFFECTS) {
      list += "    ps_def" + std::to_string(n) + " " + name + "\n";
      definitions += std::string("PARTICLESYSTEM\n{\n  instancename ") + name + "\n  EffectRadius " +
                     std::to_string(n) + "\n}\n";
      ++n;
    }
    dir.writeFile("data/particles/particlesystem_precache.psp", list + "  }\n}\n");
    dir.writeFile("data/particles/water.ps_", definitions);
  }

  // The block of the sample lake: 3 x 2 tiles of 10 around (100, 100, 300), with every
  // splash set; extra keys are added before the closing brace, rows replace the default.
  static std::string block(const std::string& extra = "", const std::string& rows = "") {
    return std::string("Water\n{\n  instancename lake\n  Position 100, 100, 300\n") +
           "  SmallSplashWav data\\sounds\\small.wav\n  MediumSplashWav data\\sounds\\medium.wav\n"
           "  LargeSplashWav data\\sounds\\large.wav\n  RippleWav data\\sounds\\ripple.wav\n"
           "  MechEffects\n  {\n    smallEffect m_s\n    mediumEffect m_m\n    largeEffect m_l\n"
           "    smallEffectThreshold 0.2\n    mediumEffectThreshold 0.5\n    largeEffectThreshold 0.9\n"
           "    RippleEffect ripple\n    RippleZOffset 2\n  }\n"
           "  ProjectileEffects\n  {\n    smallEffect p_s\n    mediumEffect p_m\n    largeEffect p_l\n"
           "    smallEffectThreshold 5\n    mediumEffectThreshold 20\n    largeEffectThreshold 50\n  }\n"
           "  FlameEffects\n  {\n    smallEffect f_s\n    mediumEffect f_m\n    largeEffect f_l\n"
           "    smallEffectThreshold 1\n    mediumEffectThreshold 5\n    largeEffectThreshold 20\n  }\n"
           "  EnergyEffects\n  {\n    smallEffect e_s\n    mediumEffect e_m\n    largeEffect e_l\n"
           "    smallEffectThreshold 1\n    mediumEffectThreshold 5\n    largeEffectThreshold 20\n  }\n"
           "  Tile_Width 10\n  Tile_Height 10\n  X_Tiles 3\n  Y_Tiles 2\n  material data\\water.mtl\n"
           "  edge_alpha 0\n  non_edge_alpha 255\n"
           "  shadowed_color\n  {\n    red 0\n    green 0\n    blue 0.5\n  }\n"
           "  non_shadowed_color\n  {\n    red 0.2\n    green 0.4\n    blue 1\n  }\n"
           "  Texture\n  {\n    num_array_items 1\n    Texture0\n    {\n      texture data\\water.tga\n    }\n  }\n"
           "  Texture_Set\n  {\n    num_array_items 1\n    Texture_Set0\n    {\n      Tiled 1\n    }\n  }\n" +
           (rows.empty() ? std::string("  Tile_Mask0 110\n  Tile_Mask1 011\n") : rows) + extra + "}\n";
  }

  // A water made by the factory and loaded from the text; null when the load fails (the
  // object is then released as the object manager would).
  CWater* load(const std::string& text) {
    std::string copy = text;
    char* cursor = copy.data();
    CBlock* parsed = nullptr;
    if (!parseBlock(&cursor, &parsed, 0, 8) || !parsed) return nullptr;
    std::unique_ptr<CBlock> owned(parsed);
    std::uint32_t handle = 0;
    CResource* resource = nullptr;
    if (!factory->instantiateResource(CWater::TYPE_ID, &handle, 1) || !factory->acquireResource(handle, &resource))
      return nullptr;
    auto* water = static_cast<CWater*>(resource);
    if (!water->readParameters(parsed, 0)) {
      factory->releaseResource(handle);
      return nullptr;
    }
    made.push_back(handle);
    return water;
  }

  // One step of the object manager's order for the water and what touches it.
  static void step(CWater* water, std::initializer_list<CGameObject*> touching) {
    getWorldMgr()->setFrameCount(getWorldMgr()->getFrameCount() + 1);
    water->update(33);
    for (CGameObject* other : touching) water->onContact(other);
    water->animate(33);
  }

  std::vector<int> madeDefinitions() const {
    std::vector<int> out;
    for (const TMadeEffect& e : madeEffects()) out.push_back(e.definition);
    return out;
  }

  static constexpr const char* MATERIAL =
      "; Water: vertex colour and alpha over the texture's colour.\n"
      "shaders 1\n[shader]\npasses 1\nsimultaneoustextures 1\nlighting false\n"
      "fvf xyz|normal|diffuse|specular|tex1\n[pass]\nstages 1\n"
      "setrenderstate alphablendenable true\nsetrenderstate srcblend srcalpha\n"
      "setrenderstate destblend invsrcalpha\nsetrenderstate zwriteenable false\n"
      "setrenderstate zenable false\nsetrenderstate cullmode none\n"
      "settexturestagestate 0 colorop selectarg1\nsettexturestagestate 0 colorarg1 diffuse\n"
      "settexturestagestate 0 alphaop selectarg1\nsettexturestagestate 0 alphaarg1 diffuse\n"
      "[end]\n[end]\n";

  CGameObjectManager* objects = nullptr;
  CEffectObjectResourceManager* effects = nullptr;
  CSampleObjectResourceManager* factory = nullptr;
  CCollisionObjectResourceManager* collision = nullptr;
  CAudioManager audio;
  std::vector<std::uint32_t> made;
};

}  // namespace water_test
