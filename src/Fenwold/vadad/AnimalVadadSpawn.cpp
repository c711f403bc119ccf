// The player machine's spawn and respawn: collision and physics objects, the brain, the mech
// data, the jet and hand models, placement, shield, camera and rumble, in that order.
#include "Fenwold/vadad/AnimalVadad.h"

#include "FEGameLink/FEGameLink.h"
#include "Fenwold/camera/CameraManager.h"
#include "Fenwold/camera/GameCamera.h"
#include "Fenwold/flow/GameLogic.h"
#include "Fenwold/hud/HudManager.h"
#include "Fenwold/vadad/VadadBrain.h"
#include "Fenwold/vadad/VadadMotion.h"
#include "Fenwold/vadad/VadadMotionActuator.h"
#include "Fenwold/vadad/weapons/VadadWeaponSet.h"
#include "GameManagement/GameObjectManager.h"
#include "GameObjects/CollisionCylinder.h"
#include "GameObjects/ModelObjectSetUp.h"
#include "GameObjects/PhysicsObject.h"
#include "R3Adudez/ModelInst.h"
#include "ai/AnimScriptDef.h"
#include "ai/AnimalMgr.h"
#include "ai/WorldMgr.h"
#include "utility/Assert.h"
#include "utility/Log.h"

#include <cmath>

namespace {

constexpr std::uint32_t ANIMAL_VADAD_SPAWN_COLLISION_MANAGER = 0x81000000;
constexpr std::uint32_t PHYSICS_MANAGER = 0x82000000;
constexpr std::uint32_t ANIMAL_VADAD_SPAWN_MODEL_OBJECT_MANAGER = 0x83000000;
constexpr const char* PLANE_MODEL = "Data\\Models\\prototype\\plane\\plane.rsm";
constexpr const char* HAND_MODEL = "Data\\Models\\Weapons\\GUNS\\L_HAND\\L_hand.rsm";

void spawnLine(const char* text) { debugPrintf(CVadadBrain::DEBUG_MASK, "%s", text); }

// An object of a manager by name, acquired; null (its handle given back) when it cannot be had.
template <typename T>
T* makeObject(std::uint32_t managerId, const char* name) {
  std::uint32_t handle = 0;
  CResource* resource = nullptr;
  if (!theObjectManager || !theObjectManager->instantiateByName(managerId, name, &handle)) return nullptr;
  if (!theObjectManager->acquireResource(handle, &resource) || !dynamic_cast<T*>(resource)) {
    theObjectManager->releaseResource(handle);
    return nullptr;
  }
  return dynamic_cast<T*>(resource);
}

// A model of the file as a model object; null (reported) when it cannot be loaded.
CModelInst* loadModel(const char* file, std::uint32_t* handle) {
  std::uint32_t typeId = 0;
  if (!theObjectManager) return nullptr;
  if (!theObjectManager->getTypeIdByNameInManager(ANIMAL_VADAD_SPAWN_MODEL_OBJECT_MANAGER, file, &typeId) &&
      !theObjectManager->addDefinitionToManager(ANIMAL_VADAD_SPAWN_MODEL_OBJECT_MANAGER, file, &typeId))
    return nullptr;
  return instantiateModelObject(typeId, handle);
}

}  // namespace

bool AnimalVadad::initialise(std::uint32_t creator, std::va_list* args) {
  const auto* record = args ? va_arg(*args, const TVadadCreationRecord*) : nullptr;
  if (!record) {
    ASSERTMSG(0, "no creation record for the player machine");
    return false;
  }
  return spawn(creator, *record);
}

bool AnimalVadad::spawn(std::uint32_t creator, const TVadadCreationRecord& record) {
  CWorldMgr* world = getWorldMgr();
  if (world) world->setDamageEnabled(true);
  spawnLine("begin spawn vadad\n");
  if (!spawnBody(creator, record) || !spawnMechData()) return false;
  spawnLine("2/4 spawn vadad\n");
  if (!spawnModels()) return false;
  spawnPlacement(record);
  spawnCombat();
  spawnCamera();
  CVadadBrain* b = brain();
  b->readParticleEffects(b->motion->record.MechDataConfig);
  b->readRumbleEffects(b->motion->record.MechDataConfig);
  spawnLine("end spawn vadad\n");
  if (d_player >= 0) HudFadeIn(static_cast<std::uint32_t>(d_player));
  d_announceAutoAim = 1;
  d_previousHealth = d_health;
  return true;
}

