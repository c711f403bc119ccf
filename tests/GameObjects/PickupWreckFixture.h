/*
 * Builds a small game level around each test and takes it down again. SetUp copies the model files
 * into the test's folder, resets the global state, registers the pickup and wreck constructors and
 * only then creates the managers, which the object manager owns from registration on.
 * weaponPickup() and wreck() create objects through that manager, and object() turns a handle into
 * a typed pointer; drawsOf() renders one object and returns what reached the device. Machine and
 * Unit play the other party in a contact and record what they are told. TearDown relies on the
 * live flag to know that setup got to its end.
 */
#pragma once
// A level for pickups and wrecks on the headless device: the game-object factory with both
// kinds registered, the collision and model-object managers, the camera stand-in, model and
// animation files from an independent writer (pickup_models.py), flat ground at a height the
// test sets, and units made on the spot with a sphere of their own. Every assertion report is
// captured; tests that expect none check `reports()`.
#include "MatCoreFixture.h"

#include "Fenwold/vadad/AnimalVadad.h"
#include "Fenwold/camera/CameraManager.h"
#include "Fenwold/camera/GameCamera.h"
#include "GameManagement/GameObjectManager.h"
#include "GameObjects/CollisionObjectResourceManager.h"
#include "GameObjects/CollisionSphere.h"
#include "GameObjects/ModelObjectResourceManager.h"
#include "GameObjects/Pickup.h"
#include "GameObjects/SampleObjectResourceManager.h"
#include "GameObjects/Wreck.h"
#include "R3Adudez/Model.h"
#include "R3Adudez/ModelClass.h"
#include "R3Adudez/ModelInst.h"
#include "R3Adudez/ModelManager.h"
#include "R3Adudez/SceneCore.h"
#include "ai/VisMgr.h"
#include "ai/AnimalTypes.h"
#include "ai/WorldMgr.h"
#include "utility/vectormath.h"
#include "ai/WreckMgr.h"
#include "global/ProjectData.h"
#include "global/MultiplayerInfo.h"
#include "GameObjects/InertGameObject.h"
#include "support/AssertCapture.h"
#include "support/NullTree.h"
#include "utility/LList.h"
#include "support/BareVadad.h"
#include "Fenwold/vadad/VadadBrain.h"
#include "support/RecordingWeaponSet.h"
#include "support/TestResourceManager.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace pickup_wreck {

constexpr std::uint32_t ANIMAL_STEG = 0x02000000;
constexpr std::uint32_t ANIMAL_LANDVEHICLE_EF = 0x02000005;
constexpr std::uint32_t ANIMAL_LANDVEHICLE_ISC = 0x02000006;
constexpr std::uint32_t WEAPON_ELEMENT = 0x01000004;

// The height is read at each call, so a test may change it at any time. The offset is negative
// above the ground: height 40 and z 100 give -60. The last vector argument is left unwritten.
class FlatGround : public testing_support::NullTree {
 public:
  float getGroundHeight(const Vector3*, std::uint32_t, Vector3*) override { return height; }
  float getGroundOffset(const Vector3* point, Vector3*) override { return height - point->z; }
  float height = 0.0f;
};

// The point and normal are copies; other is a borrowed pointer and is good only while that object
// lives.
struct TCollisionRecord {
  CGameObject* other;
  Vector3 point;
  Vector3 normal;
};

// The player machine as pickups and wrecks meet it: a sphere at its position.
class Machine : public AnimalVadad {
 public:
  // weapons() casts the brain's weapon set without a check, so both have to be given here.
  Machine() {
    d_pCollisionObject = &sphere;
    giveRecordingWeaponSet(giveBareBrain(this));
  }
  // The sphere is a member and is gone before the base destructor runs, so the base must not find
  // a pointer to it.
  ~Machine() override { d_pCollisionObject = nullptr; }
  // The pickups' weapons the machine's weapon set was given.
  RecordingWeaponSet* weapons() const { return static_cast<RecordingWeaponSet*>(brain()->d_pWeaponSet); }
  const auto& pickupsGiven() const { return weapons()->pickupsGiven; }
  bool GetCurrentPosition(Vector3& out) override {
    out = position;
    return true;
  }
  void onCollision(CGameObject* other, const Vector3& point, const Vector3& normal, LList*) override {
    collisions.push_back({other, point, normal});
  }
  Vector3 position{0.0f, 0.0f, 0.0f};
  // Built on the address of position, so the sphere moves whenever a test assigns position.
  CCollisionSphere sphere{&position, 10.0f};
  std::vector<TCollisionRecord> collisions;
};

