// The generic static object's keys, its set-up once the level exists, its saved state and
// its destruction (see GenericStaticObject.h; what it does each update is in
// GenericStaticObject.cpp).
#include "ai/GenericStaticObject.h"

#include "Audio/AudioManager.h"
#include "GameManagement/GameObjectManager.h"
#include "GameObjects/CollisionObject.h"
#include "GameObjects/ModelObjectSetUp.h"
#include "MatCore8/MatCore.h"
#include "R3Adudez/Model.h"
#include "R3Adudez/ModelClass.h"
#include "R3Adudez/ModelInst.h"
#include "R3Adudez/ModelManager.h"
#include "ai/Animal.h"
#include "ai/AnimalMgr.h"
#include "ai/Brain.h"
#include "ai/DefaultAI.h"
#include "ai/PathFollower.h"
#include "ai/PathMgr.h"
#include "ai/ScriptPlace.h"
#include "ai/TurretController.h"
#include "ai/WorldMgr.h"
#include "ai/WreckMgr.h"
#include "animation/ModelAnim.h"
#include "global/ProjectData.h"
#include "platform/crt/Crt.h"
#include "utility/Assert.h"
#include "utility/Strings.h"
#include "utility/blockFile.h"
#include "weapons/Weapon.h"
#include "weapons/WeaponsCreator.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

namespace {

constexpr std::uint32_t MODEL_MANAGER_ID = 0x83000000;
// Exactly one of these three shares goes into the animal manager's load count for an object. The
// choice is made in readParameters, before a driven unit exists, so a moving object with a turret
// counts 100, not 150, and a turret without a brain counts 50.
constexpr std::int32_t AI_LOAD_BRAIN_AND_TURRET = 150;
constexpr std::int32_t AI_LOAD_BRAIN = 100;
constexpr std::int32_t AI_LOAD_PLAIN = 50;
// Stands in when the Destruction block is absent, or when its Effect_RSM is empty or "SYS_NONE".
constexpr const char* DEFAULT_DEATH_EFFECT = "data\\particles\\pyro\\defaultsphere.rsm";

// A text names something unless it is empty or "SYS_NONE".
bool given(const char* text) { return text[0] != '\0' && crt::strnicmp(text, "SYS_NONE", 32) != 0; }

// The world manager must already exist, as it is used here without a test. The animal manager may
// be null, and callers check for that.
CAnimalMgr* animalMgr() { return getWorldMgr()->d_pAnimalMgr; }

// Null covers several cases: a zero handle, no object manager, a handle that no longer leads to a
// resource, and a resource that is not a game object. vehicleDestroyed relies on this to notice a
// unit that has gone.
CGameObject* acquireGameObject(std::uint32_t handle) {
  CResource* resource = nullptr;
  if (!handle || !theObjectManager || !theObjectManager->acquireResource(handle, &resource) || !resource) return nullptr;
  return resource->getResourceType() == CResource::RESOURCETYPE_GAMEOBJECT ? static_cast<CGameObject*>(resource)
                                                                         : nullptr;
}

// Optional keys keep their default when absent.
template <typename T>
T optionalInt(CBlock* block, const char* key, T fallback) {
  std::int32_t v = 0;
  // A key that is present with the value 0 gives 0, not the fallback, so callers can tell
  // "switched off" from "not mentioned".
  return block->parseInt(key, &v) ? static_cast<T>(v) : fallback;
}
float optionalFloat(CBlock* block, const char* key, float fallback) {
  float v = 0.0f;
  return block->parseFloat(key, &v) ? v : fallback;
}

// Weapons are not released with delete: the destructor is run by hand and the memory then goes
// back through freeWeapon, in that order. The pointer is taken by reference and cleared, so a
// second call does nothing.
void destroyWeapon(Weapon*& weapon) {
  if (!weapon) return;
  weapon->~Weapon();
  freeWeapon(weapon);
  weapon = nullptr;
}

}  // namespace

CGenericStaticObject::CGenericStaticObject() : CComponent(COMPONENT_GENERIC_STATIC_OBJECT) {
  // The object's own record becomes its real node, so whatever reads the node sees the values
  // readParameters writes into d_transform.
  d_pRealNode = &d_transform;
  // The weapon clock starts at the present game time, or at 0 when there is no project data yet.
  d_lastWeaponUpdate = getProjData() ? getProjData()->getGameTime() : 0;
}

