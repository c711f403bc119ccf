// The AI unit's set-up steps: brain, parameters, creation record, growth, orientation,
// links to the world and collision (see the header).
#include "ai/Animal.h"
#include "ai/TurretController.h"
#include "R3Adudez/ModelInst.h"
#include "ai/AttachedEffects.h"
#include "ai/WreckMgr.h"
#include "weapons/WeaponsCreator.h"

#include "GameManagement/GameObjectManager.h"
#include "GameObjects/CollisionHierarchyBuilder.h"
#include "GameObjects/CollisionSimpleHierarchy.h"
#include "GameObjects/CollisionSphere.h"
#include "ai/AnimScriptDef.h"
#include "ai/AnimalMgr.h"
#include "ai/FlightMotion.h"
#include "ai/Herd.h"
#include "ai/Motion.h"
#include "ai/ObjAnim.h"
#include "ai/PathFollower.h"
#include "ai/PathMgr.h"
#include "Fenwold/vadad/AnimalVadad.h"
#include "Fenwold/vadad/VadadBrain.h"
#include "global/ProjectData.h"
#include "platform/crt/Crt.h"
#include "utility/Assert.h"
#include "utility/Strings.h"
#include "utility/blockFile.h"
#include "ai/WorldMgr.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

namespace {

// The model a body draws itself (vehicles and fliers); walkers are drawn by their animation.
CModelInst* bodyModel(CObjAnimInstance* m) {
  // A dynamic_cast of a null pointer gives null, so a unit without a motion controller ends at the
  // null return below.
  if (auto* vehicle = dynamic_cast<CVehicleMotion*>(m)) return vehicle->d_pModelInst;
  if (auto* flier = dynamic_cast<CFlightMotion*>(m)) return flier->d_pModelInst;
  return nullptr;
}

// SYS_NONE in either case counts as no name, the same as an empty string. The name itself must not
// be null.
bool namesSomething(const char* name) { return name[0] != '\0' && crt::stricmp(name, "SYS_NONE") != 0; }

}  // namespace

// Must run before a definition is taken, because takeDefinition reads the manager pointer set
// here. On a refused type it returns false with the path follower and the manager link already in
// place.
bool CAnimal::createBrain() {
  d_pBrain = nullptr;
  d_pAnimalMgr = nullptr;
  d_centre = Vector3();
  // The previous follower is deleted first, so a repeated call replaces it.
  delete d_pPathFollower;
  d_pPathFollower = new CPathFollower(this);
  d_pCollision2 = nullptr;
  d_enabled = true;
  d_pAnimalMgr = getWorldMgr()->d_pAnimalMgr;
  ASSERT_TEXT(d_pAnimalMgr, "d_pAnimalMgr");
  const std::uint32_t type = GetType();
  // Tested first because ANIMAL_VADAD also lies inside the range of the next test and would get a
  // plain CBrain there.
  if (type == ANIMAL_VADAD) {
    d_pBrain = new CVadadBrain(this);
  } else if (type >= ANIMAL_STEG && type <= ANIMAL_CIVILIAN_CAR) {
    d_pBrain = new CBrain(this);
  } else {
    ASSERTMSG(0, "no brain for this animal type");
    return false;
  }
  return true;
}

// Points the unit at the manager's own slot rather than at a copy, so the slot has to stay in
// place while the unit uses it. On failure d_pDef keeps its former value.
bool CAnimal::takeDefinition(std::uint32_t defIndex) {
  ASSERT_TEXT(defIndex < CAnimScriptDef::MAX_DEFS, "defId<CAnimScriptDef::MAX_DEFS");
  if (!d_pAnimalMgr || defIndex >= CAnimScriptDef::MAX_DEFS) return false;
  TAnimalDefSlot& slot = d_pAnimalMgr->d_def.d_animalDef[defIndex];
  if (!slot.active) {
    char message[200];
    std::snprintf(message, sizeof message, "animal not active - id = %d - %s", static_cast<int>(defIndex), slot.name);
    ASSERTMSG(slot.active, message);
    return false;
  }
  d_pDef = &slot;
  return true;
}

