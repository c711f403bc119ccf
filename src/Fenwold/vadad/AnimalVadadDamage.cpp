// The player machine's contacts and damage: hits through the energy shield with their rumble
// and sounds, shots, blades, water, trees and solid bodies that touch it, impact and fall
// damage, the crush of an object coming down on it, the credit for a kill and the damage
// smoke that grows as health falls.
#include "Fenwold/vadad/AnimalVadad.h"
#include "ai/AnimalTypes.h"

#include "Fenwold/camera/GameCamera.h"
#include "Fenwold/vadad/weapons/MeleeWeapon.h"
#include "Fenwold/vadad/VadadBrain.h"
#include "Fenwold/vadad/VadadMotion.h"
#include "Fenwold/vadad/VadadMotionActuator.h"
#include "Fenwold/vadad/weapons/VadadWeaponSet.h"
#include "GameManagement/GameObjectManager.h"
#include "GameManagement/InteractionSolver.h"
#include "GameObjects/ClumpManager.h"
#include "GameObjects/CollisionObject.h"
#include "GameObjects/CollisionRay.h"
#include "GameObjects/GameClump.h"
#include "GameObjects/Water.h"
#include "GameObjects/Wreck.h"
#include "ai/Component.h"
#include "ai/GenericStaticObject.h"
#include "ai/WorldMgr.h"
#include "global/MultiplayerInfo.h"
#include "global/ProjectData.h"
#include "utility/Assert.h"
#include "utility/Log.h"
#include "utility/intersection.h"
#include "weapons/WeaponElement.h"

#include <algorithm>
#include <cstdio>

