// The brain's assembly: the parts of a unit by its type, of a generic static object, and
// the speeds and senses taken from the definition (see Brain.h; the per-kind classes are
// in BrainKinds.cpp).
#include "ai/Brain.h"

#include "GameManagement/GameObjectManager.h"
#include "Fenwold/vadad/AnimalVadad.h"
#include "Fenwold/vadad/VadadBrain.h"
#include "Fenwold/vadad/weapons/VadadWeaponSet.h"
#include "weapons/WeaponDesc.h"
#include "GameObjects/ModelObjectSetUp.h"
#include "ai/AIWeapon.h"
#include "ai/Actuator.h"
#include "ai/Animal.h"
#include "ai/AnimScriptDef.h"
#include "ai/AnimalDefReader.h"
#include "ai/AnimalMgr.h"
#include "ai/BrainKinds.h"
#include "ai/DefaultAI.h"
#include "ai/FlightMotion.h"
#include "ai/Herd.h"
#include "ai/Motion.h"
#include "ai/PathFollower.h"
#include "ai/StaticObjectAI.h"
#include "ai/VisMgr.h"
#include "ai/WorldMgr.h"
#include "ai/WorldState.h"
#include "platform/crt/Crt.h"
#include "utility/Assert.h"
#include "utility/Log.h"
#include "weapons/Weapon.h"
#include "weapons/WeaponLimits.h"

#include <cstdio>
#include <cstdint>

namespace {

bool isPlayerMachine(std::uint32_t t) { return t == ANIMAL_EFVADAD || t == ANIMAL_ISCVADAD; }

// The types drawn by an animation of their definition's group.
bool walksByAnimation(std::uint32_t t) {
  return t == ANIMAL_STEG || t == ANIMAL_BLOKE_ISC || t == ANIMAL_VADAD || t == ANIMAL_RAPTOR ||
         t == ANIMAL_BLOKE_EF || t == ANIMAL_CIVILIAN || t < ANIMAL_LANDVEHICLE_EF || t > ANIMAL_EFVADAD;
}

bool hasGunFromFile(std::uint32_t t) {
  return t == ANIMAL_BLOKE_ISC || t == ANIMAL_BLOKE_EF || t == ANIMAL_LANDVEHICLE_EF || t == ANIMAL_LANDVEHICLE_ISC ||
         t == ANIMAL_AIRVEHICLE_EF || t == ANIMAL_AIRVEHICLE_ISC || t == ANIMAL_DOODLEBUG;
}

// Types whose path follower measures waypoint distances flat.
bool followsFlat(std::uint32_t t) {
  return t == ANIMAL_STEG || t == ANIMAL_BLOKE_ISC || t == ANIMAL_BLOKE_EF || t == ANIMAL_CIVILIAN ||
         t == ANIMAL_LANDVEHICLE_EF || t == ANIMAL_LANDVEHICLE_ISC || t == ANIMAL_CIVILIAN_CAR;
}

TAnimalDefSlot* definitionSlot(std::uint32_t defIndex) {
  CAnimalMgr* mgr = getWorldMgr()->d_pAnimalMgr;
  if (!mgr || defIndex >= CAnimScriptDef::MAX_DEFS) return nullptr;
  return &mgr->d_def.d_animalDef[defIndex];
}

// Vehicles and fliers draw their definition's model themselves: an instance of it, or none
// when the definition names none the level knows (the body then draws nothing).
template <typename Body>
void giveModel(Body* body, const TAnimalDefSlot* slot) {
  if (!body || body->d_pModelInst || !slot || !theObjectManager) return;
  const char* file = slot->aiDef.d_modelFile;
  std::uint32_t typeId = 0;
  if (!file[0] || !theObjectManager->getTypeIdByNameInManager(CAnimalDefReader::MODEL_MANAGER_ID, file, &typeId))
    return;
  std::uint32_t handle = 0;
  if (CModelInst* instance = instantiateModelObject(typeId, &handle)) body->setModelInstance(instance, handle);
}

// Each civilian wears its own colours, one of them full.
void tintCivilian(CAnimInstance* look) {
  const auto r = static_cast<std::uint8_t>(crt::rand() % 255);
  const auto g = static_cast<std::uint8_t>(crt::rand() % 255);
  const auto b = static_cast<std::uint8_t>(crt::rand() % 255);
  const std::int32_t full = crt::rand() % 4;
  look->setMaterialColour(full == 1 ? 255 : r, full == 2 ? 255 : g, full != 1 && full != 2 ? 255 : b, "PERSONMTl");
}

CObjAnimInstance* makeMotion(std::int32_t kind, CAnimInstance* look, CGameObject* body) {
  switch (kind) {
    case MOTION_GROUND_NORMAL: return new CGroundNormalMotion(look);
    case MOTION_FOUR_POINT: return new CFourPointMotion(look);
    case MOTION_UPRIGHT: return new CUprightMotion(look);
    case MOTION_GROUND_VEHICLE:
    case MOTION_HOVER_VEHICLE: {
      CVehicleMotion* vehicle = kind == MOTION_GROUND_VEHICLE ? static_cast<CVehicleMotion*>(new CGroundVehicleMotion)
                                                             : new CHoverVehicleMotion;
      (void)body;
      return vehicle;
    }
    case MOTION_FLIGHT: return new CFlightMotion;
    case MOTION_NONE: return new CNoMotion;
    default: assertFailed("0", __FILE__, __LINE__); return nullptr;
  }
}

}  // namespace