// The type id is compared first, so the dynamic cast is tried just for objects that claim this
// type. A null object gives null.
CGenericStaticObject* CGenericStaticObject::from(CGameObject* object) {
  return object && object->d_typeId == TYPE_ID ? dynamic_cast<CGenericStaticObject*>(object) : nullptr;
}

// --- keys ----------------------------------------------------------------------------------

bool CGenericStaticObject::readModelAndCollision(CBlock* block) {
  // A missing Mesh key fails the whole object. A name that yields no model merely asserts: the
  // object goes on with neither model instance nor collision shape, which is why later steps test
  // d_pModelInst.
  char mesh[MAX_PARAMETER_VALUE_LENGTH + 1] = {};
  if (!block->parseString("Mesh", mesh, sizeof mesh)) return false;
  ASSERT_TEXT(mesh[0] != 0, "spawnTextBuff[0]!=0");
  // The model is loaded for the level the first time an object names it.
  std::uint32_t handle = 0;
  if (theObjectManager && mesh[0] && theObjectManager->instantiateByName(MODEL_MANAGER_ID, mesh, &handle)) {
    CResource* resource = nullptr;
    if (theObjectManager->acquireResource(handle, &resource) && resource &&
        resource->getResourceType() == CResource::RESOURCETYPE_MODEL) {
      d_pModelInst = static_cast<CModelInst*>(resource);
      // Kept because the destructor gives the model back by handle, not by pointer.
      d_modelHandle = handle;
    } else {
      ASSERTMSG(0, "Failed to acquire model");
      // The handle has not been stored in d_modelHandle, so the destructor would not release it;
      // it has to be given back here.
      theObjectManager->releaseResource(handle);
    }
  }
  ASSERT_TEXT(d_pModelInst, "d_pModelInst");

  d_fadeDistance = optionalFloat(block, "Fade_distance", -1.0f);
  d_drawDistance = optionalFloat(block, "Draw_distance", -1.0f);
  // Zero, negative and tiny distances all become -1, the same value an absent key gives. For
  // example, Fade_distance 0 is held as -1, while 250 stays 250.
  if (d_fadeDistance < 1e-8f) d_fadeDistance = -1.0f;
  if (d_drawDistance < 1e-8f) d_drawDistance = -1.0f;
  if (d_pModelInst && d_pModelInst->GetModel()) d_pModelInst->GetModel()->visibilityType = CModel::VISIBLE_CUSTOM;

  // A model without a hierarchy of its own gets a sphere of its bounding radius.
  if (d_pModelInst) {
    d_pCollisionObject = makeModelCollision(d_pModelInst);
    if (!d_pCollisionObject) return false;
    // This handle marks the collision object as owned here. A driven unit later borrows the same
    // object, but it is released once, through this handle.
    d_collisionHandle = d_pCollisionObject->getResourceHandle();
  }
  return true;
}