namespace {
// The kinds of object a contact can be, by their own type ids.
constexpr std::uint32_t TREE_CLUMP = CGameClump::TYPE_ID;
constexpr std::uint32_t WEAPON_ELEMENT = WeaponElement::TYPE_ID;
constexpr std::uint32_t MELEE_WEAPON = MeleeWeapon::TYPE_ID;
constexpr std::uint32_t WATER = CWater::TYPE_ID;
constexpr std::uint32_t WRECK = CWreck::TYPE_ID;
constexpr std::uint32_t ANIMAL_VADAD_DAMAGE_GENERIC_STATIC = COMPONENT_GENERIC_STATIC;
constexpr std::uint32_t GAME_CAMERA = CGameCamera::TYPE_ID;
constexpr std::int32_t FIRST_PLAYER_TEAM = 3, LAST_PLAYER_TEAM = 6;
constexpr std::int32_t GROUND_TREES = 1, GROUND_WATER = 2;
// A clump of this kind slows the walker like a wreck.
constexpr std::uint8_t SLOWING_CLUMP = 1;
constexpr float JET_TILT = 0.75f;
// Slower than this (units per second, downwards) an object only rests on the machine.
constexpr float CRUSHING_FALL_SPEED = 1.0f;
// Damage smoke: mech at the hit point, the same for the changing modes, jet; small, medium, large.
constexpr std::int32_t MECH_DAMAGE = 4, JET_DAMAGE = 7, CHANGING_DAMAGE = 10;
constexpr std::int32_t DAMAGE_PERCENT[3] = {50, 30, 10};
// The particle set's attachment records of the mech and of the jet damage effects.
constexpr std::int32_t MECH_DAMAGE_ANCHOR = 6, JET_DAMAGE_ANCHOR = 7;

bool touching(CGameObject* a, CGameObject* b, Vector3* point, Vector3* normal) {
  if (!a->d_pCollisionObject || !b->d_pCollisionObject) return false;
  return a->d_pCollisionObject->intersect(b->d_pCollisionObject, point, normal, nullptr);
}

// The object behind a weapon's owner handle; a handle that does not lead to a game object is
// reported and gives none (no kill credit).
CGameObject* ownerObject(std::uint32_t handle) {
  CResource* resource = nullptr;
  if (!theObjectManager || !theObjectManager->acquireResource(handle, &resource)) resource = nullptr;
  ASSERT_TEXT(resource != nullptr, "pResource");
  if (!resource) return nullptr;
  const bool isObject = resource->getResourceType() == CResource::RESOURCETYPE_GAMEOBJECT;
  ASSERT_TEXT(isObject, "pResource->getResourceType() == CResource::RESOURCETYPE_GAMEOBJECT");
  return isObject ? static_cast<CGameObject*>(resource) : nullptr;
}

// QUARNEL_TRACE names what hurts the machine (the damage line follows): a shot by its shooter,
// anything else by itself, so that a headless run can tell an enemy's fire from falls and
// crashes. A shooter gone by the time its shot lands is named by nothing. Only a player's
// machine is traced (CVadadBrain::tracesPlay).
void traceHurtBy(const CVadadBrain* victim, CGameObject* source) {
  if (!traceEnabled() || (victim && !victim->tracesPlay())) return;
  CGameObject* named = source;
  if (source && source->GetType() == WeaponElement::TYPE_ID) {
    CResource* resource = nullptr;
    const bool found = theObjectManager && theObjectManager->acquireResource(source->d_ownerHandle, &resource) &&
                       resource && resource->getResourceType() == CResource::RESOURCETYPE_GAMEOBJECT;
    named = found ? static_cast<CGameObject*>(resource) : nullptr;
  }
  const char* name = named ? named->getInstanceName() : nullptr;
  // Where the blow came from (the shot or the object itself), to tell a shell from a crush.
  Vector3 at(0.0f, 0.0f, 0.0f);
  if (source && source->GetCurrentPosition(at))
    trace("blow from %.0f %.0f %.0f", static_cast<double>(at.x), static_cast<double>(at.y), static_cast<double>(at.z));
  trace("hurt by %s", name ? name : "");
}

// QUARNEL_TRACE names what a player's machine stands on whenever that changes (the machine
// rides what it stands on): "stands on <name or type> at <x y z> touching <x y z>" (the
// object's origin, then the point stood on), "stands on nothing".
void traceStandOn(const CVadadBrain* brain, std::uint32_t handle, const Vector3& local) {
  if (!traceEnabled() || !brain || !brain->tracesPlay()) return;
  CResource* resource = nullptr;
  if (!handle || !theObjectManager || !theObjectManager->acquireResource(handle, &resource) || !resource ||
      resource->getResourceType() != CResource::RESOURCETYPE_GAMEOBJECT) {
    trace("stands on %s", handle ? "(gone)" : "nothing");
    return;
  }
  auto* object = static_cast<CGameObject*>(resource);
  Vector3 at(0.0f, 0.0f, 0.0f);
  object->GetCurrentPosition(at);
  const char* name = object->getInstanceName();
  char named[32];
  if (!name || !*name) {
    std::snprintf(named, sizeof named, "type %08x", static_cast<unsigned>(object->GetType()));
    name = named;
  }
  const Vector3 touching = at + local;
  trace("stands on %s at %.0f %.0f %.0f touching %.0f %.0f %.0f", name, static_cast<double>(at.x),
        static_cast<double>(at.y), static_cast<double>(at.z), static_cast<double>(touching.x),
        static_cast<double>(touching.y), static_cast<double>(touching.z));
}

Vector3 travel(CGameObject* object) {
  Vector3 direction(1.0f, 0.0f, 0.0f);
  float speed = 0.0f;
  object->GetCurrentDirection(direction);
  object->GetCurrentSpeed(speed);
  return direction * speed;
}

std::int32_t animalVadadDamageMaximumHealthOf(CGameObject* victim) {
  if (auto* animal = dynamic_cast<CAnimal*>(victim)) return animal->d_maxHealth;
  if (auto* station = dynamic_cast<CGenericStaticObject*>(victim)) return station->d_maxHealth;
  return 0;
}

// The handle of the started sound, -1 when none could start (kept -1, the next hit tries again).
std::int32_t playHitSound(CVadadBrain* b, std::int32_t id, const Vector3& at) {
  if (!b->sfx || !b->sfx->record(id).registered) return -1;
  const std::int32_t handle = b->sfx->play(id, at);
  return handle > 0 ? handle : -1;
}

float animalVadadDamageStepSeconds() { return static_cast<float>(getProjData()->getFrameTime()) * 0.001f; }
}  // namespace

float waterDepthFactor(float surfaceHeight, float baseHeight, float depthForZero) {
  if (!(depthForZero > 0.0f)) return surfaceHeight > baseHeight ? 0.0f : 1.0f;
  // A surface below the base is no depth at all: water never speeds the walker up.
  const float depth = std::clamp((surfaceHeight - baseHeight) / depthForZero, 0.0f, 1.0f);
  return 1.0f - depth;
}

bool damageEffectRuns(std::int32_t size, std::int32_t healthPercent) {
  return size >= 0 && size < 3 && healthPercent < DAMAGE_PERCENT[size];
}