// Any other unit: its type id, a sphere, its velocity and what it was told of collisions.
class Unit : public CInertGameObject {
 public:
  explicit Unit(std::uint32_t typeId) : CInertGameObject(typeId) { d_pCollisionObject = &sphere; }
  ~Unit() override { d_pCollisionObject = nullptr; }
  const char* getTypeName() const override { return "Unit"; }
  bool GetCurrentPosition(Vector3& out) override {
    out = position;
    return true;
  }
  bool GetCurrentVelocity(Vector3& out) override {
    out = velocity;
    return true;
  }
  void onCollision(CGameObject* other, const Vector3& point, const Vector3& normal, LList*) override {
    collisions.push_back({other, point, normal});
  }
  void onContact(CGameObject* other) override { contacts.push_back(other); }
  Vector3 position{0.0f, 0.0f, 0.0f};
  Vector3 velocity{0.0f, 0.0f, 0.0f};
  CCollisionSphere sphere{&position, 10.0f};
  std::vector<TCollisionRecord> collisions;
  std::vector<CGameObject*> contacts;
};

// The writer's files, written once per test program and copied into each test's folder.
struct TWrittenModels {
  TWrittenModels() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quarnel-pickups-XXXXXX").string();
    // mkdtemp writes the real name over the X's in the string itself. If it fails, folder stays
    // empty and ok stays false.
    if (!mkdtemp(pattern.data())) return;
    folder = pattern;
#if defined(QUARNEL_PYTHON3) && defined(QUARNEL_PICKUP_MODELS)
    const std::string command = std::string(QUARNEL_PYTHON3) + " " + QUARNEL_PICKUP_MODELS + " " + folder;
    // Without the two macros ok stays false too, and tests built on Level skip.
    ok = std::system(command.c_str()) == 0;
#endif
  }
  ~TWrittenModels() {
    std::error_code ignored;
    // The overload with an error code does not throw on a file system error, which matters in a
    // destructor.
    if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
  }
  std::string folder;
  bool ok = false;
};
inline TWrittenModels& writtenModels() {
  // Constructed at the first call and kept until the program ends, so the script runs once and a
  // failure is remembered as well.
  static TWrittenModels models;
  return models;
}

class Level : public MatCoreTest {
 protected:
  static constexpr const char* GEM = "data\\models\\gem.rsm";
  static constexpr const char* BALL = "data\\models\\ball.rsm";
  static constexpr const char* HULK = "data\\models\\hulk.rsm";
  static constexpr const char* EMPTY = "data\\models\\empty.rsm";
  static constexpr const char* STRANGE = "data\\models\\strange.rsm";
  static constexpr const char* GEM_TURN = "data\\anims\\gem_turn.txt";