// Weapon_file and Can_persist must be present; the other keys are optional. "SYS_NONE" as the
// weapon file means unarmed on purpose, while a file from which no weapon can be made is reported
// and also leaves the object unarmed.
bool CGenericStaticObject::readWeapons(CBlock* block) {
  char file[MAX_PARAMETER_VALUE_LENGTH + 1] = {};
  if (!block->parseString("Weapon_file", file, sizeof file)) return false;
  if (given(file)) {
    d_pWeapons = createAIWeapon(file, 1, getResourceHandle());
    if (!d_pWeapons) reportScriptObject(this, std::string("Weapon_file ") + file + ": no weapon is made from it; the object is unarmed");
    if (d_pWeapons) d_pWeapons->infiniteAmmo = 1;
  }

  std::int32_t canPersist = 0;
  if (!block->parseInt("Can_persist", &canPersist)) return false;
  d_canPersist = canPersist != 0;
  const bool persistentWrecks = optionalInt(block, "Persistent_wrecks", 0) != 0;
  const bool smokingWrecks = optionalInt(block, "Smoking_wrecks", 0) != 0;
  // The flags are built up before the death weapon is made, because they are handed to it. With
  // Can_persist 0, Persistent_wrecks 1, Smoking_wrecks 1 and d_alwaysWreck false, the result is
  // WRECK_WITH_EFFECT alone: a wreck is marked as saved just when the object itself can persist.
  d_wreckFlags = 0;
  if (d_canPersist && persistentWrecks) d_wreckFlags = WRECK_SAVED;
  if (smokingWrecks) d_wreckFlags |= WRECK_WITH_EFFECT;
  if (d_alwaysWreck) d_wreckFlags |= WRECK_FORCED | WRECK_SAVE_UNFORCED;

  char deathWeapon[MAX_PARAMETER_VALUE_LENGTH + 1] = {};
  if (block->parseString("Death_weapon", deathWeapon, sizeof deathWeapon) && given(deathWeapon)) {
    char effect[MAX_PARAMETER_VALUE_LENGTH + 1] = {};
    // The box of 100 on each axis, centred on zero, is what the death weapon gets when the block
    // has no Destruction part.
    DynamicParticleData record;
    record.boxSize = Vector3(100.0f, 100.0f, 100.0f);
    record.boxCentre = Vector3(0.0f, 0.0f, 0.0f);
    CBlock* destruction = nullptr;
    if (block->findSubBlock("Destruction", &destruction)) {
      destruction->parseString("Effect_RSM", effect, sizeof effect);
      destruction->parseVector("Box_size", &record.boxSize);
      destruction->parseVector("Box_offset", &record.boxCentre);
    }
    record.modelName = given(effect) ? effect : DEFAULT_DEATH_EFFECT;
    // The wreck looks like the object's own Mesh unless Leaves_wreck is set and Death_model names
    // another model. Without Leaves_wreck the name is still passed on, but there is no wreck
    // callback and WRECK_SETTLE is not added.
    char wreckModel[MAX_PARAMETER_VALUE_LENGTH + 1] = {};
    block->parseString("Mesh", wreckModel, sizeof wreckModel);
    ExpiryCallback callback = nullptr;
    if (optionalInt(block, "Leaves_wreck", 0) != 0) {
      char deathModel[MAX_PARAMETER_VALUE_LENGTH + 1] = {};
      if (block->parseString("Death_model", deathModel, sizeof deathModel) && given(deathModel))
        boundedCopy(wreckModel, sizeof wreckModel, deathModel);
      std::uint32_t wreckType = 0;
      // Precaching happens at load, so the model is asked for before the object can die.
      CWreckMgr::Instance()->precacheWreck(wreckModel, &wreckType);
      d_wreckFlags |= WRECK_SETTLE;
      callback = CWreckMgr::onDeathWreck;
    }
    record.gunModelName = wreckModel;
    d_pDeathWeapon = createAIWeapon(deathWeapon, 1, getResourceHandle(), callback, d_wreckFlags, &record);
    ASSERT_TEXT(d_pDeathWeapon, "d_pDeathWeapon");
    if (d_pDeathWeapon) d_pDeathWeapon->infiniteAmmo = 1;
  }

  // The static wreck does not depend on the death weapon: an object may have either, both or
  // neither.
  char staticWreck[MAX_PARAMETER_VALUE_LENGTH + 1] = {};
  if (block->parseString("Static_wreck_model", staticWreck, sizeof staticWreck) && given(staticWreck))
    d_hasStaticWreck = CWreckMgr::Instance()->precacheWreck(staticWreck, &d_staticWreckModel);
  return true;
}

