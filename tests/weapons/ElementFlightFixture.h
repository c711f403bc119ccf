#pragma once
// Fired weapon elements on a headless world: the real object manager with the game-object
// factory (WeaponElement registered), physics and collision objects, effect objects that
// record where they start (blank objects of a plain manager), model instances without a model,
// and, where a test gives one, an AI height map of a plane z = a + b x + c y.
#include "GameManagement/GameMemoryManager.h"
#include "GameManagement/GameObjectManager.h"
#include "GameObjects/CollisionObjectResourceManager.h"
#include "GameObjects/CollisionRay.h"
#include "GameObjects/CollisionSphere.h"
#include "GameObjects/GameEffect.h"
#include "support/TestResourceManager.h"
#include "GameObjects/InertGameObject.h"
#include "support/PlainComponent.h"
#include "GameObjects/PhysicsObject.h"
#include "GameObjects/PhysicsObjectResourceManager.h"
#include "GameObjects/SampleObjectResourceManager.h"
#include "FEGameLink/FEGameLink.h"
#include "Fenwold/lights/LightEffects.h"
#include "R3Adudez/ModelInst.h"
#include "ai/AIMap.h"
#include "ai/WorldMgr.h"
#include "Fenwold/vadad/AnimalVadad.h"
#include "utility/vectormath.h"
#include "global/ProjectData.h"
#include "platform/crt/Crt.h"
#include "support/AssertCapture.h"
#include "support/ScratchDir.h"
#include "utility/LList.h"
#include "weapons/ElementController.h"
#include "weapons/ElementDrawData.h"
#include "weapons/ElementKinds.h"
#include "weapons/ExpireEffect.h"
#include "weapons/Weapon.h"
#include "weapons/WeaponElement.h"
#include "weapons/WeaponMemory.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace element_test {

// An effect object with no definition (starting it shows nothing) that remembers its starts.
class StartedEffect : public CParticleSystemEffect {
 public:
  bool start(const Vector3& position, const Matrix3x3& orientation, void* extra) override {
    starts.push_back({getResourceHandle(), position, orientation, extra != nullptr});
    return CParticleSystemEffect::start(position, orientation, extra);
  }
  struct TStart {
    std::uint32_t handle;
    Vector3 position;
    Matrix3x3 orientation;
    bool withExtra;
  };
  static std::vector<TStart> starts;
  static CResource* factory(std::uint32_t) { return new StartedEffect; }
};
inline std::vector<StartedEffect::TStart> StartedEffect::starts;

inline CResource* makeModelInstance(std::uint32_t) { return new CModelInst; }

// Something an element can hit: a sphere of a given type and team.
// A sphere of a team where the test puts it; it records who called back into it. Made on a
// plain object or, for the kinds that hang in trees, on a component.
template <class Base>
class TargetOn : public Base {
 public:
  TargetOn(std::uint32_t typeId, const Vector3& at, float radius, std::int32_t team)
      : Base(typeId), position(at), sphere(&position, radius) {
    this->d_team = team;
    this->d_enabled = true;
    sphere.orientation = &orientation;
    this->d_pCollisionObject = &sphere;
  }
  ~TargetOn() override { this->d_pCollisionObject = nullptr; }
  const char* getTypeName() const override { return "Target"; }
  bool GetCurrentPosition(Vector3& out) override {
    out = position;
    return true;
  }
  void onCollision(CGameObject* other, const Vector3&, const Vector3&, LList*) override { calledBackBy.push_back(other); }
  Vector3 position;
  Matrix3x3 orientation;
  CCollisionSphere sphere;
  std::vector<CGameObject*> calledBackBy;
};
using Target = TargetOn<CInertGameObject>;

// An animal or component with a handle: its parent link, vehicle, shield meter and move mode
// are what tests set.
class Body : public TargetOn<PlainComponent>, public CShieldedBody {
 public:
  explicit Body(std::uint32_t typeId) : TargetOn<PlainComponent>(typeId, Vector3(), 5.0f, 2) {}
  float getEnergyShieldMeter() override { return shield; }
  bool isTrackable() override { return trackable; }
  bool hasOwner() override { return ownedBody; }
  bool canBeTargeted() override { return aimable; }
  std::int32_t getMoveMode() override { return moveMode; }
  float shield = 0.0f;
  std::int32_t moveMode = 0;
  bool trackable = true;  // a player machine answers false while it manoeuvres
  bool ownedBody = false;  // a vehicle body of another object
  bool aimable = true;     // what the player machine's auto-aim asks
  static CResource* factory(std::uint32_t typeId) { return new Body(typeId); }
};

class ElementFlightTest : public ::testing::Test {
 protected:
  static constexpr std::uint32_t STEP_MS = 20;

