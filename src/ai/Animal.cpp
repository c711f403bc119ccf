// The AI unit: construction, destruction, the game-object queries and damage (see the header).
#include "ai/Animal.h"
#include "ai/KillTrace.h"
#include "ai/TurretController.h"
#include "ai/AIWeapon.h"
#include "ai/AttachedEffects.h"
#include "weapons/Weapon.h"

#include "GameManagement/GameObjectManager.h"
#include "GameObjects/CollisionObject.h"
#include "ai/Actuator.h"
#include "ai/AnimScriptDef.h"
#include "ai/AnimalMgr.h"
#include "ai/Herd.h"
#include "ai/ObjAnim.h"
#include "ai/PathFollower.h"
#include "ai/WorldState.h"
#include "global/ProjectData.h"
#include "platform/crt/Crt.h"
#include "utility/Assert.h"

#include <cmath>
#include <cstdio>

namespace {

// A sum of vectors whose absolute components add up to this or less has no direction.
constexpr float NO_DIRECTION = 1e-6f;

// Summing absolute components avoids a square root; callers ask this before dividing by a length,
// so a zero vector is never normalised.
bool hasDirection(const Vector3& v) { return std::fabs(v.x) + std::fabs(v.y) + std::fabs(v.z) > NO_DIRECTION; }

}  // namespace

CAnimal::CAnimal() { d_enabled = true; }

CAnimal::~CAnimal() {
  if (d_pDeathWeapon) {
    // The destructor is called by hand and freeWeapon then takes the storage, so this weapon must
    // not also go through delete.
    d_pDeathWeapon->~Weapon();
    freeWeapon(d_pDeathWeapon);
  }
  d_pDeathWeapon = nullptr;
  delete d_pAttachedEffects;
  d_pAttachedEffects = nullptr;
  // Only a unit that was counted gives its place back, so one deleted before it was counted leaves
  // s_numEnemies alone.
  if (d_countedEnemy) {
    ASSERT_TEXT(s_numEnemies > 0, "s_numEnemies>0");
    if (s_numEnemies > 0) --s_numEnemies;
    d_countedEnemy = false;
  }
  if (theObjectManager) {
    if (d_pCollision2) theObjectManager->releaseResource(d_pCollision2->getResourceHandle());
    // A vehicle body does not release its collision object here, and its pointer is left as it
    // stands; the second collision object is released for either kind.
    if (d_pCollisionObject && !d_isVehicleBody)
      theObjectManager->releaseResource(d_pCollisionObject->getResourceHandle());
  }
  d_pCollision2 = nullptr;
  if (!d_isVehicleBody) d_pCollisionObject = nullptr;
  delete d_pBrain;
  // From here on motion() returns null, so the remaining steps cannot reach the deleted motion
  // controller.
  d_pBrain = nullptr;
  if (d_pWeaponDesc) {
    d_pWeaponDesc->release();
    delete d_pWeaponDesc;
    d_pWeaponDesc = nullptr;
  }
  if (d_pMyHerd && theObjectManager) {
    CResource* herd = nullptr;
    std::uint32_t handle = d_herdHandle;
    // The herd is touched only when the handle still resolves to the same object. If it resolves
    // to nothing or to another object, d_pMyHerd is stale and is merely dropped.
    if (handle && theObjectManager->acquireResource(handle, &herd) && herd == d_pMyHerd) d_pMyHerd->removeAnimal(this);
  } else if (d_pMyHerd) {
    // No object manager: the level's managers are being deleted in id order, the herds' (0x03)
    // after the units' (0x02), so the herd is still there to leave and need not be left with
    // members when it goes.
    d_pMyHerd->removeAnimal(this);
  }
  d_pMyHerd = nullptr;
  if (d_pAnimalMgr) d_pAnimalMgr->removeAnimal(this);
  d_pWeapon = nullptr;
  delete d_pTurretController;
  d_pTurretController = nullptr;
  stopEngineSound();
}

bool CAnimal::isAnimal(std::uint32_t typeId) {
  if (isAnimalType(typeId)) return true;
  // These ids are recognised as non-animals and answer false quietly. An id in neither group, such
  // as 0x02000000 if isAnimalType refuses it, is reported by the assert and answers false as well.
  const bool known = (typeId >= 0x01000000 && typeId <= 0x01000007) || typeId == 0x01000009 ||
                     typeId == 0x0100000B || typeId == 0x04000000 || typeId == 0x04000001 ||
                     (typeId >= 0x06000001 && typeId <= 0x06000006);
  if (!known) {
    char message[64];
    std::snprintf(message, sizeof message, "unknown object type %i", static_cast<int>(typeId));
    ASSERTMSG(0, message);
  }
  return false;
}

