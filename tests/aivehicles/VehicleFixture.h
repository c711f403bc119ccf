#pragma once
// The AI units' level with the weapon system running: units of definitions set up in code,
// weapons built element by element, and fired elements made by the recording kind of the
// weapon tests (so every fireAtObject leaves its creation values behind).
#include "../aiunits/AnimalFixture.h"
#include "../weapons/WeaponFixture.h"
#include "ai/AIWeapon.h"
#include "ai/AnimScriptDef.h"
#include "weapons/ElementController.h"
#include "weapons/ElementKinds.h"
#include "weapons/ElementTargeting.h"
#include "weapons/WeaponElement.h"
#include "utility/FatalStop.h"
#include "ai/WorldMgr.h"

namespace vehicle_fixture {

using weapon_test::RecordedElement;

// A fired element that hits for a set amount and counts the kills it is told of.
class HittingElement : public WeaponElement {
 public:
  explicit HittingElement(std::int32_t damage) { contactDamage = damage; }
  void reportKill(CGameObject*) override { ++kills; }
  int kills = 0;
};

class VehicleWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!pElementMem) initListElementPool();
    resetProjData();
    resetWorldMgr();
    resetFELink();
    crt::srand(1);
    getProjData()->setFrameTime(33);
    // Units hold still until a player machine is built; these worlds have none.
    getProjData()->d_unitsMayMove = 1;
    CBrain::s_giveParts = animal_fixture::giveParts;
    RecordedElement::created().clear();
    CSampleObjectResourceManager::resetConstructors();
    ASSERT_TRUE(CSampleObjectResourceManager::setConstructor(WeaponElementDef::WEAPON_ELEMENT_TYPE,
                                                             sizeof(RecordedElement), weapon_test::constructRecorded));
    objects = new CGameObjectManager;
    ASSERT_TRUE(objects->registerResourceManager(animals = new CAnimalResourceManager));
    ASSERT_TRUE(objects->registerResourceManager(new CHerdResourceManager));
    ASSERT_TRUE(objects->registerResourceManager(new CCollisionObjectResourceManager));
    ASSERT_TRUE(objects->registerResourceManager(new CSampleObjectResourceManager));
    ASSERT_TRUE(objects->registerResourceManager(new CPhysicsObjectResourceManager));
    registerMoreManagers();
    objects->initialiseResourceManagers();
    stopWeaponSystem();
    ASSERT_TRUE(startWeaponSystem());
    getWorldMgr()->d_pAnimalMgr = mgr = new CAnimalMgr;
  }
  void TearDown() override {
    for (CAIWeapon* w : aiWeapons) {
      w->release();
      delete w;
    }
    objects->releaseAllObjects();
    getWorldMgr()->releaseAnimalMgrAndAIMap();
    delete objects;
    objects = nullptr;
    CBrain::s_giveParts = nullptr;
    resetWorldMgr();
    resetProjData();
    resetFELink();
    CSampleObjectResourceManager::resetConstructors();
  }

  // Further managers of a test, registered before the managers are initialised.
  virtual void registerMoreManagers() {}

  TAnimalDefSlot& define(std::uint32_t index, std::uint32_t typeId, std::int32_t controller = MOTION_NONE) {
    return animal_fixture::definePlainUnit(*mgr, index, typeId, controller);
  }

  template <typename T = CAnimal>
  T* make(std::uint32_t defIndex, const Vector3& at = Vector3()) {
    return animal_fixture::makeUnit<T>(*objects, *mgr, defIndex, at, 0);
  }

  // An element with set-direction targeting over a band of ranges, loaded.
  static Element_PROJECTILE* element(float minRange, float maxRange, std::int32_t air = 0, std::int32_t any = 1,
                                     std::int32_t magazines = 3) {
    auto* e = new Element_PROJECTILE;
    auto* controller = new LinearController;
    controller->targeting = new SetDirectionTargeting;
    controller->initSpeed = 100.0f;
    e->controller = controller;
    e->TotalMagazines = magazines;
    e->spareMagazines = magazines;
    e->ShotsPerMagazine = 10;
    if (e->createShotRecords()) e->reload(false);
    e->getTargeting()->setMinRange(minRange);
    e->getTargeting()->setMaxRange(maxRange);
    e->AirTargetsPreferred = air;
    e->AnyTargetsOK = any;
    return e;
  }
  static Weapon* makeWeapon() {
    void* memory = allocateWeapon(sizeof(Weapon));
    return memory ? new (memory) Weapon : nullptr;
  }
  static void destroy(Weapon* weapon) {
    weapon->~Weapon();
    freeWeapon(weapon);
  }
  // An owned AI weapon of fresh elements (released by the fixture).
  CAIWeapon* aiWeapon(std::initializer_list<WeaponElementDef*> elements) {
    Weapon* w = makeWeapon();
    std::int32_t i = 0;
    for (WeaponElementDef* e : elements) w->elements[i++] = e;
    auto* aiw = new CAIWeapon;
    aiw->d_pW = w;
    aiWeapons.push_back(aiw);
    return aiw;
  }
  // The world-state entry of an object at a gap.
  static TSensedObject entryFor(CGameObject* object, std::uint32_t gapSq, const Vector3& direction = Vector3(1, 0, 0)) {
    TSensedObject e;
    e.d_distanceSq = gapSq;
    e.d_gapSq = gapSq;
    e.d_direction = direction;
    e.d_handle = object ? object->getResourceHandle() : 0;
    return e;
  }
  static std::vector<weapon_test::TCreation>& fired() { return RecordedElement::created(); }

  std::vector<CAIWeapon*> aiWeapons;
  testing_support::ScratchDir scratch;
  CGameObjectManager* objects = nullptr;
  CAnimalResourceManager* animals = nullptr;
  CAnimalMgr* mgr = nullptr;
  CAnimMgr animMgr;
};

}  // namespace vehicle_fixture
