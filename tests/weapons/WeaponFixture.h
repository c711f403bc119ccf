#pragma once
// The weapon system on an object manager with the real game-object factory and physics
// objects. Fired elements are made by a recording factory type that keeps the creation
// values it was given and holds a reference on its element while it lives.
#include "GameManagement/GameMemoryManager.h"
#include "GameManagement/GameObjectManager.h"
#include "GameObjects/InertGameObject.h"
#include "GameObjects/PhysicsObjectResourceManager.h"
#include "GameObjects/SampleObjectResourceManager.h"
#include "FEGameLink/FEGameLink.h"
#include "global/ProjectData.h"
#include "platform/crt/Crt.h"
#include "support/AssertCapture.h"
#include "utility/LList.h"
#include "weapons/ElementController.h"
#include "weapons/ElementKinds.h"
#include "weapons/ShotRecord.h"
#include "weapons/Weapon.h"
#include "weapons/WeaponMemory.h"
#include "weapons/WeaponDesc.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <new>
#include <vector>

namespace weapon_test {

// What one fired element was created with, in the order the values came.
struct TCreation {
  std::uint32_t owner;
  WeaponElementDef* element;
  Vector3 launch, direction, angles, offset;
  float launcherSpeed, shotSpeed;
};

class RecordedElement : public CInertGameObject {
 public:
  explicit RecordedElement(std::uint32_t typeId) : CInertGameObject(typeId) {}
  ~RecordedElement() override {
    if (definition) definition->release();
  }
  const char* getTypeName() const override { return "WeaponElement"; }
  bool initialise(std::uint32_t owner, std::va_list* args) override {
    CGameObject::initialise(owner, args);
    TCreation c{};
    c.owner = owner;
    c.element = va_arg(*args, WeaponElementDef*);
    c.launch = *va_arg(*args, Vector3*);
    c.direction = *va_arg(*args, Vector3*);
    c.angles = *va_arg(*args, Vector3*);
    c.offset = *va_arg(*args, Vector3*);
    c.launcherSpeed = *va_arg(*args, float*);
    c.shotSpeed = *va_arg(*args, float*);
    definition = c.element;
    definition->addReference();
    created().push_back(c);
    return true;
  }
  static std::vector<TCreation>& created() {
    static std::vector<TCreation> s;
    return s;
  }
  WeaponElementDef* definition = nullptr;
};

inline CGameObject* constructRecorded(void* block, std::uint32_t typeId) { return new (block) RecordedElement(typeId); }

class WeaponTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!pElementMem) initListElementPool();
    resetProjData();
    resetFELink();
    crt::srand(1);
    RecordedElement::created().clear();
    CSampleObjectResourceManager::resetConstructors();
    ASSERT_TRUE(CSampleObjectResourceManager::setConstructor(WeaponElementDef::WEAPON_ELEMENT_TYPE,
                                                             sizeof(RecordedElement), constructRecorded));
    registerFactoryKinds();
    objects = new CGameObjectManager;
    ASSERT_TRUE(objects->registerResourceManager(new CSampleObjectResourceManager));
    ASSERT_TRUE(objects->registerResourceManager(new CPhysicsObjectResourceManager));
    objects->initialiseResourceManagers();
    // The project data's game logic started the system before there was an object manager.
    stopWeaponSystem();
    ASSERT_TRUE(startWeaponSystem());
  }
  void TearDown() override {
    objects->releaseAllObjects();
    delete objects;
    resetProjData();
    CSampleObjectResourceManager::resetConstructors();
  }

  // Further kinds of the game-object factory, given before it is made (it sizes its pool then).
  virtual void registerFactoryKinds() {}

  // An element as the reader leaves it: set-direction targeting under a linear controller,
  // shot records made and the first magazine loaded.
  template <typename Kind = Element_PROJECTILE>
  static Kind* makeElement(std::int32_t magazines = 3, std::int32_t shotsPerMagazine = 10, std::int32_t perShot = 1) {
    auto* e = new Kind;
    auto* controller = new LinearController;
    controller->targeting = new SetDirectionTargeting;
    controller->initSpeed = 100.0f;
    e->controller = controller;
    e->TotalMagazines = magazines;
    e->spareMagazines = magazines;
    e->ShotsPerMagazine = shotsPerMagazine;
    e->NumberElementsPerShot = perShot;
    if (!e->createShotRecords()) return e;
    e->reload(false);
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
  static std::vector<TCreation>& created() { return RecordedElement::created(); }

  CGameObjectManager* objects = nullptr;
};

}  // namespace weapon_test