  // A skip or a failed ASSERT returns from this function only, so a derived SetUp must test live
  // before it uses the level.
  void SetUp() override {
    MatCoreTest::SetUp();
    D3DCore.Loading.LoadingScreenOn = 0;
    if (!writtenModels().ok) GTEST_SKIP() << "no Python to write the models";
    std::filesystem::copy(writtenModels().folder, dir.path(),
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    if (!pElementMem) initListElementPool();
    ResetSceneState();
    resetModelManager();
    ASSERT_TRUE(ModelClassManager::Init());
    ASSERT_TRUE(ModelManager::Init());
    resetProjData();
    resetWorldMgr();
    // The level's visibility settings, which a level load would make.
    getWorldMgr()->d_pVisMgr = new CVisMgr;
    resetMultiplayerInfo();
    CWreckMgr::destroyInstance();
    CWreckMgr::resetDefaults();
    // Without this the first ammo pickup's model would depend on how many earlier tests spawned.
    CPickup::resetAmmoPickupIndex();
    CSampleObjectResourceManager::resetConstructors();
    ASSERT_TRUE(CPickup::registerWithFactory());
    ASSERT_TRUE(CWreck::registerWithFactory());
    getProjData()->setCurrentLevelPath((dir.path() + "/").c_str());
    getProjData()->setCurrentMission("m1");
    getWorldMgr()->setFrameCount(1);
    // The tree is a member of this fixture; resetProjData() in TearDown runs while it still
    // exists.
    getProjData()->setTree(&ground);
    objects = new CGameObjectManager;
    factory = new CSampleObjectResourceManager;
    collision = new CCollisionObjectResourceManager;
    models = new CModelObjectResourceManager;
    for (CResourceManager* m : std::initializer_list<CResourceManager*>{factory, collision, models, new CCameraManager})
      ASSERT_TRUE(objects->registerResourceManager(m));
    objects->initialiseResourceManagers();
    // Starts after the managers are up, so reports from building them are not counted.
    asserts = std::make_unique<testing_support::AssertCapture>();
    Scene.distanceFade = true;
    SetProjection(1.0f, 1.0e9f, 1.0f, 0.75f);
    live = true;
  }

  void TearDown() override {
    if (live) {
      asserts.reset();
      CWreckMgr::destroyInstance();
      CWreckMgr::resetDefaults();
      // Objects go while the managers, project data and world they may refer to are still in
      // place.
      objects->releaseAllObjects();
      delete objects;
      objects = nullptr;
      CSampleObjectResourceManager::resetConstructors();
      resetMultiplayerInfo();
      resetProjData();
      resetWorldMgr();
      resetModelManager();
      resetModelClassManager();
      ResetSceneState();
    }
    MatCoreTest::TearDown();
  }

  // The messages reported since the fixture started (or since the last clear).
  std::vector<std::string> reports() const {
    std::vector<std::string> out;
    // An assertion without a message is listed by its expression.
    for (const auto& f : asserts->failures()) out.push_back(f.message.empty() ? f.expression : f.message);
    return out;
  }

  template <typename T>
  T* object(std::uint32_t handle) {
    CResource* resource = nullptr;
    if (!objects->acquireResource(handle, &resource) || !resource) return nullptr;
    // The static_cast is unchecked, so the handle must name a game object; the dynamic_cast then
    // gives null for another class.
    return dynamic_cast<T*>(static_cast<CGameObject*>(resource));
  }

  // The position is taken by value, so creation works on a copy. The handle is written only on
  // success, and the object returned still belongs to the manager.
  CPickup* weaponPickup(std::uint32_t type, Vector3 position, std::uint32_t* outHandle = nullptr) {
    Matrix3x3 orientation;
    std::uint32_t handle = 0;
    if (!objects->createObjectOfTypeWithHandle(&handle, CPickup::TYPE_ID, 0, type, &position, &orientation))
      return nullptr;
    if (outHandle) *outHandle = handle;
    return object<CPickup>(handle);
  }

  CWreck* wreck(const char* model, Vector3 position, std::uint32_t flags, std::uint32_t* outHandle = nullptr) {
    std::uint32_t typeId = 0;
    // The model's definition is added only when the lookup fails, so a second wreck of the same
    // model reuses the type id.
    if (!objects->getTypeIdByNameInManager(0x83000000, model, &typeId) &&
        !objects->addDefinitionToManager(0x83000000, model, &typeId))
      return nullptr;
    Matrix3x3 orientation;
    std::uint32_t handle = 0;
    if (!objects->createObjectOfTypeWithHandle(&handle, CWreck::TYPE_ID, 0, typeId, &position, &orientation, flags))
      return nullptr;
    if (outHandle) *outHandle = handle;
    return object<CWreck>(handle);
  }

  // The draws one render of the object sends to the device, seen from `eye` looking along +x.
  std::vector<d3d8::RecordedDraw> drawsOf(CGameObject& o, const Vector3& eye) {
    SetCameraEuler(eye, 0.0f, 0.0f, 0.0f);
    D3DCore.BeginScene(false, false);
    // Cleared after BeginScene so that its own draws are left out, and read after EndScene so that
    // anything it sends is counted.
    device()->clearRecords();
    o.render();
    D3DCore.EndScene(false);
    const auto& draws = device()->draws();
    return std::vector<d3d8::RecordedDraw>(draws.begin(), draws.end());
  }

  // The objects the factory holds.
  std::uint32_t liveObjects() const { return factory->getNumLive(); }

  FlatGround ground;
  CGameObjectManager* objects = nullptr;
  CSampleObjectResourceManager* factory = nullptr;
  CCollisionObjectResourceManager* collision = nullptr;
  CModelObjectResourceManager* models = nullptr;
  std::unique_ptr<testing_support::AssertCapture> asserts;
  bool live = false;
};

}  // namespace pickup_wreck