// The model decides which keys are read. A turret model returns before Anim_name is looked at, so
// an object never ends up with both a turret controller and an animation. Failures here are
// reported or asserted, but they do not fail the object; it goes on without the part.
void CGenericStaticObject::readTurretOrAnimation(CBlock* block) {
  if (d_pModelInst && CTurretController::isTurretModel(d_pModelInst)) {
    d_pTurretController = new CTurretController;
    const char* failedKey = nullptr;
    if (!d_pTurretController->initFromParameters(block, &failedKey)) {
      std::string what = "turret keys";
      if (failedKey) {
        char value[MAX_PARAMETER_VALUE_LENGTH + 1] = {};
        // If the failed key can be read as text, it was there but did not parse as a number; if
        // not, it is missing. The report quotes the value in the first case.
        what = block->parseString(failedKey, value, sizeof value)
                   ? std::string(failedKey) + " " + value + ": not a number"
                   : std::string(failedKey) + ": missing";
      }
      reportScriptObject(this, what + "; the object has no turret");
      delete d_pTurretController;
      d_pTurretController = nullptr;
    } else if (!d_pTurretController->setGunModel(d_pModelInst)) {
      reportScriptObject(this, "Mesh: the turret does not attach to the model (probably its class definition); "
                               "the object has no turret");
      delete d_pTurretController;
      d_pTurretController = nullptr;
    }
    return;
  }
  char animName[MAX_PARAMETER_VALUE_LENGTH + 1] = {};
  if (!block->parseString("Anim_name", animName, sizeof animName) || !given(animName) || !d_pModelInst) return;
  d_pAnimation = new CModelAnim(animName);
  CModel* model = d_pModelInst->GetModel();
  // Without a model the id becomes the largest 32-bit value, which fails the range test below, so
  // the class table is not indexed and the animation is dropped.
  const std::uint32_t id = model ? model->classId : 0xFFFFFFFF;
  ASSERT_TEXT(id < ModelClassManager::GetNumClasses(), "id < numClasses");
  CModelClass* pClass = id < ModelClassManager::GetNumClasses() ? ModelClassManager::GetClass(id) : nullptr;
  ASSERTMSG(pClass, "Couldn't find class for animated GSO");
  if (!pClass || !d_pAnimation->Attach(pClass, d_pModelInst)) {
    if (pClass) ASSERTMSG(0, "Failed to attach anim to GSO, check classdefs match");
    delete d_pAnimation;
    d_pAnimation = nullptr;
    return;
  }
  const float duration = optionalFloat(block, "Anim_duration", 0.0f);
  d_pAnimation->loopMode = optionalInt(block, "Looped_anim", 1u);
  d_alwaysAnimate = optionalInt(block, "Always_animate", 0) != 0;
  // The speed is set so that the whole length plays in the given duration: length 60 with
  // Anim_duration 2 gives speed 30. An absent or zero duration skips the division and keeps the
  // animation's own speed.
  if (duration > 1e-6f) d_pAnimation->speed = d_pAnimation->length / duration;
}

// The Motion block and its Is_moving key are required even for scenery that stands still. Any
// Is_moving value other than 1 means standing still, and the vehicle keys are then not read.
bool CGenericStaticObject::readMotion(CBlock* block) {
  CBlock* motion = nullptr;
  if (!block->findSubBlock("Motion", &motion)) {
    reportScriptObject(this, "Motion: no such block; the object is left out");
    return false;
  }
  std::int32_t isMoving = 0;
  if (!motion->parseInt("Is_moving", &isMoving)) return false;
  if (isMoving != 1) return true;
  d_isMoving = true;
  if (!motion->parseInt("Vehicle_type", &d_vehicleType)) return false;
  // The type indexes the 51 unit definitions: anything else could name no unit.
  if (d_vehicleType < 0 || d_vehicleType > MAX_VEHICLE_TYPE) {
    reportScriptObject(this, "Motion Vehicle_type " + std::to_string(d_vehicleType) +
                                 ": bad vehicle type, no unit definition has it; the object is left out");
    return false;
  }
  // A name of 31 characters fits with its end mark; 32 or more is refused here rather than cut
  // short, since a shortened name would not match its path.
  if (motion->parseStringGetSize("Vehicle_route") >= NAME_SIZE) {
    reportScriptObject(this, "Motion Vehicle_route: longer than the " + std::to_string(NAME_SIZE - 1) +
                                 " characters a path name holds; the object is left out");
    return false;
  }
  if (!motion->parseString("Vehicle_route", d_routeName, sizeof d_routeName)) return false;
  d_static = false;
  return true;
}

// Moving objects are skipped because their brain comes from the driven unit in spawnDrivenUnit. An
// Activation_Range of 0 means no brain at all. The ranges, the motion and the shoot flags must
// have been read before this runs.
void CGenericStaticObject::createBrain() {
  if (d_activationRange == 0 || d_isMoving) return;
  d_pBrain = new CBrain(this);
  // The senses must reach as far as the larger range: activation 500 with shutdown 800 gives 800.
  const std::int32_t range = d_activationRange > d_shutdownRange ? d_activationRange : d_shutdownRange;
  d_pBrain->initForStaticObject(static_cast<std::uint32_t>(range));
  ASSERT_TEXT(d_pBrain->getSenses(), "d_pSenses");
  if (CSenses* senses = d_pBrain->getSenses()) {
    senses->d_senseStatic = d_shootStatic;
    senses->d_senseUnits = d_shootUnits;
  }
  // An object that is control linked is not woken here and does not get its self-update flag set
  // here.
  if (!d_isControlLinked) {
    selfUpdateFlag(*this) = true;
    wakeUp(true);
  }
}