// --- damage ---

void AnimalVadad::takeDamage(float amount, CGameObject* source) { addImpactDamage(amount, source); }

void AnimalVadad::takeHit(float amount, const Vector3& hitDirection) {
  CWorldMgr* world = getWorldMgr();
  if (!d_damageable || isDead() || (world && !world->isDamageEnabled())) return;
  CVadadBrain* b = brain();
  CVadadMotion* m = b ? b->motion : nullptr;
  const Vector3 front = m ? m->inertiaMovement.getFront() : Vector3(1.0f, 0.0f, 0.0f);
  const float along = front.dot(hitDirection);
  if (b && b->d_pActuator && b->d_pActuator->actuationState == CVadadMotionActuator::GUARD && along >= 0.0f)
    amount *= d_frontDamageFactor;
  const bool jet = getMoveMode() == CVadadMotion::MOVE_PLANE;
  if (jet && m) m->addBankImpulse(along <= 0.0f ? JET_TILT : -JET_TILT);

  // The jet has no shield: the whole hit reaches the body. Nothing is no hit (the frame's
  // empty impact damage): it leaves the shield and the trace alone.
  const float remaining = amount > 0.0f ? d_shield.absorbDamage(amount, jet) : 0.0f;
  Vector3 at;
  GetCurrentPosition(at);
  if (b) {
    if (amount > 0.0f && remaining == 0.0f) {
      b->rumbles[CVadadBrain::MECH_SHIELD_HIT].start();
      if (d_shieldHitSound == -1) d_shieldHitSound = playHitSound(b, CVadadSfxRegistry::SFX_SHIELD_HIT, at);
    } else {
      const float heavy = m ? static_cast<float>(m->record.RumbleLargeDamageThreshold) : 0.0f;
      if (remaining > 0.0f && remaining < heavy) b->rumbles[CVadadBrain::MECH_BODY_HIT_MEDIUM].start();
      if (remaining > heavy) b->rumbles[CVadadBrain::MECH_BODY_HIT_LARGE].start();
      if (remaining > 0.0f && d_bodyHitSound == -1)
        d_bodyHitSound = playHitSound(b, CVadadSfxRegistry::SFX_MAIN_BODY_HIT, at);
    }
  }
  d_health = std::max(0, d_health - static_cast<std::int32_t>(remaining));
}

void AnimalVadad::applyFallDamage() {
  CVadadBrain* b = brain();
  CVadadMotion* m = b ? b->motion : nullptr;
  if (!m) return;
  CWorldMgr* world = getWorldMgr();
  if (d_damageable && !isDead() && (!world || world->isDamageEnabled())) {
    const float fall = m->pendingFallDamage;
    const float remaining = fall > 0.0f ? d_shield.absorbDamage(fall, getMoveMode() == CVadadMotion::MOVE_PLANE) : 0.0f;
    d_health = std::max(0, d_health - static_cast<std::int32_t>(remaining));
  }
  m->pendingFallDamage = 0.0f;
}

void AnimalVadad::addImpactDamage(float amount, CGameObject* source) {
  d_pendingImpactDamage += amount;
  d_lastImpactAmount = amount;
  d_lastImpactSource = source ? source->getResourceHandle() : 0;
}

void AnimalVadad::postCollision() {
  CVadadBrain* b = brain();
  CVadadMotion* m = b ? b->motion : nullptr;
  if (m) {
    // The walker's contacts of this frame become the ground it stands on and the walls it
    // meets, read by the next walking step.
    if (b->cylinder.radius > 0.0f) m->groundContact.setSizes(b->cylinder.radius, b->cylinder.height);
    const std::uint32_t stoodOn = m->groundContact.getStandOn();
    m->groundContact.process(m->getReferencePoint(), getProjData()->getFrameTime());
    m->groundContact.clearContacts();
    if (m->groundContact.getStandOn() != stoodOn)
      traceStandOn(b, m->groundContact.getStandOn(), m->groundContact.getLocalContactPoint());
  }
  if (getMoveMode() == CVadadMotion::MOVE_PLANE) {
    // The jet's own impact damage, set by its flying step when a dummy point met the ground or
    // an object, is dealt here, once a step with the contacts' outcome: the blow comes from
    // ahead, where the jet flew into it.
    const float crash = m ? m->getImpactDamage() : 0.0f;
    if (crash > 0.0f) takeHit(crash, m->inertiaMovement.getFront());
  } else {
    if (m && d_pendingImpactDamage > 0.0f && m->justLanded) d_pendingImpactDamage -= m->landingAllowance;
    if (d_pendingImpactDamage > 0.0f) traceHurtBy(b, impactSource());
    takeHit(d_pendingImpactDamage, Vector3(1.0f, 0.0f, 0.0f));
  }
  d_pendingImpactDamage = 0.0f;
}