// Null whenever there is no brain, so callers test the result before reading d_physical.
CObjAnimInstance* CAnimal::motion() const { return d_pBrain ? d_pBrain->getMotionController() : nullptr; }

std::uint32_t CAnimal::stepLengthMs() {
  const std::uint32_t step = getProjData()->getFrameTime();
  // A zero frame time becomes 1 ms, which keeps the per-step speeds of the walker classes from
  // collapsing to zero.
  return step ? step : 1;
}

// The scale picks the unit of time: 1 gives the velocity as the motion stores it, while step/1000
// gives the distance per logic step. Speed 200 with scale 0.05 yields a vector of length 10 along
// a unit forward.
Vector3 CAnimal::motionVelocity(float scale) const {
  CObjAnimInstance* m = motion();
  if (!m) return Vector3();
  return m->d_physical.forward * (m->d_physical.currentSpeed * scale);
}

void CAnimal::update(std::uint32_t) {
  if (d_enabled && d_pBrain) d_pBrain->updateAI();
}

void CAnimal::render() {
  CObjAnimInstance* m = motion();
  if (!d_enabled || d_isVehicleBody || !m || !d_pDef) return;
  m->setVisibilityDistances(d_pDef->aiDef.d_fadeDistance, d_pDef->aiDef.d_drawDistance);
  m->render();
}

// Units without a motion controller or a visual share the key 0.
std::uint32_t CAnimal::getRenderKey() {
  CObjAnimInstance* m = motion();
  void* visual = m ? m->getVisual() : nullptr;
  const auto bits = reinterpret_cast<std::uintptr_t>(visual);
  // Equal for equal visuals: the pointer folded to 32 bits.
  return static_cast<std::uint32_t>(bits ^ (bits >> 32));
}

void CAnimal::initialiseForNetwork() {
  // An object made from a network create message: no brain and no manager, a plain body
  // that others still collide with (a sphere of radius 100 about its centre).
  d_enabled = true;
  if (!d_pCollisionObject) createCollision(nullptr);
}

bool CAnimal::GetCurrentPosition(Vector3& out) {
  CObjAnimInstance* m = motion();
  if (!m) return false;
  out = m->d_physical.position;
  return true;
}

bool CAnimal::GetCurrentDirection(Vector3& out) {
  CObjAnimInstance* m = motion();
  if (!m) return false;
  if (!d_knockback) {
    out = m->d_physical.forward;
    return true;
  }
  // Knockback is kept apart from the motion's own speed, so the two are added before normalising.
  // If they cancel out, the x axis is reported rather than a division by zero.
  const Vector3 sum = motionVelocity(1.0f) + d_knockbackVelocity;
  out = hasDirection(sum) ? sum * (1.0f / sum.length()) : Vector3(1.0f, 0.0f, 0.0f);
  return true;
}

bool CAnimal::isTrackable() {
  if (!d_pBrain || d_isVehicleBody) return false;
  CWorldState* ws = d_pBrain->d_pWorldState;
  // A brain without a world state counts as alive here, as it does in isDead.
  return !(ws && ws->d_amDead);
}

bool CAnimal::isTargetable() { return !d_isVehicleBody; }

bool CAnimal::GetCurrentSpeed(float& out) {
  CObjAnimInstance* m = motion();
  if (!m) return false;
  if (!d_knockback) {
    out = m->d_physical.currentSpeed;
    return true;
  }
  Vector3 v;
  // The length of the sum is needed, not the sum of lengths: moving at 10 with a knockback of 10
  // straight back gives 0, not 20.
  GetCurrentVelocity(v);
  out = v.length();
  return true;
}

bool CAnimal::getOrientation(const Matrix3x3** out) {
  CObjAnimInstance* m = motion();
  if (!m) return false;
  *out = &m->d_physical.orientation;
  return true;
}

// Answers true even without a motion controller; the velocity is then zero plus any knockback.
bool CAnimal::GetCurrentVelocity(Vector3& out) {
  out = motionVelocity(1.0f);
  if (d_knockback) out += d_knockbackVelocity;
  return true;
}

float CAnimal::getFadeDistance() {
  ASSERT_TEXT(d_pDef, "this->d_pDef");
  return d_pDef ? d_pDef->aiDef.d_fadeDistance : 0.0f;
}

// The draw distance is its own value: answering the fade distance here would cut units off
// at the distance where they only start to fade.
float CAnimal::getDrawDistance() {
  ASSERT_TEXT(d_pDef, "this->d_pDef");
  return d_pDef ? d_pDef->aiDef.d_drawDistance : 0.0f;
}