  void SetUp() override {
    if (!pElementMem) initListElementPool();
    resetProjData();
    resetWorldMgr();
    resetFELink();
    crt::srand(1);
    StartedEffect::starts.clear();
    getProjData()->setCurrentLevelPath((dir.path() + "/").c_str());
    getProjData()->setCurrentMission("shots");
    getProjData()->setFrameTime(STEP_MS);
    getWorldMgr()->setFrameCount(1);
    CSampleObjectResourceManager::resetConstructors();
    ASSERT_TRUE(WeaponElement::registerWithFactory());
    objects = new CGameObjectManager;
    ASSERT_TRUE(objects->registerResourceManager(sample = new CSampleObjectResourceManager));
    ASSERT_TRUE(objects->registerResourceManager(physics = new CPhysicsObjectResourceManager));
    ASSERT_TRUE(objects->registerResourceManager(collision = new CCollisionObjectResourceManager));
    effects = new CTestResourceManager(0x05000000, 512, true);
    effects->addKind("flash", 1, StartedEffect::factory);
    effects->setRuntimeFactory(StartedEffect::factory);
    ASSERT_TRUE(objects->registerResourceManager(effects));
    models = new CTestResourceManager(0x83000000, 512, true);
    models->addKind("shell", 1, makeModelInstance);
    ASSERT_TRUE(objects->registerResourceManager(models));
    auto* animals = new CTestResourceManager(0x02000000, 64, false);
    for (std::uint32_t k = 0; k <= 13; ++k) animals->addKind(("animal" + std::to_string(k)).c_str(), k, Body::factory);
    ASSERT_TRUE(objects->registerResourceManager(animals));
    auto* components = new CTestResourceManager(0x04000000, 64, false);
    components->addKind("generic", 0, Body::factory);
    components->addKind("component", 1, Body::factory);
    ASSERT_TRUE(objects->registerResourceManager(components));
    objects->initialiseResourceManagers();
    stopWeaponSystem();
    ASSERT_TRUE(startWeaponSystem());
    mediumFree = WeaponSystemMemoryManager::MediumManagedMemory->getNumFree();
    elementFree = WeaponSystemMemoryManager::ElementManagedMemory->getNumFree();
  }

  void TearDown() override {
    targets.clear();
    objects->releaseAllObjects();
    delete objects;
    objects = nullptr;
    stopWeaponSystem();
    if (definition) definition = nullptr;
    resetWorldMgr();
    resetProjData();
    CSampleObjectResourceManager::resetConstructors();
  }

  // A plane of ground over a 64 x 64 map of 100-unit cells: z = a + b x + c y at the corners.
  void setGround(float a, float b, float c) {
    auto map = std::make_unique<CAIMap>(64);
    for (std::uint32_t y = 0; y < 64; ++y)
      for (std::uint32_t x = 0; x < 64; ++x)
        map->setCell(x, y, static_cast<std::uint16_t>(a + b * 100.0f * x + c * 100.0f * y));
    getWorldMgr()->setAIMap(std::move(map));
  }

  // A definition with the shell model and a controller of the given kind over set-direction
  // targeting; the caller keeps one reference until it calls release.
  template <typename Kind, typename Controller>
  Kind* makeDefinition() {
    auto* e = new Kind;
    auto* c = new Controller;
    c->targeting = new SetDirectionTargeting;
    e->controller = c;
    e->modelTypeId = 0x83000001;
    return e;
  }
  Element_PROJECTILE* makeProjectile(float speed) {
    auto* e = makeDefinition<Element_PROJECTILE, LinearController>();
    auto* c = static_cast<LinearController*>(e->controller);
    c->initSpeed = speed;
    c->maxSpeed = 1.0e6f;
    e->expireEffect = new ExpireEffect;
    e->expireEffect->expireOnGroundContact = false;
    e->ExpireOnDistanceMin = e->ExpireOnDistanceMax = 1.0e6f;
    e->ExpireOnTimeMin = e->ExpireOnTimeMax = 100000;
    e->collisionPrimitive = WeaponElementDef::PRIMITIVE_SPHERE;
    e->CollisionRadius = 1.0f;
    return e;
  }

  // Fires one element of the definition from a point along a direction; null when refused.
  WeaponElement* fire(WeaponElementDef* e, const Vector3& from, const Vector3& direction, std::uint32_t owner = 0,
                      float shotSpeed = 0.0f, float launcherSpeed = 0.0f) {
    Vector3 launch = from, dir = direction, offset;
    float pitch = 0.0f, yaw = 0.0f;
    computeYawPitchBetweenPoints(from, from + direction * 100.0f, &pitch, &yaw);
    Vector3 angles(0.0f, pitch, yaw);
    std::uint32_t handle = 0;
    if (!objects->createObjectOfTypeWithHandle(&handle, WeaponElement::TYPE_ID, owner, e, &launch, &dir, &angles,
                                               &offset, &launcherSpeed, &shotSpeed))
      return nullptr;
    CResource* r = nullptr;
    if (!objects->acquireResource(handle, &r)) return nullptr;
    return dynamic_cast<WeaponElement*>(r);
  }

  // One logic step of one element as the object manager runs it.
  static void step(WeaponElement* w) {
    w->update(STEP_MS);
    w->animate(STEP_MS);
  }

  Target* addTarget(std::uint32_t typeId, const Vector3& at, float radius, std::int32_t team) {
    targets.push_back(std::make_unique<Target>(typeId, at, radius, team));
    return targets.back().get();
  }

  // A body of an animal or component type with a handle, at a place and of a team.
  Body* spawn(std::uint32_t typeId, const Vector3& at, std::int32_t team = 2) {
    std::uint32_t handle = 0;
    CResource* r = nullptr;
    if (!objects->instantiateByTypeId(typeId & 0xFF000000u, typeId, &handle) || !objects->acquireResource(handle, &r))
      return nullptr;
    auto* body = static_cast<Body*>(r);
    body->position = at;
    body->d_team = team;
    return body;
  }

  bool live(std::uint32_t handle) {
    CResource* r = nullptr;
    return objects->acquireResource(handle, &r);
  }

  testing_support::ScratchDir dir;
  CGameObjectManager* objects = nullptr;
  CSampleObjectResourceManager* sample = nullptr;
  CPhysicsObjectResourceManager* physics = nullptr;
  CCollisionObjectResourceManager* collision = nullptr;
  CTestResourceManager* effects = nullptr;
  CTestResourceManager* models = nullptr;
  WeaponElementDef* definition = nullptr;
  std::vector<std::unique_ptr<Target>> targets;
  std::uint32_t mediumFree = 0, elementFree = 0;
};

}  // namespace element_test
