// The AI unit's body step and its stop and go requests (see the header).
#include "ai/Animal.h"

#include "ai/Actuator.h"
#include "GameManagement/GameObjectManager.h"
#include "ai/GenericStaticObject.h"
#include "ai/TurretController.h"
#include "ai/AnimScriptDef.h"
#include "ai/AttachedEffects.h"
#include "ai/ObjAnim.h"
#include "ai/PathFollower.h"
#include "global/ProjectData.h"
#include "utility/Assert.h"

#include <cmath>

namespace {

// Knock-back shrinks by this each step and ends below KNOCKBACK_END.
constexpr float KNOCKBACK_DECAY = 0.75f;
// Below this speed a unit counts as standing for its attached effects.
constexpr float ATTACHED_EFFECTS_MOVING_SPEED = 0.5f;
constexpr float KNOCKBACK_END = 0.1f;

}  // namespace

bool CAnimal::isHeld() {
  if (!d_pPathFollower) return d_stopRequested;
  if (!d_stopRequested) return false;
  if (d_stopWaypoint == -1) return true;
  if (!d_pPathFollower->isPathActive()) return false;
  return d_pPathFollower->d_targetWayPoint != d_stopWaypoint;
}

void CAnimal::stop(void* data) {
  ASSERT_TEXT(data, "pExtraData");
  if (!data) return;
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  d_stopRequested = true;
  if (bytes[0] == 0) {
    d_stopWaypoint = -1;
  } else {
    ASSERT_TEXT(d_pPathFollower, "this->getPathFollower()");
    ASSERT_TEXT(d_pPathFollower && d_pPathFollower->isPathActive(), "this->getPathFollower()->isPathActive()");
    d_stopWaypoint = d_pPathFollower ? d_pPathFollower->d_targetWayPoint : -1;
  }
  d_faceOnHold = bytes[1] != 0;
}

void CAnimal::go(void* data) {
  d_stopRequested = false;
  wakeUp(data);
}

void CAnimal::followedByOwner(std::uint32_t stepMs) {
  CResource* resource = nullptr;
  const bool acquired = theObjectManager && theObjectManager->acquireResource(d_ownerHandle, &resource) && resource;
  ASSERT_TEXT(acquired, "pResource");
  if (!acquired) return;
  ASSERT_TEXT(resource->getResourceType() == CResource::RESOURCETYPE_GAMEOBJECT,
              "pResource->getResourceType() == CResource::RESOURCETYPE_GAMEOBJECT");
  if (resource->getResourceType() != CResource::RESOURCETYPE_GAMEOBJECT) return;
  // The object that drives this body takes its place and carries its tree along.
  if (CGenericStaticObject* owner = CGenericStaticObject::from(static_cast<CGameObject*>(resource)))
    owner->positionAndAnimationStep(stepMs);
}

bool CAnimal::animate(std::uint32_t stepMs) {
  if (!d_enabled) {
    stopEngineSound();
    return false;
  }
  CObjAnimInstance* m = motion();
  if (!m) return false;
  m->frameStart();
  // The unit drives on to the waypoint it heads for and holds once the follower moves past it.
  // Without a stop request it holds while units may not move: until the player's machine is
  // built, and again during the camera sequence that clears the switch.
  bool held = false;
  if (d_stopRequested) {
    if (d_stopWaypoint != -1)
      ASSERT_TEXT(d_pPathFollower && d_pPathFollower->isPathActive(), "pathFollower");
    held = d_stopWaypoint == -1 || !d_pPathFollower || d_pPathFollower->d_targetWayPoint != d_stopWaypoint;
  } else {
    held = getProjData()->d_unitsMayMove == 0;
  }
  if (d_knockback) {
    if (d_pPathFollower && d_pPathFollower->isPathActive() && d_pPathFollower->d_outside) {
      d_knockbackVelocity = Vector3();
      d_knockback = false;
    }
    m->d_physical.position += d_knockbackVelocity;
    m->d_physical.boundsCentre = m->d_physical.position;
    d_knockbackVelocity *= KNOCKBACK_DECAY;
    if (m->d_physical.demandedSpeed == 0.0f) m->d_physical.demandedSpeed = 0.01f;
    m->followGround();
    const Vector3& k = d_knockbackVelocity;
    if (std::fabs(k.x) + std::fabs(k.y) + std::fabs(k.z) < 1e-6f || k.length() < KNOCKBACK_END) {
      d_knockbackVelocity = Vector3();
      d_knockback = false;
    }
  }
  if (d_pBrain) d_pBrain->actuate();
  updateEngineSound();
  d_centre = m->d_physical.d_boundsOffset + m->d_physical.position;
  if (held) {
    ASSERT_TEXT(d_pBrain && d_pBrain->d_pActuator, "d_pActuator");
    if (d_pBrain && d_pBrain->d_pActuator) d_pBrain->d_pActuator->stop();
    if (d_faceOnHold) m->d_physical.heading = m->d_physical.forward;
  }
  m->update();
  if (d_pTurretController && d_pBrain && d_pBrain->isOn()) d_pTurretController->update(stepMs);
  if (d_isVehicleBody) followedByOwner(stepMs);
  m->frameStart();
  if (d_pAttachedEffects) {
    float speed = 0.0f;
    GetCurrentSpeed(speed);
    // Whether the last pass drew the unit is the draw's, not the step's: a pass left undrawn
    // would stop its smoke and fire and change the world. The effects run as if drawn; the
    // effect manager hides them beyond their own distances.
    d_pAttachedEffects->update(!held && speed >= ATTACHED_EFFECTS_MOVING_SPEED, 0, true);
  }
  if (held) return false;
  if (d_pPathFollower && d_pBrain && d_pBrain->isOn()) d_pPathFollower->update();
  return true;
}