void CAnimal::addVelocity(float* change) {
  if (GetType() == ANIMAL_VADAD || !change) return;
  d_knockbackVelocity += Vector3(change[0], change[1], change[2]);
  // A dead unit still accumulates the change, but without the flag the direction, speed and
  // velocity queries leave it out.
  if (!isDead()) d_knockback = true;
}

void CAnimal::setVelocity(float* velocity) {
  if (GetType() == ANIMAL_VADAD || !velocity) return;
  // Only the difference from the motion's own velocity is stored, so that GetCurrentVelocity
  // returns the requested value. Moving at (10,0,0) and asked for (4,0,0), the unit stores
  // (-6,0,0).
  d_knockbackVelocity = Vector3(velocity[0], velocity[1], velocity[2]) - motionVelocity(1.0f);
  if (!isDead()) d_knockback = true;
}

bool CAnimal::isDead() {
  if (GetType() == ANIMAL_VADAD || !d_pBrain || !d_pBrain->d_pWorldState) return false;
  return d_pBrain->d_pWorldState->d_amDead;
}

void CAnimal::takeDamage(float amount, CGameObject* source) {
  if (GetType() == ANIMAL_VADAD) return;
  if (amount > 0.0f) traceShotHit(this, source);
  // The cast drops the fraction, so a hit of 0.9 costs no health and one of 7.8 costs 7.
  d_health -= static_cast<std::int32_t>(amount);
  if (d_health < 0) d_health = 0;
  if (source && d_pBrain && source->d_team == UNIT_TEAM_PLAYER) d_pBrain->d_playerHitTime = getProjData()->getTime();
  const float minDistance = d_pDef ? d_pDef->aiDef.d_minDistance : 0.0f;
  if (d_health > 0) {
    if (crt::rand() % 200 == 1) playSound(CAnimalDefReader::SAMPLE_PAIN, false, minDistance, -1.0f);
    return;
  }
  // Read before d_amDead is set below: the trace, the kill report and the death sound then happen
  // once, however many hits land on the body afterwards.
  const bool wasDead = isDead();
  if (!wasDead) traceKill(this, source);
  if (source && !wasDead) source->reportKill(this);
  if (!wasDead) {
    if (d_pBrain && d_pBrain->d_pWorldState) d_pBrain->d_pWorldState->d_amDead = true;
    playSound(CAnimalDefReader::SAMPLE_DEATH, false, minDistance, -1.0f);
  }
  stopEngineSound();
  d_knockback = false;
}

void CAnimal::die(void*) {
  ASSERT_TEXT(d_pBrain, "d_pBrain");
  if (!d_pBrain) return;
  ASSERT_TEXT(d_pBrain->d_pActuator, "d_pBrain->getActuator()");
  ASSERT_TEXT(d_pBrain->d_pWorldState, "d_pBrain->getWorldState()");
  // Zero health means the death has already been handled, by an earlier call or by takeDamage, so
  // the actuator is not told again.
  if (d_health == 0) return;
  d_health = 0;
  if (d_pBrain->d_pWorldState) d_pBrain->d_pWorldState->d_amDead = true;
  if (auto* actuator = dynamic_cast<CActuator*>(d_pBrain->d_pActuator)) actuator->die();
}

void CAnimal::hide(void*) {
  if (d_pBrain) d_pBrain->shutDown(true);
  // Clearing d_enabled stops both thinking and drawing; goToSleep shuts the brain down too but
  // leaves this flag alone.
  d_enabled = false;
}

void CAnimal::wakeUp(void*) {
  if (d_pBrain) d_pBrain->restart();
  d_enabled = true;
  d_knockback = false;
  if (CObjAnimInstance* m = motion()) {
    // The unit wakes at rest: speeds, hold and ground contact from before the sleep are cleared,
    // and the update time is set to now so that it does not date from before the sleep.
    m->d_physical.demandedSpeed = 0.0f;
    m->d_physical.currentSpeed = 0.0f;
    m->d_physical.lastUpdateTime = getProjData()->getTime();
    m->d_physical.hold = 0;
    m->d_physical.groundContact = 0;
  }
  if (d_pBrain && d_pBrain->d_pActuator) d_pBrain->d_pActuator->reset();
  if (d_pPathFollower) d_pPathFollower->update();
}

void CAnimal::reveal(void* data) {
  wakeUp(data);
  // Stamped after wakeUp, so the fade-in starts from the moment the unit is back.
  if (CObjAnimInstance* m = motion()) m->d_fadeInStart = getProjData()->getTime();
}

void CAnimal::goToSleep(void*) {
  if (d_pBrain) d_pBrain->shutDown(true);
}