// Can_Regen_0 to Can_Regen_2 must all be present, and each value adds to the flags. Values 0, 1
// and 4 switch on regenTeam0, regenTeam1 and regenPlayers; a value of 2 switches on nothing.
bool CGenericStaticObject::readRegeneration(CBlock* block) {
  char key[MAX_PARAMETER_NAME_LENGTH + 1];
  for (int i = 0; i < 3; ++i) {
    std::snprintf(key, sizeof key, "Can_Regen_%i", i);
    std::int32_t team = 0;
    if (!block->parseInt(key, &team)) return false;
    if (team == 0) regenTeam0 = true;
    else if (team == 1) regenTeam1 = true;
    else if (team >= 3 && team <= 6) regenPlayers = true;
    std::int32_t ignored = 0;
    if (!block->parseInt("Regenerate", &ignored)) return false;
  }
  // Every re-energiser holds the full charge whatever its block says.
  d_regenerate = FULL_REGENERATION_MS;
  regenerationLeft = FULL_REGENERATION_MS;
  return true;
}

// The presence of Is_reenergiser decides, not its value, so a value of 0 also makes a
// re-energiser. From there on all six material id keys are required.
bool CGenericStaticObject::readEnergyMaterials(CBlock* block) {
  CParameter* present = nullptr;
  if (!block->findParameter("Is_reenergiser", &present)) return true;
  d_kind = KIND_REENERGISER;
  // If a key below fails, the array stays with the object and the destructor frees it.
  d_pEnergyMats = new TEnergyMats[NUM_ENERGY_MATS];
  char key[MAX_PARAMETER_NAME_LENGTH + 1];
  for (std::uint32_t i = 0; i < NUM_ENERGY_MATS; ++i) {
    TEnergyMats& entry = d_pEnergyMats[i];
    const struct {
      const char* format;
      char* to;
    } ids[] = {{"OnOff_matID_%i", entry.onOffId}, {"Variable_matID_%i", entry.variableId}};
    for (const auto& id : ids) {
      // The script counts from 1 and the array from 0: entry 0 is filled from OnOff_matID_1 and
      // Variable_matID_1.
      std::snprintf(key, sizeof key, id.format, static_cast<int>(i + 1));
      // An id fills at most 15 characters and its end: a longer one is refused.
      if (block->parseStringGetSize(key) >= MAT_ID_SIZE) {
        reportScriptObject(this, std::string(key) + ": material id longer than " + std::to_string(MAT_ID_SIZE - 1) +
                                     " characters; the object is left out");
        return false;
      }
      if (!block->parseString(key, id.to, MAT_ID_SIZE)) return false;
    }
  }
  return true;
}

bool CGenericStaticObject::readPhysics(CBlock* block) {
  std::int32_t canCollide = 0;
  if (!block->parseInt("Can_collide", &canCollide)) return false;
  d_collisionFlags.d_collidable = canCollide != 0;
  mass = optionalFloat(block, "mass", 100000.0f);
  energyToDamage = optionalFloat(block, "energytodamage", 0.0f);
  energyToDamageStationary = optionalFloat(block, "energytodamagestationary", 0.0f);
  damageThreshold = optionalFloat(block, "damagethreshold", 1.0f);
  maxVelocity = optionalFloat(block, "maxvelocity", 0.0f);
  passThru = optionalInt(block, "passthru", PENETRABLE_NO);
  // Without a movable key the object is movable exactly when it can collide.
  movable = optionalInt(block, "movable", canCollide) != 0;
  // The knockback limit follows from maxVelocity, so it must come after that is read: 10 gives 20,
  // and an absent key leaves both at 0.
  maxKnockbackVelocity = 2.0f * maxVelocity;
  return true;
}