void CBrain::init() {
  if (s_giveParts) {
    s_giveParts(this);
    d_assembled = true;
    return;
  }
  auto* unit = dynamic_cast<CAnimal*>(d_pGameObj);
  if (!unit || !unit->d_pDef) {
    ASSERT_TEXT(unit && unit->d_pDef, "pDef");
    return;
  }
  d_assembled = init(unit->d_controllerIdx, unit->GetType(), unit->d_pDef->index);
}

bool CBrain::init(std::int32_t motionKind, std::uint32_t typeId, std::uint32_t defIndex) {
  ASSERT_TEXT(defIndex < CAnimScriptDef::MAX_DEFS, "defId<CAnimScriptDef::MAX_DEFS");
  TAnimalDefSlot* slot = definitionSlot(defIndex);

  // 1. The animation instance of the walking kinds.
  CAnimInstance* look = nullptr;
  if (walksByAnimation(typeId)) {
    CAnimalMgr* mgr = getWorldMgr()->d_pAnimalMgr;
    CObjAnimGroup* group = mgr && defIndex < CAnimScriptDef::MAX_DEFS ? mgr->getAnimGroupByDef(defIndex) : nullptr;
    // Without its animation group a walking kind is still built and stands where its level
    // places it (its actuator waits for animations that never start): a level whose walkers
    // lack their flip animations stays playable instead of losing them. The level's author
    // is told which definition lacks its group.
    if (!group) {
      char message[128];
      std::snprintf(message, sizeof message, "game object type %i not available, see level script",
                    static_cast<int>(defIndex));
      assertFailedMsg(message, "getProjData().getWorldMgr().getAnimalMgr()->getAnimGroupByDef(objDef)", __FILE__,
                      __LINE__);
    }
    look = group ? group->createInstance() : nullptr;
    if (look) {
      look->getAnimationParam().visible = 1;
      if (typeId == ANIMAL_CIVILIAN) tintCivilian(look);
    }
  }

  // 2. The motion controller.
  d_pMotion = makeMotion(motionKind, look, d_pGameObj);
  ASSERT_TEXT(d_pMotion, "d_pMotion");
  if (!d_pMotion) return false;
  giveModel(dynamic_cast<CVehicleMotion*>(d_pMotion), slot);
  giveModel(dynamic_cast<CFlightMotion*>(d_pMotion), slot);

  // 3. World state, herd and senses.
  if (!makeKindWorldStateAndSenses(this, typeId)) return false;

  // 4-5. The weapon.
  auto* unit = dynamic_cast<CAnimal*>(d_pGameObj);
  ASSERT_TEXT(!unit || unit->getWeaponDesc() == nullptr, "((CAnimal *)d_pGameObj)->getWeaponDesc()==NULL");
  createWeapon(typeId, defIndex);

  // 6. The actuator.
  d_pActuator = makeKindActuator(this, typeId);

  // 7-8. The states on the world state's data.
  d_pStateData = d_pWorldState ? &d_pWorldState->d_stateData : nullptr;
  registerKindStates(this, typeId, defIndex);
  if (followsFlat(typeId))
    if (CPathFollower* f = d_pGameObj->getPathFollower()) f->d_flat = 1;

  // 9-10. Senses parameters and the actuator's weapon.
  applySenseParameters(typeId, defIndex);
  if (auto* actuator = dynamic_cast<CActuator*>(d_pActuator)) {
    CAIWeapon* weapon = unit ? unit->getWeaponDesc() : nullptr;
    actuator->d_pWeapon = weapon;
    if (weapon && weapon->d_pW) {
      for (std::int32_t i = 0; i < MAX_WEAPON_ELEMENTS; ++i) weapon->d_pW->setElementAccuracy(1.0f, i);
      weapon->d_pW->infiniteAmmo = 1;
    }
  }

  // 11. The activation range: the body's draw distance.
  takeActivationRange(0);
  return true;
}

