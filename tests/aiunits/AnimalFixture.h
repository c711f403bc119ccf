#pragma once
// A level for the AI units: an object manager with the real animal, herd and collision
// managers, a world whose animal manager holds definitions set up in code, and brains that
// receive their parts (a motion controller of the unit's kind, a world state, senses that
// count their hits and an actuator that counts its stops) when the unit's set-up asks for them.
#include "GameManagement/GameObjectManager.h"
#include "GameObjects/CollisionObject.h"
#include "GameObjects/CollisionObjectResourceManager.h"
#include "GameObjects/SampleObjectResourceManager.h"
#include "FEGameLink/FEGameLink.h"
#include "ai/Actuator.h"
#include "ai/Animal.h"
#include "ai/AnimMgr.h"
#include "ai/AnimalMgr.h"
#include "ai/AnimalResourceManager.h"
#include "ai/DefaultAI.h"
#include "ai/FlightMotion.h"
#include "ai/Herd.h"
#include "ai/Motion.h"
#include "ai/WorldState.h"
#include "global/ProjectData.h"
#include "platform/crt/Crt.h"
#include "support/ScratchDir.h"
#include "utility/LList.h"
#include "ai/WorldMgr.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace animal_fixture {

class CountingActuator : public CActuatorBase {
 public:
  using CActuatorBase::CActuatorBase;
  void actuate() override {}
  void stop() override { ++stops; }
  bool isIdle() override { return true; }
  int stops = 0;
};

class CountingSenses : public CDefaultAI {
 public:
  using CDefaultAI::CDefaultAI;
  bool notice(std::uint32_t, std::uint32_t, const Vector3*) override { return true; }
  void onHit(CGameObject* other, std::int32_t, std::int32_t) override {
    ++hits;
    lastHit = other;
  }
  int hits = 0;
  CGameObject* lastHit = nullptr;
};

// What a brain's init hands out in these tests.
inline void giveParts(CBrain* brain) {
  auto* unit = dynamic_cast<CAnimal*>(brain->getOurGameObject());
  const std::int32_t kind = unit ? unit->d_controllerIdx : MOTION_NONE;
  if (!brain->d_pMotion) {
    if (kind == MOTION_GROUND_VEHICLE) brain->d_pMotion = new CGroundVehicleMotion;
    else if (kind == MOTION_HOVER_VEHICLE) brain->d_pMotion = new CHoverVehicleMotion;
    else if (kind == MOTION_FLIGHT) brain->d_pMotion = new CFlightMotion;
    else brain->d_pMotion = new CNoMotion;
  }
  if (!brain->d_pWorldState) brain->d_pWorldState = new CWorldState;
  if (!brain->d_pSenses) brain->d_pSenses = new CountingSenses(brain, brain->d_pWorldState);
  if (!brain->d_pActuator) brain->d_pActuator = new CountingActuator(brain);
}

// A used definition slot of the type with a plain definition: health 100, run speed 40.
inline TAnimalDefSlot& definePlainUnit(CAnimalMgr& mgr, std::uint32_t index, std::uint32_t typeId,
                                       std::int32_t controller) {
  TAnimalDefSlot& slot = mgr.d_def.d_animalDef[index];
  slot.active = 1;
  slot.index = index;
  slot.typeId = typeId;
  slot.controller = controller;
  slot.aiDef.d_health = 100;
  slot.aiDef.d_runSpeed = 40;
  std::snprintf(slot.aiDef.d_modelFile, sizeof slot.aiDef.d_modelFile, "%s", "data\\models\\unit.mdl");
  slot.aiDef.d_pVehiclePhysicsDef = std::make_unique<TVehicleDefinition>();
  slot.aiDef.d_pVehiclePhysicsDef->topspeed = 300.0f;
  slot.aiDef.d_maxVerticalSpeed = 5.0f;
  slot.aiDef.d_maxVerticalAcceleration = 1.0f;
  return slot;
}

// A unit of a definition made as a spawner makes it, set up at once; null when refused.
template <typename T = CAnimal>
T* makeUnit(CGameObjectManager& objects, CAnimalMgr& mgr, std::uint32_t defIndex, const Vector3& at,
            std::uint32_t owner) {
  TAnimalCreationRecord record;
  record.controllerIdx = mgr.d_def.d_animalDef[defIndex].controller;
  record.position = at;
  record.defIndex = defIndex;
  record.ownerHandle = owner;
  static const float angles[3] = {0.0f, 0.0f, 0.0f};
  record.orientation = angles;
  std::uint32_t handle = 0;
  if (!objects.createObjectOfTypeWithHandle(&handle, mgr.d_def.d_animalDef[defIndex].typeId, 0, &record))
    return nullptr;
  CResource* resource = nullptr;
  if (!objects.acquireResource(handle, &resource)) return nullptr;
  auto* unit = dynamic_cast<CAnimal*>(resource);
  if (unit) unit->postLoad();
  return dynamic_cast<T*>(unit);
}

class AnimalWorld : public ::testing::Test {
 protected:
  static constexpr std::uint32_t STEP_MS = 33;

  void SetUp() override {
    if (!pElementMem) initListElementPool();
    resetProjData();
    resetWorldMgr();
    resetFELink();
    crt::srand(1);
    getProjData()->setFrameTime(STEP_MS);
    // Units hold still until a player machine is built; these worlds have none.
    getProjData()->d_unitsMayMove = 1;
    CBrain::s_giveParts = giveParts;
    objects = new CGameObjectManager;
    ASSERT_TRUE(objects->registerResourceManager(animals = new CAnimalResourceManager));
    ASSERT_TRUE(objects->registerResourceManager(new CHerdResourceManager));
    ASSERT_TRUE(objects->registerResourceManager(new CCollisionObjectResourceManager));
    objects->initialiseResourceManagers();
    getWorldMgr()->d_pAnimalMgr = mgr = new CAnimalMgr;
  }
  void TearDown() override {
    objects->releaseAllObjects();
    getWorldMgr()->releaseAnimalMgrAndAIMap();
    delete objects;
    objects = nullptr;
    CBrain::s_giveParts = nullptr;
    resetWorldMgr();
    resetProjData();
    resetFELink();
  }

  // A used definition slot of the type with a plain definition: health 100, run speed 40.
  TAnimalDefSlot& define(std::uint32_t index, std::uint32_t typeId, std::int32_t controller = MOTION_NONE) {
    return definePlainUnit(*mgr, index, typeId, controller);
  }

  // A unit made as a spawner makes it, set up at once.
  template <typename T = CAnimal>
  T* make(std::uint32_t defIndex, const Vector3& at = Vector3(), std::uint32_t owner = 0) {
    return makeUnit<T>(*objects, *mgr, defIndex, at, owner);
  }

  // Deletes a unit as the object manager's update does.
  void remove(CGameObject* unit) {
    objects->queueDelete(unit);
    objects->update();
  }

  testing_support::ScratchDir scratch;
  CGameObjectManager* objects = nullptr;
  CAnimalResourceManager* animals = nullptr;
  CAnimalMgr* mgr = nullptr;
  CAnimMgr animMgr;  // the groups of the animation scripts the definitions name
};

}  // namespace animal_fixture