// Copies the figures that belong to the single unit, so that damage to its health leaves the
// shared definition alone. d_pDef must be set.
void CAnimal::takeDefinitionValues() {
  const CAnimalDefReader& def = d_pDef->aiDef;
  d_health = d_maxHealth = def.d_health;
  mass = def.d_mass;
  energyToDamage = def.d_energyToDamage;
  energyToDamageStationary = def.d_energyToDamageStationary;
  damageThreshold = def.d_damageThreshold;
  passThru = def.d_passThru;
  maxVelocity = def.d_maxVelocity;
  movable = def.d_movable != 0;
  // A maximum velocity of 3 allows a knockback of 6.
  maxKnockbackVelocity = 2.0f * maxVelocity;
}

bool CAnimal::initialise(std::uint32_t creator, std::va_list*) {
  d_creator = creator;
  if (!createBrain()) return false;
  // The flag lets a unit be counted once however often this runs. The team has to be set
  // beforehand, or an enemy is missed.
  if (d_team == UNIT_TEAM_EF && !d_countedEnemy) {
    ++s_numEnemies;
    d_countedEnemy = true;
  }
  d_unitClassValue = 10;
  return true;
}

bool CAnimal::readParameters(CBlock* block, std::uint32_t creator) {
  if (!CGameObject::readParameters(block, creator)) return false;
  // The common part only: the classes' own initialise reads a creation record.
  if (!CAnimal::initialise(creator, nullptr)) return false;
  // Set after CAnimal::initialise, which writes 10 for every type and would otherwise overwrite
  // the 0 of ANIMAL_STEG.
  d_unitClassValue = GetType() == ANIMAL_STEG ? 0 : 10;
  return true;
}

// Stops at the first required value that is missing or refused, leaving the values read before it
// in the unit. The herd and the route are kept by name only; linkToWorld looks them up later.
bool CAnimal::readAnimalParameters(CBlock* block) {
  ASSERT_TEXT(d_pAnimalMgr, "d_pAnimalMgr");
  ASSERT_TEXT(d_pMyHerd == nullptr, "d_pMyHerd==NULL");
  std::int32_t value = 0;
  if (!block->parseInt("Is_In_Herd", &value)) return false;
  if (value != 0) {
    // A name that does not fit is refused rather than cut: a cut name would find another herd.
    if (block->parseStringGetSize("Herd") >= NAME_SIZE) {
      ASSERTMSG(0, "herd name too long");
      return false;
    }
    if (!block->parseString("Herd", d_herdName, NAME_SIZE)) return false;
  }
  if (!block->parseInt("controllerIdx", &d_controllerIdx)) return false;
  std::int32_t defIndex = 0;
  if (!block->parseInt("aiDefIdx", &defIndex)) return false;
  // A negative index becomes a huge unsigned one and fails the range test in takeDefinition.
  if (!takeDefinition(static_cast<std::uint32_t>(defIndex))) return false;
  takeDefinitionValues();
  if (!block->parseVector("Position", &d_position)) return false;
  if (!block->parseVector("Orientation", &d_orientation)) return false;
  // The route is optional: size 0 means none. A size equal to NAME_SIZE is already refused, which
  // leaves room for the terminator.
  if (block->parseStringGetSize("Route")) {
    if (block->parseStringGetSize("Route") >= NAME_SIZE) {
      ASSERTMSG(0, "route name too long");
      return false;
    }
    block->parseString("Route", d_routeName, NAME_SIZE);
  }
  if (!block->parseInt("Permanently_active", &value)) return false;
  if (value == 1) d_permanentlyActive = true;
  // Unlike the values above, a missing Leave_mech is no error. The value goes straight to the
  // brain, so createBrain has to come first.
  if (block->parseInt("Leave_mech", &value) && value == 1 && d_pBrain) d_pBrain->d_leaveMech = true;
  return true;
}