void CBrain::createWeapon(std::uint32_t typeId, std::uint32_t defIndex) {
  auto* unit = dynamic_cast<CAnimal*>(d_pGameObj);
  const TAnimalDefSlot* slot = definitionSlot(defIndex);
  if (unit && isPlayerMachine(typeId)) {
    // The computer-driven player machine fires the gun its gun actuator holds now.
    auto* machineBrain = dynamic_cast<CVadadBrain*>(unit->getBrain());
    ASSERT_TEXT(machineBrain, "Vadad->getBrain()");
    ASSERT_TEXT(machineBrain && machineBrain->d_pWeaponSet, "((CVadadBrain*) Vadad->getBrain())->getGunActuator()");
    Weapon* gun = machineBrain && machineBrain->d_pWeaponSet ? machineBrain->d_pWeaponSet->currentGun() : nullptr;
    if (gun) unit->d_pWeaponDesc = CAIWeapon::wrap(gun);
    return;
  }
  if (!unit || !slot || !hasGunFromFile(typeId)) return;
  const char* file = slot->aiDef.d_weaponDefFile;
  if (!file[0]) return;
  unit->d_pWeaponDesc = CAIWeapon::create(file, 1, unit->getResourceHandle(), 0);
  ASSERT_TEXT(unit->d_pWeaponDesc && unit->d_pWeaponDesc->d_pW, "((CAnimal *)d_pGameObj)->getWeaponDesc()");
}

void CBrain::applySenseParameters(std::uint32_t typeId, std::uint32_t defIndex) {
  auto* senses = dynamic_cast<CDefaultAI*>(d_pSenses);
  auto* unit = dynamic_cast<CAnimal*>(d_pGameObj);
  CAIWeapon* weapon = unit ? unit->getWeaponDesc() : nullptr;
  if (isPlayerMachine(typeId)) {
    if (senses) {
      senses->d_sightRange = 5000;
      senses->d_hearRange = 5000;
      senses->d_communicateDangerDelay = -1;
      senses->d_collSeparationSq = 40000;
      *senses->getMaxSeparationOwnKindSq() = 1000000;
      *senses->getMinSeparationOwnKind() = 500;
      *senses->getMinSeparationOwnKindSq() = 250000;
    }
    if (weapon) weapon->d_fire1Frame = weapon->d_fire2Frame = 0;
    return;
  }
  const TAnimalDefSlot* slot = definitionSlot(defIndex);
  ASSERT_TEXT(slot, "pDef");
  if (!slot) return;
  if (d_pMotion && d_pMotion->d_physical.scale.x != 0.0f) setScale(d_pMotion->d_physical.scale.x);
  const CAnimalDefReader& def = slot->aiDef;
  // The definition reader reports values out of these ranges with their file and key.
  auto whole = [](float f) { return wholeUnits(f, static_cast<std::uint32_t>(INT32_MAX)); };
  auto separation = [](float f) { return wholeUnits(f, MAX_SQUARED_RANGE); };
  if (senses) {
    senses->d_sightRange = whole(def.d_sightRange);
    senses->d_hearRange = whole(def.d_hearRange);
    senses->d_communicateDangerDelay = def.d_communicateDangerDelay;
    senses->d_collSeparationSq = separation(def.d_collSeparation) * separation(def.d_collSeparation);
    *senses->getMaxSeparationOwnKindSq() =
        separation(def.d_maxSeparationOwnKind) * separation(def.d_maxSeparationOwnKind);
    *senses->getMinSeparationOwnKind() = separation(def.d_minSeparationOwnKind);
    *senses->getMinSeparationOwnKindSq() =
        separation(def.d_minSeparationOwnKind) * separation(def.d_minSeparationOwnKind);
    if (d_pMyHerd) {
      d_pMyHerd->d_posTolerance = def.d_herdPosTolerance;
      *senses->getMaxHerdSeparationSq() = separation(def.d_maxHerdSeparation) * separation(def.d_maxHerdSeparation);
    }
  }
  if (weapon) {
    weapon->d_fire1Frame = def.d_fire1OnAnimFrame;
    weapon->d_fire2Frame = def.d_fire2OnAnimFrame;
  }
}