CGameObject* AnimalVadad::impactSource() const {
  return d_lastImpactSource ? gameObjectOfHandle(d_lastImpactSource) : nullptr;
}

// --- kills ---

void AnimalVadad::creditKill(std::uint32_t ownerHandle, std::int32_t healthBefore) {
  // Only the hit that ends the machine earns the kill: hits on the wreck would credit it again.
  if (healthBefore <= 0 || d_health > 0) return;
  if (CGameObject* owner = ownerObject(ownerHandle)) owner->reportKill(this);
}

void AnimalVadad::reportKill(CGameObject* victim) {
  if (!victim) return;
  CVadadBrain* b = brain();
  if (b && b->d_pWeaponSet) b->d_pWeaponSet->griskMeter.add(animalVadadDamageMaximumHealthOf(victim));
  auto* machine = dynamic_cast<AnimalVadad*>(victim);
  if (machine && victim->d_team >= FIRST_PLAYER_TEAM && victim->d_team <= LAST_PLAYER_TEAM && machine->d_player >= 0 &&
      d_player >= 0)
    getMultiplayerInfo()->RegisterKill(static_cast<std::uint32_t>(machine->d_player),
                                       static_cast<std::uint32_t>(d_player));
  if (CWorldMgr* world = getWorldMgr()) world->reportKill(victim, this);
}

// --- contacts ---

void AnimalVadad::contactWeaponElement(CGameObject* other, const Vector3& hitDirection) {
  auto* element = dynamic_cast<WeaponElement*>(other);
  const std::int32_t before = d_health;
  CWorldMgr* world = getWorldMgr();
  if (element && element->canDamage(getResourceHandle())) {
    const float damage = world && !world->isDamageEnabled() ? 0.0f : static_cast<float>(element->getContactDamage());
    if (CVadadBrain* b = brain()) b->damageTaken += damage;
    if (damage > 0.0f) traceHurtBy(brain(), other);
    takeHit(damage, hitDirection);
  }
  creditKill(other->d_ownerHandle, before);
}

void AnimalVadad::contactMeleeWeapon(CGameObject* other) {
  auto* blade = dynamic_cast<MeleeWeapon*>(other);
  const std::int32_t before = d_health;
  CWorldMgr* world = getWorldMgr();
  const float damage = !blade || (world && !world->isDamageEnabled()) ? 0.0f : static_cast<float>(blade->damage);
  Vector3 direction(1.0f, 0.0f, 0.0f);
  other->GetCurrentDirection(direction);
  takeHit(damage, direction);
  creditKill(other->d_ownerHandle, before);
}

void AnimalVadad::contactWater(CGameObject* other, const Vector3& point, const Vector3& normal) {
  auto* water = dynamic_cast<CWater*>(other);
  takeHit(water ? water->mechDamagePerSecond * animalVadadDamageStepSeconds() : 0.0f, Vector3(1.0f, 0.0f, 0.0f));
  CVadadBrain* b = brain();
  CVadadMotion* m = b ? b->motion : nullptr;
  if (!m) return;
  if (getMoveMode() == CVadadMotion::MOVE_PLANE) {
    m->gatherCollisions(1, other->getResourceHandle(), point, normal, 0, m->velocityChange, 0.0f, 0);
    return;
  }
  Vector3 surface;
  other->GetCurrentPosition(surface);
  const float fullDepth = m->record.WorldUnitsPerMeter * m->record.CollisionWaterWalkingModifierHeight;
  m->groundTypes.setGroundType(GROUND_WATER, waterDepthFactor(surface.z, m->getReferencePoint().z, fullDepth));
}