void CGenericStaticObject::readOptionalFlags(CBlock* block) {
  char sample[MAX_PARAMETER_VALUE_LENGTH + 1] = {};
  if (block->parseString("Engine_sound", sample, sizeof sample) && given(sample))
    if (CAudioManager* audio = getProjData()->getAudioManager()) d_engineSample = audio->loadSample3D(sample, 0);
  d_engineVolume = optionalFloat(block, "Engine_volume", 1.0f);
  // The default of 0 falls under the test on the next line, so a missing key, zero and negative
  // values all end up as 1000.
  d_engineMinDistance = optionalFloat(block, "Engine_mindistance", 0.0f);
  if (d_engineMinDistance < 1e-6f) d_engineMinDistance = 1000.0f;

  d_ammoOnDeath = optionalInt(block, "Ammo_on_death", 0) != 0;
  d_mechCollideOnly = optionalInt(block, "Mech_collide_only", 0) != 0;
  d_weaponCollideOnly = optionalInt(block, "Weapon_collide_only", 0) != 0;
  d_hurtMechOnCollide = optionalInt(block, "Hurt_mech_on_collide", 0) != 0;
  d_damagePerFrame = optionalInt(block, "Damage_per_frame", 0);
  // Radar_visible and Health_bar can switch their flags off but never on: an absent or non-zero
  // key leaves the flag as it was.
  if (optionalInt(block, "Radar_visible", 1) == 0) d_radarVisible = false;
  if (optionalInt(block, "Health_bar", 1) == 0) showEnergyBar = false;
  d_canAutoaim = optionalInt(block, "Can_autoaim", 1) != 0;
  d_canMissileLock = optionalInt(block, "Can_missile_lock", 1) != 0;
}

// The order matters. The model comes first because placing, turret and animation use it; Motion
// and the shoot flags come before createBrain, which tests them; the load share comes after brain
// and turret are known. A false result means the object could not be set up, and the destructor
// then cleans up whatever had been made.
bool CGenericStaticObject::readParameters(CBlock* block, std::uint32_t ownerHandle) {
  if (!CGameObject::readParameters(block, ownerHandle)) return false;
  if (!readModelAndCollision(block)) return false;
  if (!readComponentParameters(block)) return false;
  // The local placement is copied into the object's own record before placeModel, which positions
  // the model instance from it.
  d_transform.rotation = d_localRotation;
  d_transform.position = d_localOffset;
  d_transform.scale = d_localScale;
  placeModel();

  if (!block->parseInt("Health", &d_health)) return false;
  // The full health is taken from the script here, before loadState can lower d_health, so
  // saveState can compare against it.
  d_maxHealth = d_health;
  if (!block->parseInt("Activation_Range", &d_activationRange)) return false;
  if (!block->parseInt("Shutdown_Range", &d_shutdownRange)) return false;
  // Both are squared in 32 bits (and a negative one would read as a huge unsigned range).
  for (const auto& range : {std::pair<const char*, std::int32_t*>{"Activation_Range", &d_activationRange},
                            std::pair<const char*, std::int32_t*>{"Shutdown_Range", &d_shutdownRange}}) {
    // A range of -5 is taken as 0 and reported; a value already inside the limits passes without a
    // report.
    const std::int32_t held = std::clamp<std::int32_t>(*range.second, 0, CBrain::MAX_SQUARED_RANGE);
    if (held == *range.second) continue;
    reportScriptObject(this, std::string(range.first) + " " + std::to_string(*range.second) + " is outside 0 to " +
                                 std::to_string(CBrain::MAX_SQUARED_RANGE) + "; taken as " + std::to_string(held));
    *range.second = held;
  }
  if (!readWeapons(block)) return false;
  readTurretOrAnimation(block);
  if (!readMotion(block)) return false;

  std::int32_t v = 0;
  if (!block->parseInt("shoot_units", &v)) return false;
  d_shootUnits = v == 1;
  if (!block->parseInt("shoot_GSOs", &v)) return false;
  d_shootStatic = v == 1;
  createBrain();
  if (!readRegeneration(block)) return false;
  if (!readEnergyMaterials(block)) return false;

  // The AI load share, remembered so that deletion takes off exactly this.
  if (d_pBrain && d_pTurretController) d_aiLoadAdded = AI_LOAD_BRAIN_AND_TURRET;
  else if (d_pBrain || d_isMoving) d_aiLoadAdded = AI_LOAD_BRAIN;
  else d_aiLoadAdded = AI_LOAD_PLAIN;
  // With no manager the remembered share is set to 0, so the destructor takes nothing off. The
  // physics keys can still fail the object after this point; the destructor then undoes the
  // addition.
  if (CAnimalMgr* mgr = animalMgr()) mgr->d_aiLoadCount += d_aiLoadAdded;
  else d_aiLoadAdded = 0;

  if (!readPhysics(block)) return false;
  readOptionalFlags(block);
  return true;
}