bool AnimalVadad::spawnBody(std::uint32_t creator, const TVadadCreationRecord& record) {
  d_pBrain = nullptr;
  d_aimOffset = Vector3(0.0f, 0.0f, 0.0f);
  d_creator = creator;
  d_enabled = true;
  d_pAnimalMgr = record.animalMgr;
  ASSERT_TEXT(d_pAnimalMgr, "d_pAnimalMgr");
  if (!d_pAnimalMgr) return false;
  if (record.player) {
    const std::int32_t player = *record.player;
    ASSERTMSG(player >= 0 && player < 4, "Player ID for mech is out valid range");
    // A player outside 0..3 has no record, pad or camera: refuse it rather than index past them.
    if (player < 0 || player >= 4) return false;
    d_player = player;
    d_team = player + 3;
  }
  ASSERT_TEXT(record.defIndex < CAnimScriptDef::MAX_DEFS, "defId<CAnimScriptDef::MAX_DEFS");
  if (record.defIndex >= CAnimScriptDef::MAX_DEFS) return false;
  d_pDef = &d_pAnimalMgr->d_def.d_animalDef[record.defIndex];
  ASSERT_TEXT(d_pDef, "d_pDef");

  d_pCollisionObject = makeObject<CCollisionCylinder>(ANIMAL_VADAD_SPAWN_COLLISION_MANAGER, "CollisionCylinder");
  d_pPhysicsObject = makeObject<CPhysicsParticle>(PHYSICS_MANAGER, "PhysicsParticle");

  auto* b = new CVadadBrain(this);
  d_pBrain = b;
  b->d_playerIndex = d_player >= 0 ? d_player : 0;
  if (!b->setup(record.defIndex)) {
    ASSERTMSG(0, "the player machine's definition has no animation groups");
    return false;
  }
  return true;
}

bool AnimalVadad::spawnMechData() {
  const char* file = d_pDef->mechDataFile;
  if (file[0] == '\0') {
    ASSERTMSG(0, "No MechDataFile Specified in level.scr");
    return false;
  }
  CVadadBrain* b = brain();
  CVadadMotion* m = b->motion;
  if (!m->record.LoadMechDataConfig(file)) {
    ASSERTMSG(0, "Failed to open Mechdata.ini file");
    return false;
  }
  // Applying the mech data: the motion object first, then what the brain keeps of it.
  m->setupFromMechData();
  b->d_pActuator->setupFromMechData();
  b->sfx->readSettings(m->record.MechDataConfig);
  b->readRadarSettings(m->record.MechDataConfig, getResourceHandle());
  return true;
}

bool AnimalVadad::spawnModels() {
  CVadadMotion* m = brain()->motion;
  CModelInst* plane = loadModel(PLANE_MODEL, &d_planeModelHandle);
  ASSERTMSG(plane, "PlaneModel");
  CModelInst* hand = plane ? loadModel(HAND_MODEL, &d_handModelHandle) : nullptr;
  ASSERTMSG(!plane || hand, "HandModel");
  if (!plane || !hand) return false;
  m->planeModel = plane;
  m->handModel = hand;
  return true;
}

void AnimalVadad::spawnPlacement(const TVadadCreationRecord& record) {
  CVadadMotion* m = brain()->motion;
  const Vector3 at(static_cast<float>(static_cast<std::int32_t>(record.position.x)),
                   static_cast<float>(static_cast<std::int32_t>(record.position.y)), 0.0f);
  d_position = at;
  m->placeAt(at, Vector3(0.0f, 0.0f, record.heading), Vector3(1.0f, 1.0f, 1.0f));
  if (auto* c = dynamic_cast<CCollisionCylinder*>(d_pCollisionObject)) {
    c->position = &m->worldPos();
    c->orientation = &m->inertiaMovement.getRotation();
    c->offset = -m->modelOffset;
    // The cylinder's axis (row 0) stands up: a quarter turn about y.
    c->localOrientation.setRotationY(1.5707964f);
    c->radius = m->record.WalkingCollisionCylinderRadius * m->record.WorldUnitsPerMeter;
    c->height = m->record.WalkingCollisionCylinderHeight * m->record.WorldUnitsPerMeter;
  }
  spawnLine("half spawn vadad\n");
  if (auto* particle = dynamic_cast<CPhysicsParticle*>(d_pPhysicsObject)) setUpHoverParticle(particle);
  spawnLine("3/4 spawn vadad\n");
  d_aimOffset = m->worldPos();
  setHealthFromMechData();
}

void AnimalVadad::spawnCombat() {
  CVadadBrain* b = brain();
  CVadadMotion* m = b->motion;
  spawnLine("befin load weapons\n");
  if (b->d_pWeaponSet) b->d_pWeaponSet->loadWeapons();
  spawnLine("setyp aircraft collision\n");
  if (m->planeModel) m->setupPlaneCollision(m->planeModel->GetModel());
  spawnLine("setup armour energy\n");
  CWorldMgr* world = getWorldMgr();
  const float points = world ? static_cast<float>(world->d_levelEnergyDefaultPoints) : -1.0f;
  const float rate = world ? static_cast<float>(world->d_levelEnergyReplenishRate) : -1.0f;
  d_shield.readSettings(m->record.MechDataConfig, m->worldPos(), m->inertiaMovement.getRotation(), points, rate);
  b->d_pShield = &d_shield;
  spawnLine("setup grisk particle effects\n");
  if (b->d_pWeaponSet) b->d_pWeaponSet->loadGriskMeter();
  copyCommonParameters();
}