bool CAnimal::initialiseFromRecord(std::va_list* args) {
  ASSERT_TEXT(args, "record");
  if (!args) return false;
  // The caller must have passed exactly one pointer to a creation record; va_arg cannot check its
  // type.
  const auto* record = va_arg(*args, const TAnimalCreationRecord*);
  ASSERT_TEXT(record, "record");
  if (!record) return false;
  d_controllerIdx = record->controllerIdx;
  d_position = record->position;
  d_pMyHerd = record->herd;
  // Handle 0 stands for no herd.
  d_herdHandle = d_pMyHerd ? d_pMyHerd->getResourceHandle() : 0;
  if (!takeDefinition(record->defIndex)) return false;
  d_ownerHandle = record->ownerHandle;
  // An owner marks the unit as a vehicle body, which placeBody later leaves disabled and without a
  // collision object.
  d_isVehicleBody = d_ownerHandle != 0;
  ASSERT_TEXT(record->orientation, "pOri");
  if (record->orientation)
    d_orientation = Vector3(record->orientation[0], record->orientation[1], record->orientation[2]);
  takeDefinitionValues();
  return true;
}

void CAnimal::applyGrowth(const Vector3& position, const Vector3& orientation) {
  CObjAnimInstance* m = motion();
  if (!m || !d_pDef) return;
  float size = d_pDef->aiDef.d_fullScale;
  // The range becomes whole hundredths. With full scale 1.0 and range 0.5, n is 50, the random
  // part runs from -25 to 24 and the size from 0.75 to 1.24. A range under 0.01 gives n = 0, and
  // the test below then avoids a modulo by zero.
  const auto n = static_cast<std::int32_t>(d_pDef->aiDef.d_scaleRange * 100.0f);
  if (n > 0) size += static_cast<float>(crt::rand() % n - static_cast<std::int32_t>(n * 0.5f)) * 0.01f;
  m->place(position, orientation, Vector3(size, size, size));
  if (d_pBrain) d_pBrain->setScale(size);
  Vector3 offset;
  float radius = 0.0f;
  if (m->getBoundingSphere(0, 0, &offset, &radius)) {
    m->d_physical.d_boundsOffset = offset;
    // The radius is multiplied by the chosen size: 2.0 at size 1.5 is stored as 3.0.
    // createCollision reads this value for its sphere.
    m->d_physical.d_boundsRadius = radius * size;
  }
  d_centre = m->d_physical.d_boundsOffset + position;
}

void CAnimal::applyOrientation() {
  ASSERT_TEXT(d_pBrain, "d_pBrain");
  CObjAnimInstance* m = motion();
  ASSERT_TEXT(m, "d_pBrain->getMotionController()");
  if (!m) return;
  Matrix3x3 rx, ry, rz;
  rx.setRotationX(d_orientation.x);
  ry.setRotationY(d_orientation.y);
  rz.setRotationZ(d_orientation.z);
  // Matrix products depend on order, so X, then Y, then Z has to stay as it is for stored angles
  // to keep their meaning.
  const Matrix3x3 result = rx.multiply(ry).multiply(rz);
  m->d_physical.orientation = result;
  // Heading and forward both start from row 0 of the matrix, so they agree until something moves
  // the unit.
  m->d_physical.heading = result.getRow(0);
  m->d_physical.forward = result.getRow(0);
}