// --- after the level exists ------------------------------------------------------------------

void CGenericStaticObject::findEnergyMaterials() {
  // Ordinary objects have no material table and leave here. Empty and "SYS_NONE" ids are skipped;
  // an id that matches no material asserts, but the search goes on with the rest.
  if (!d_pEnergyMats) return;
  for (std::uint32_t i = 0; i < NUM_ENERGY_MATS; ++i) {
    TEnergyMats& entry = d_pEnergyMats[i];
    if (given(entry.onOffId)) {
      std::uint32_t found = 0;
      if (!MatCore::FindMaterialsByMatID(entry.onOffId, entry.onOff, MATS_PER_ID, &found) || found < 1) {
        const std::string message = std::string("couldn't find material ") + entry.onOffId;
        ASSERTMSG(found >= 1, message.c_str());
      }
    }
    if (given(entry.variableId)) {
      std::uint32_t found = 0;
      if (!MatCore::FindMaterialsByMatID(entry.variableId, entry.variable, MATS_PER_ID, &found) || found < 1) {
        char message[96];
        std::snprintf(message, sizeof message, "material %s is used %i times and should be at least once",
                      entry.variableId, static_cast<int>(found));
        ASSERTMSG(found >= 1, message);
      }
    }
  }
}

bool CGenericStaticObject::vehicleDestroyed() const {
  // The stored pointer is compared but not followed, since the unit may already be freed. The
  // handle is looked up afresh: no object, or a different one, means the unit is gone. Without a
  // unit the answer is false.
  return d_pVehicle && acquireGameObject(d_vehicleHandle) != d_pVehicle;
}

// These fields must change together. The brain belonged to the unit, so it is let go without a
// delete; if d_isMoving were cleared while d_pBrain kept its value, the destructor would delete a
// brain this object does not own.
bool CGenericStaticObject::dropDestroyedVehicle() {
  if (!vehicleDestroyed()) return false;
  d_pVehicle = nullptr;
  d_vehicleHandle = 0;
  d_pBrain = nullptr;
  d_isMoving = false;
  return true;
}

void CGenericStaticObject::spawnDrivenUnit() {
  CAnimalMgr* mgr = animalMgr();
  ASSERT_TEXT(mgr, "d_pAnimalMgr");
  if (!mgr) return;
  Vector3 at;
  GetCurrentPosition(at);
  CGameObject* body = mgr->spawnAnimal(static_cast<std::uint32_t>(d_vehicleType), &at, d_orientationAngles,
                                       getResourceHandle(), getResourceHandle());
  auto* unit = dynamic_cast<CAnimal*>(body);
  ASSERT_TEXT(unit, "d_pVehicle");
  if (!unit) return;  // the object goes on without a working vehicle
  // The unit's set-up is finished before its brain and path follower are asked for.
  if (!unit->d_postCreated) unit->postLoad();
  d_pVehicle = unit;
  d_vehicleHandle = unit->getResourceHandle();
  // The brain is borrowed: it stays the unit's, and the destructor leaves it alone while
  // d_isMoving is true.
  d_pBrain = unit->getBrain();
  unit->d_permanentlyActive = true;
  if (d_pBrain) d_pBrain->d_permanentlyActive = true;
  unit->d_pCollisionObject = d_pCollisionObject;
  // The body collides through the object and is drawn by it, but it moves on its own steps.
  unit->d_collisionFlags = TCollisionFlags{false, true, false, true};
  unit->d_enabled = true;
  // The unit answers to the object's name too; the object, filed first, is found first.
  if (theObjectManager && getInstanceName()) theObjectManager->renameObject(unit, getInstanceName());
  // Here both senses reach to the shutdown range alone, unlike createBrain, which takes the larger
  // of the two ranges. The cast to unsigned relies on readParameters having held the range at 0 or
  // above.
  if (d_pBrain && d_pBrain->getSenses()) {
    d_pBrain->getSenses()->d_senseStatic = d_shootStatic;
    d_pBrain->getSenses()->d_senseUnits = d_shootUnits;
    d_pBrain->getSenses()->d_sightRange = static_cast<std::uint32_t>(d_shutdownRange);
    d_pBrain->getSenses()->d_hearRange = static_cast<std::uint32_t>(d_shutdownRange);
  }
  if (given(d_routeName)) {
    CPathMgr* paths = getWorldMgr()->getPathMgr();
    d_routeIdx = paths->findPathIndex(d_routeName);
    // An unknown route is not fatal: the unit stays, with d_routeIdx negative and no path to
    // follow.
    if (d_routeIdx < 0)
      reportScriptObject(this, std::string("Motion Vehicle_route ") + d_routeName +
                                   ": no path of the level has this name; the unit drives no route");
    if (d_routeIdx >= 0) {
      paths->addPathUser(d_routeIdx, getResourceHandle());
      if (CPathFollower* follower = unit->getPathFollower()) {
        follower->setOverrides(0, 0);
        follower->followPath(d_routeIdx, 0, -1);
      }
    }
  }
  setStaticTree(false);
}