void AnimalVadad::spawnCamera() {
  // The player's game camera comes from the camera manager (one call, here).
  if (d_player < 0 || !theObjectManager) return;
  std::uint32_t handle = 0;
  CResource* resource = nullptr;
  const bool made =
      theObjectManager->instantiateByTypeId(CAMERA_OBJECT_RESOURCE_MANAGER_ID, CCameraManager::GAME_CAMERA, &handle);
  ASSERTMSG(made, "getProjData().getGameLogic().theObjectManager->instantiateResource( 0x06000000, "
                  "CCameraManager::GAME_CAMERA, resourceHandle )");
  if (!made) return;
  auto* camera = theObjectManager->acquireResource(handle, &resource) ? dynamic_cast<CGameCamera*>(resource) : nullptr;
  if (!camera) {
    theObjectManager->releaseResource(handle);
    return;
  }
  d_gameCameraHandle = handle;
  d_pGameCamera = camera;
  theObjectManager->addGameCamera(camera);
  camera->m_pMyVadad = this;
  if (CGameLogic* logic = getProjData()->getGameLogic()) logic->players[d_player].gameCamera = camera;
}

void AnimalVadad::setUpHoverParticle(CPhysicsParticle* particle) {
  CVadadMotion* m = brain()->motion;
  particle->collisionObject = d_pCollisionObject;
  particle->position = &m->worldPos();
  particle->tangentialFactor = HOVER_TANGENTIAL_FACTOR;
  particle->bounceFactor = HOVER_BOUNCE_FACTOR;
  particle->gravity = getGlobalGravity();
  particle->clearForces();
  particle->gravityApplied = 0;
  setHoverParticleMass(particle);
}

void AnimalVadad::setHoverParticleMass(CPhysicsParticle* particle) {
  // The hover's own mass, not the mech data's solver mass: its thrust and gravity are forces
  // that this mass turns into the climb they are tuned for (about 42 units a second held
  // level). The solver mass is the machine's in its contacts (copyCommonParameters); the
  // particle never meets the solver.
  particle->mass = HOVER_PARTICLE_MASS;
  particle->inverseMass = HOVER_PARTICLE_INVERSE_MASS;
}

void AnimalVadad::copyCommonParameters() {
  const CMechData& r = brain()->motion->record;
  mass = r.MechInteractionSolverMass;
  damageThreshold = r.MechISDamageThreshold;
  energyToDamage = r.MechISEnergyToDamage;
  energyToDamageStationary = r.MechISEnergyToDamageStationary;
  maxKnockbackVelocity = r.MechISMaxKnockbackVelocity;
  maxVelocity = r.MechISMaxVelocity;
}

void AnimalVadad::setHealthFromMechData() {
  CWorldMgr* world = getWorldMgr();
  const std::int32_t levelHealth = world ? world->d_levelMaxHealth : -1;
  // An override of 0 would make a machine that dies on its first update: 0 or less means none.
  const std::int32_t health =
      levelHealth > 0 ? levelHealth : static_cast<std::int32_t>(brain()->motion->record.MaxHealth);
  d_health = d_maxHealth = health;
}

void AnimalVadad::resetForRespawn() {
  CVadadBrain* b = brain();
  if (!b || !b->motion || !d_pDef) return;
  CVadadMotion* m = b->motion;
  if (!m->record.LoadMechDataConfig(d_pDef->mechDataFile)) {
    ASSERTMSG(0, "Failed to open Mechdata.ini file");
    return;
  }
  CWorldMgr* world = getWorldMgr();
  const float points = world ? static_cast<float>(world->d_levelEnergyDefaultPoints) : -1.0f;
  const float rate = world ? static_cast<float>(world->d_levelEnergyReplenishRate) : -1.0f;
  d_shield.readSettings(m->record.MechDataConfig, m->worldPos(), m->inertiaMovement.getRotation(), points, rate);
  m->setupFromMechData();
  b->d_pActuator->setupFromMechData();
  if (b->d_pWeaponSet) b->d_pWeaponSet->reloadWeaponLists();
  b->sfx->readSettings(m->record.MechDataConfig);
  // Applying the mech data again leaves the hover's particle as the spawn left it: a machine
  // back from its death climbs on its jets as a new one does.
  if (auto* particle = dynamic_cast<CPhysicsParticle*>(d_pPhysicsObject)) setHoverParticleMass(particle);
  placeJetWeaponMounts();
  placeParticleAnchors();
  copyCommonParameters();
}