bool AnimalVadad::isCrushedBy(CGameObject* other) {
  if (other->GetType() != ANIMAL_VADAD_DAMAGE_GENERIC_STATIC || !other->d_enabled) return false;
  CVadadBrain* b = brain();
  CVadadMotion* m = b ? b->motion : nullptr;
  if (!m || !other->d_pCollisionObject || m->justLanded || !m->isNearGround()) return false;
  Vector3 direction(1.0f, 0.0f, 0.0f);
  float speed = 0.0f;
  other->GetCurrentDirection(direction);
  other->GetCurrentSpeed(speed);
  if (!(direction.z * speed < -CRUSHING_FALL_SPEED)) return false;
  // Straight up through the machine's height: an object there is coming down on it.
  Vector3 start = m->getReferencePoint();
  Vector3 up(0.0f, 0.0f, 1.0f);
  CCollisionRay ray(&start, &up, m->record.WorldUnitsPerMeter * m->record.WalkingCollisionCylinderHeight);
  Vector3 point, normal;
  return ray.intersect(other->d_pCollisionObject, &point, &normal, nullptr);
}

void AnimalVadad::reportContacts(CGameObject* other, const Vector3& point, const Vector3& normal, float time,
                                 LList* list) {
  CVadadBrain* b = brain();
  CVadadMotion* m = b ? b->motion : nullptr;
  d_lastHitPoint = point;
  d_hasHitPoint = true;
  if (!m) return;
  const Vector3 velocity = travel(other);
  const std::uint8_t isStatic = other->isStatic() ? 1 : 0;
  const std::int32_t shape =
      other->d_pCollisionObject ? static_cast<std::int32_t>(other->d_pCollisionObject->getType()) : 0;
  // The plane gathers every contact; the walker's ground contact takes these as its kind 1.
  bool any = false;
  for (LListElement* e = list ? list->pHead : nullptr; e; e = e->next) {
    const auto* record = static_cast<const CIntersection*>(e->pData);
    if (!record) continue;
    m->gatherCollisions(1, other->getResourceHandle(), record->point, record->normal, shape, velocity, time, isStatic);
    any = true;
  }
  if (!any) m->gatherCollisions(1, other->getResourceHandle(), point, normal, shape, velocity, time, isStatic);
}

void AnimalVadad::contactSolid(CGameObject* other, const Vector3& point, const Vector3& normal, float time,
                               LList* list) {
  // A crush is damage like any other: a machine that takes none (invulnerable, or the world's
  // damage off) is pushed aside, not killed.
  CWorldMgr* world = getWorldMgr();
  if (d_damageable && !isDead() && (!world || world->isDamageEnabled()) && isCrushedBy(other)) d_health = 0;
  Vector3 n = normal;
  solveObjectInteraction(this, other, point, n, time);
  CVadadBrain* b = brain();
  if (CVadadMotion* m = b ? b->motion : nullptr) {
    m->cancelContactImpulse(other);
    m->keepSideImpulseLevel(point, b->cylinder.radius);
    m->resetScaleFactor();
  }
  other->onCollision(this, point, n, list);
  reportContacts(other, point, n, time, list);
}

void AnimalVadad::onContact(CGameObject* other) {
  if (!other) return;
  currentContactPair.first = this;
  currentContactPair.second = other;
  const std::uint32_t type = other->GetType();
  Vector3 point, normal;
  switch (type) {
    case TREE_CLUMP: {
      if (!touching(this, other, &point, &normal)) return;
      other->onCollision(this, point, normal, nullptr);
      auto* clump = dynamic_cast<CGameClump*>(other);
      const CClumpType* kind = clump ? clump->getClumpType() : nullptr;
      CVadadBrain* b = brain();
      if (b && b->motion && getMoveMode() != CVadadMotion::MOVE_PLANE && kind && kind->objectType == SLOWING_CLUMP)
        b->motion->groundTypes.setGroundType(GROUND_TREES, 1.0f);
      return;
    }
    case WEAPON_ELEMENT: {
      if (!touching(this, other, &point, &normal)) return;
      Vector3 direction(1.0f, 0.0f, 0.0f);
      other->GetCurrentDirection(direction);
      contactWeaponElement(other, direction);
      // The element learns of the hit as it does when it finds the contact itself: a shot
      // that stops on contact stops here, and does not fly on through the machine, hurting
      // it again at every step inside.
      other->onCollision(this, point, normal, nullptr);
      return;
    }
    case MELEE_WEAPON: {
      auto* blade = dynamic_cast<MeleeWeapon*>(other);
      // The machine's own blade never hurts it.
      if (blade && blade->owner == getResourceHandle()) return;
      if (other->d_ownerHandle == getResourceHandle()) return;
      if (!touching(this, other, &point, &normal)) return;
      contactMeleeWeapon(other);
      return;
    }
    case WATER:
      if (!touching(this, other, &point, &normal)) return;
      other->onCollision(this, point, normal, nullptr);
      contactWater(other, point, normal);
      return;
    case GAME_CAMERA:
      other->onContact(this);
      return;
    default:
      break;
  }
  if (type == WRECK || type == ANIMAL_VADAD_DAMAGE_GENERIC_STATIC || isAnimalType(type)) {
    if (CComponent::isComponent(type)) {
      auto* component = dynamic_cast<CComponent*>(other);
      if (component && component->givesAmmoOnDeath()) return;
    }
    if (!d_pCollisionObject || !other->d_pCollisionObject) return;
    // Swept over the other's motion alone: with the machine's own step swept as well, its fall
    // tilted a side contact's normal up and the pushes lifted it up a unit's side. The other's
    // step motion is its own (a unit's speed is already per step, and scaled by the step's
    // seconds again it stood all but still in the test).
    Vector3 own(0.0f, 0.0f, 0.0f);
    Vector3 theirs = other->getStepMotion();
    LList intersections;
    float time = 0.0f;
    if (d_pCollisionObject->intersectTemporal(other->d_pCollisionObject, &own, &theirs, &point, &normal, &time,
                                              &intersections))
      contactSolid(other, point, normal, time, &intersections);
    deleteIntersectionList(&intersections);
    return;
  }
  if (touching(this, other, &point, &normal)) other->onCollision(this, point, normal, nullptr);
}