// Parents are linked first, so that the position at which the unit is spawned is asked for with
// the object already in its tree.
void CGenericStaticObject::postLoad() {
  linkToParents();
  findEnergyMaterials();
  if (d_isMoving) spawnDrivenUnit();
}

// --- saved state --------------------------------------------------------------------------

bool CGenericStaticObject::loadState(CBlock* block) {
  ASSERT_TEXT(block, "pParamBlock");
  if (!block) return false;
  // Health alone is restored. d_maxHealth keeps the script's value, so an object loaded with
  // reduced health still counts as changed at the next save.
  block->parseInt("Health", &d_health);
  return true;
}

CBlock* CGenericStaticObject::saveState() {
  // Null means there is nothing to store: the object may not persist, or its health is what the
  // script gave it. Otherwise the new block passes to the caller, as no pointer to it is kept
  // here.
  if (!d_canPersist || d_health == d_maxHealth) return nullptr;
  auto* block = new CBlock(getInstanceName() ? getInstanceName() : "");
  block->addInt("Health", d_health);
  return block;
}

// --- destruction ----------------------------------------------------------------------------

CGenericStaticObject::~CGenericStaticObject() {
  // The tree is taken apart first, so that neither parent nor children keep a pointer to this
  // object. The children are cut loose here, not deleted.
  if (CComponent* parent = getParentComponent()) parent->removeChild(this);
  d_pParent = nullptr;
  for (CComponentNode* child : d_children) child->d_pParent = nullptr;
  d_children.clear();
  if (d_aiLoadAdded)
    if (CAnimalMgr* mgr = animalMgr()) mgr->d_aiLoadCount -= d_aiLoadAdded;
  if (d_modelHandle) releaseObjectResource(d_modelHandle);
  d_pModelInst = nullptr;
  destroyWeapon(d_pWeapons);
  destroyWeapon(d_pDeathWeapon);
  delete d_pTurretController;
  d_pTurretController = nullptr;
  // The driven unit shares the collision object but never gives it back: that is done here.
  if (d_collisionHandle) releaseObjectResource(d_collisionHandle);
  d_pCollisionObject = nullptr;
  // Must run while d_isMoving still tells whose brain it is: a standing object made its own, a
  // moving one borrowed the unit's.
  if (!d_isMoving) delete d_pBrain;
  d_pBrain = nullptr;
  delete[] d_pEnergyMats;
  d_pEnergyMats = nullptr;
  if (d_isMoving) {
    // Queued only when the unit is still there to be had.
    if (CGameObject* unit = acquireGameObject(d_vehicleHandle); unit && unit == d_pVehicle && theObjectManager) {
      // The shared collision object has been given back above, and the unit lives on until the
      // queue is worked off, so its pointer is cleared to keep it from using a released shape.
      static_cast<CAnimal*>(unit)->d_pCollisionObject = nullptr;
      theObjectManager->queueDelete(unit);
    }
    d_isMoving = false;
  }
  d_pVehicle = nullptr;
  delete d_pAnimation;
  d_pAnimation = nullptr;
  if (d_engineSample)
    if (CAudioManager* audio = getProjData() ? getProjData()->getAudioManager() : nullptr) {
      // The playing effect is stopped before its sample is released.
      if (d_enginePlaying) audio->Stop(d_engineEffect);
      audio->releaseSample(d_engineSample);
    }
  d_rememberedTargets.clear();
}