void CBrain::setScale(float scaleFactor) {
  ASSERT_TEXT(scaleFactor > 0.0f, "scaleFactor>0");
  auto* unit = dynamic_cast<CAnimal*>(d_pGameObj);
  ASSERT_TEXT(unit && unit->d_pDef, "pDef");
  auto* actuator = dynamic_cast<CActuator*>(d_pActuator);
  if (!unit || !unit->d_pDef || !actuator) return;
  const CAnimalDefReader& def = unit->d_pDef->aiDef;
  actuator->d_runSpeed = static_cast<float>(def.d_runSpeed) * scaleFactor;
  actuator->d_walkSpeed = static_cast<float>(def.d_walkSpeed) * scaleFactor;
  actuator->d_turnSpeed = scaleFactor * def.d_turnOnSpotSpeed;
}

void CBrain::takeActivationRange(std::uint32_t atLeast) {
  ASSERT_TEXT(d_pGameObj, "d_pGameObj");
  float fade = d_pGameObj->getFadeDistance();
  float draw = d_pGameObj->getDrawDistance();
  // A unit thinks where it can be drawn: the range is the distance the body is drawn at in
  // play, under the level's fog and the game's far clip. Brains are assembled while the level
  // loads, when the device holds the loading screen's view (a far clip of 1000) and no fog:
  // measured from that, every unit's range was 1000 and units in plain view never woke.
  if (CVisMgr* vis = getWorldMgr()->d_pVisMgr) vis->computePlayDistances(fade, draw, &fade, &draw);
  ASSERT_TEXT(draw > 0.0f, "actualDraw>0");
  std::uint32_t range = wholeUnits(draw, MAX_SQUARED_RANGE);
  if (range < atLeast) range = atLeast;
  // A larger range would wrap its square into a small one.
  if (range > MAX_SQUARED_RANGE) range = MAX_SQUARED_RANGE;
  d_activationRangeSq = range * range;
  if (traceEnabled()) {
    const char* name = d_pGameObj->getInstanceName();
    trace("unit %08x %s activation range %u", d_pGameObj->getResourceHandle(), name ? name : "",
          static_cast<unsigned>(range));
  }
}

std::uint32_t CBrain::wholeUnits(float value, std::uint32_t limit) {
  if (!(value > 0.0f)) return 0;  // negative, zero or not a number
  if (!(static_cast<double>(value) < static_cast<double>(limit))) return limit;
  return static_cast<std::uint32_t>(value);
}

void CBrain::initForStaticObject(std::uint32_t range) {
  d_pActuator = nullptr;
  d_pMotion = nullptr;
  d_pMyHerd = nullptr;
  d_pWorldState = new CWorldState;
  d_pSenses = new CStaticObjectAI(this, d_pWorldState);
  if (d_pSenses) d_pSenses->d_sightRange = d_pSenses->d_hearRange = range;
  d_pStateData = d_pWorldState ? &d_pWorldState->d_stateData : nullptr;
  takeActivationRange(range);
}