void AnimalVadad::onCollision(CGameObject* other, const Vector3& point, const Vector3& normal, LList* list) {
  if (!other) return;
  const std::uint32_t type = other->GetType();
  CVadadBrain* b = brain();
  switch (type) {
    case TREE_CLUMP:
      if (b && b->motion && getMoveMode() != CVadadMotion::MOVE_PLANE)
        b->motion->groundTypes.setGroundType(GROUND_TREES, 1.0f);
      return;
    case WEAPON_ELEMENT:
      contactWeaponElement(other, normal);
      return;
    case MELEE_WEAPON: {
      auto* blade = dynamic_cast<MeleeWeapon*>(other);
      if ((blade && blade->owner == getResourceHandle()) || other->d_ownerHandle == getResourceHandle()) return;
      contactMeleeWeapon(other);
      return;
    }
    case WATER:
      contactWater(other, point, normal);
      return;
    default:
      break;
  }
  if (type == WRECK || type == ANIMAL_VADAD_DAMAGE_GENERIC_STATIC || isAnimalType(type)) {
    // A crush is damage like any other: a machine that takes none (invulnerable, or the world's
  // damage off) is pushed aside, not killed.
  CWorldMgr* world = getWorldMgr();
  if (d_damageable && !isDead() && (!world || world->isDamageEnabled()) && isCrushedBy(other)) d_health = 0;
    if (b && b->motion) {
      b->motion->cancelContactImpulse(other);
      b->motion->keepSideImpulseLevel(point, b->cylinder.radius);
    }
    reportContacts(other, point, normal, 0.0f, list);
  }
}

// --- damage smoke ---

void AnimalVadad::updateDamageEffects() {
  CVadadBrain* b = brain();
  const std::int32_t mode = getMoveMode();
  if (b && b->particles && d_maxHealth > 0 && mode == d_previousMoveMode) {
    const std::int32_t p = d_health * 100 / d_maxHealth;
    CVadadMotion* m = b->motion;
    const Vector3 position = m ? m->worldPos() : d_position;
    const std::int32_t running = mode == CVadadMotion::MOVE_WALKER  ? MECH_DAMAGE
                                 : mode == CVadadMotion::MOVE_PLANE ? JET_DAMAGE
                                                                    : CHANGING_DAMAGE;
    if (running == JET_DAMAGE)
      b->particles->attachments[JET_DAMAGE_ANCHOR].points[0] = position;
    else
      b->particles->attachments[MECH_DAMAGE_ANCHOR].points[0] = d_hasHitPoint ? d_lastHitPoint : position;
    for (std::int32_t first : {MECH_DAMAGE, JET_DAMAGE, CHANGING_DAMAGE}) {
      if (first == running) continue;
      for (std::int32_t k = 0; k < 3; ++k) b->stopVadadParticle(first + k);
    }
    for (std::int32_t k = 0; k < 3; ++k) {
      if (damageEffectRuns(k, p))
        b->startVadadParticle(running + k);
      else
        b->stopVadadParticle(running + k);
    }
  }
  d_previousMoveMode = mode;
}