void CAnimal::linkToWorld(void* modelInstance) {
  if (namesSomething(d_herdName) && theObjectManager) {
    std::uint32_t handle = 0;
    CResource* resource = nullptr;
    // A herd the level does not hold leaves the unit outside any herd.
    if (theObjectManager->findHandleByName(d_herdName, &handle) &&
        theObjectManager->acquireResource(handle, &resource) && resource &&
        resource->getResourceType() == CResource::RESOURCETYPE_GAMEOBJECT &&
        static_cast<CGameObject*>(resource)->GetType() == HERD_BASIC) {
      // The downcast holds only because the tests above have established first a game object and
      // then the herd type.
      d_pMyHerd = static_cast<CHerd*>(static_cast<CGameObject*>(resource));
      d_herdHandle = handle;
      d_pMyHerd->addAnimal(this);
    } else {
      ASSERTMSG(0, "herd not found");
    }
  }
  if (d_pAnimalMgr && d_pDef) d_pAnimalMgr->addAnimal(d_pDef->index, this);
  if (namesSomething(d_routeName)) {
    CPathMgr* paths = getWorldMgr()->getPathMgr();
    d_pathIdx = paths->getPathIndex(d_routeName);
    // Only a path that was found gets a user; the follower is still given the -1 below.
    if (d_pathIdx != -1) paths->addPathUser(d_pathIdx, getResourceHandle());
    if (d_pPathFollower) {
      d_pPathFollower->setOverrides(0, 0);
      d_pPathFollower->followPath(d_pathIdx, 0, -1);
    }
  }
  // Turrets and the model's custom distances come with the land vehicles' models.
  (void)modelInstance;
  // Clears the pointer without a delete, so linkToWorld has to run before createTurret, as it does
  // in postCreateBase.
  d_pTurretController = nullptr;
}

bool CAnimal::createCollision(void* modelInstance) {
  if (!theObjectManager) return false;
  CObjAnimInstance* m = motion();
  // A model's own shapes first: the hierarchy follows the body's position and matrix.
  auto* instance = static_cast<CModelInst*>(modelInstance);
  // The hierarchy built from the model is preferred. Without a model, a motion controller or a
  // successful build, the code falls through to a single sphere.
  CCollisionSimpleHierarchy* hierarchy = nullptr;
  if (instance && m && buildCollisionHierarchy(instance, &hierarchy, nullptr, nullptr)) {
    ASSERT_TEXT(hierarchy, "pHierarchy");
    if (hierarchy) {
      hierarchy->setTransform(&m->d_physical.position, &m->d_physical.orientation);
      d_pCollisionObject = hierarchy;
      return true;
    }
  }
  std::uint32_t handle = 0;
  if (!theObjectManager->instantiateByTypeId(0x81000000, CCollisionObject::COLLISION_SPHERE, &handle)) return false;
  CResource* resource = nullptr;
  if (!theObjectManager->acquireResource(handle, &resource) || !resource) {
    // The object exists but cannot be reached, so its handle is given back rather than left held.
    theObjectManager->releaseResource(handle);
    return false;
  }
  auto* sphere = dynamic_cast<CCollisionSphere*>(resource);
  // Another kind of collision object is kept as it is, with no position or radius set here.
  if (!sphere) {
    d_pCollisionObject = static_cast<CCollisionObject*>(resource);
    return true;
  }
  d_pCollisionObject = sphere;
  // The sphere holds the address of d_centre and so follows it, which means it must not be used
  // after the unit is gone.
  sphere->position = &d_centre;
  if (m) sphere->orientation = &m->d_physical.orientation;
  // The radius is copied once, so applyGrowth has to run first; 100 serves when there is no motion
  // controller.
  sphere->radius = m ? m->d_physical.d_boundsRadius : 100.0f;
  return true;
}

void CAnimal::createDeathWeapon(std::uint32_t flags) {
  d_pDeathWeapon = nullptr;
  // An empty file name in the definition means the unit has no death weapon.
  if (!d_pDef || d_pDef->aiDef.d_deathWeaponDefFile[0] == 0) return;
  const CAnimalDefReader& def = d_pDef->aiDef;
  if (!def.d_leaveWreck) {
    d_pDeathWeapon = createAIWeapon(def.d_deathWeaponDefFile, 1, getResourceHandle());
  } else {
    // A wreck-leaving volley hands its first element's expiry to the wreck manager, which
    // places the wreck where the shot ends: the wreck model's precache entry rides along, or
    // the unit's own model when the wreck model gives none.
    flags |= WRECK_SAVED | WRECK_WITH_EFFECT;
    if (d_alwaysWreck) flags |= WRECK_FORCED | WRECK_SAVE_UNFORCED;
    // The wreck model is tried first and the unit's own model second, ending at the first volley
    // that gets built. Empty names are skipped, so with both empty there is no death weapon.
    for (const char* model : {def.d_wreckModelFile, def.d_modelFile}) {
      if (!model[0]) continue;
      std::uint32_t wreckType = 0;
      CWreckMgr::Instance()->precacheWreck(model, &wreckType);
      DynamicParticleData entry;
      entry.gunModelName = model;
      d_pDeathWeapon = createAIWeapon(def.d_deathWeaponDefFile, 1, getResourceHandle(), CWreckMgr::onDeathWreck,
                                      flags, &entry);
      if (d_pDeathWeapon) break;
    }
  }
  // The unit owns its volley: it fires without running out.
  if (d_pDeathWeapon) d_pDeathWeapon->infiniteAmmo = 1;
}

void CAnimal::createTurret() {
  delete d_pTurretController;
  d_pTurretController = nullptr;
  CModelInst* model = bodyModel(motion());
  // A model without a turret is an ordinary case and returns silently, whereas a turret that fails
  // its set-up below is reported.
  if (!model || !model->GetModel() || !d_pDef || !CTurretController::isTurretModel(model)) return;
  auto* turret = new CTurretController;
  ASSERT_TEXT(turret, "d_pTurretController");
  if (!turret->init(&d_pDef->turretDef) || !turret->setGunModel(model)) {
    const std::string message =
        std::string(d_pDef->script) + ": [TURRET]: Turret init failed; the unit has no turret";
    assertFailedMsg(message.c_str(), "0", __FILE__, __LINE__);
    delete turret;
    return;
  }
  // Assigned only after both set-up calls succeed, so the member is either null or a turret that
  // is ready.
  d_pTurretController = turret;
}

void CAnimal::postCreateBase() {
  // Later calls do nothing; without this the unit would be added to its herd and to the manager
  // again.
  if (d_postCreated) return;
  d_postCreated = true;
  ASSERT_TEXT(d_pDef, "d_pDef");
  linkToWorld(nullptr);
  if (d_pBrain) d_pBrain->init();
  // Tested after the brain's init and before the turret, body and weapon are made, so a refused
  // unit gets none of them.
  if (refuseUnbuiltBody()) return;
  createTurret();
  if (d_permanentlyActive && d_pBrain) d_pBrain->d_permanentlyActive = true;
  placeBody();
  createDeathWeapon(0);
  createAttachedEffects();
}

bool CAnimal::refuseUnbuiltBody() {
  // A unit without a brain is not refused here; only a brain that exists and is not assembled
  // counts.
  if (!d_pBrain || d_pBrain->d_assembled) return false;
  // The brain could not give the body its parts (no animation for a walking kind): the
  // body leaves the level instead of standing in it half made.
  d_enabled = false;
  // Queued rather than deleted at once, because the calling methods are still running on this
  // object.
  if (theObjectManager) theObjectManager->queueDelete(this);
  return true;
}

void CAnimal::createAttachedEffects() {
  // The effects are made once, and the pointer stays null for a unit that has none.
  if (d_pAttachedEffects || !d_pDef || !TAttachedEffects::hasEffects(this)) return;
  d_pAttachedEffects = new TAttachedEffects;
  d_pAttachedEffects->init(this);
}

void CAnimal::placeBody() {
  if (motion()) {
    applyOrientation();
    // Comes before createCollision, which takes the radius stored here.
    applyGrowth(d_position, d_orientation);
  }
  if (!d_isVehicleBody) {
    if (CObjAnimInstance* m = motion()) createCollision(bodyModel(m));
  } else {
    // The body of a generic static object starts inactive and takes no part in collisions.
    d_collisionFlags = TCollisionFlags{false, false, false, false};
    d_enabled = false;
  }
}

void CAnimal::postLoad() { postCreateBase(); }
