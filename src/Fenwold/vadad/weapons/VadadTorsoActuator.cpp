// The torso actuator: aim states, aim distance, the aim ray and the HUD's aim flags.
#include "Fenwold/vadad/weapons/VadadTorsoActuator.h"

#include "Fenwold/vadad/weapons/AutoAimTracker.h"
#include "Fenwold/camera/GameCamera.h"
#include "Fenwold/flow/GameLogic.h"
#include "Fenwold/flow/GameStartup.h"
#include "Fenwold/flow/InGameFrame.h"
#include "Fenwold/vadad/VadadBrain.h"
#include "Fenwold/vadad/VadadControls.h"
#include "Fenwold/vadad/VadadCursorAim.h"
#include "Fenwold/vadad/VadadMotion.h"
#include "Fenwold/vadad/VadadMotionActuator.h"
#include "GameManagement/GameObjectManager.h"
#include "GameObjects/CollisionObject.h"
#include "GameObjects/CollisionRay.h"
#include "GameObjects/GameObjectBase.h"
#include "R3Adudez/SceneCore.h"
#include "ai/AIMap.h"
#include "ai/WorldMgr.h"
#include "global/ProjectData.h"
#include "global/WorldObjectBuffer.h"
#include "utility/Assert.h"
#include "weapons/WeaponDesc.h"

#include <cmath>

namespace {

// Works out once a frame where the player's guns point. update first settles the aim distance,
// then lets the aim state move the free aim or the body, and finally has placeAimRay choose a ray
// and castAimRay find what it meets. The order matters, because the ray may be drawn through the
// free aim point that was just moved. The aim flags are cleared at the start of each update and
// only raised afterwards. The result for the rest of the machine is aimPoint, together with the
// ray kept in the brain.
constexpr std::uint32_t FIRED_ELEMENT_TYPE = 0x1000004;
constexpr std::uint32_t MELEE_WEAPON_TYPE = 0x1000005;
constexpr std::uint32_t GAME_CAMERA_TYPE = 0x6000006;
constexpr std::int32_t MOVE_MODE_PLANE = 3;
constexpr std::int32_t TRANSFORM_TO_PLANE = 1;
constexpr std::int32_t TRANSFORM_TO_MECH = 2;

float vadadTorsoActuatorLengthOf(const Vector3& v) {
  const float sq = v.lengthSquared();
  return sq == 0.0f ? 0.0f : std::sqrt(sq);
}

// A zero vector comes back unchanged, which avoids a division by zero.
Vector3 unit(const Vector3& v) {
  const float l = vadadTorsoActuatorLengthOf(v);
  return l == 0.0f ? v : v * (1.0f / l);
}

// A hit too near the eye is moved out along the ray so the guns do not cross right ahead.
Vector3 pushedOut(const Vector3& start, const Vector3& hit) {
  const Vector3 d = hit - start;
  // A hit exactly at the start has no direction and stays there; castAimRay then drops it because
  // it does not lie ahead.
  if (d.lengthSquared() < CVadadTorsoActuator::NEAR_HIT_SQUARED)
    return start + unit(d) * CVadadTorsoActuator::NEAR_HIT_DISTANCE;
  return hit;
}

// Styles 0 (twin stick) and 5 (keyboard and mouse) can aim by hand.
bool handAimStyle(const CVadadBrain& b) {
  return b.d_controlStyle == VADAD_STYLE_TWIN_STICK || b.d_controlStyle == VADAD_STYLE_KEYBOARD_MOUSE;
}

bool autoAimOffStyle(const CVadadBrain& b) { return handAimStyle(b) && b.d_autoAimEnabled == 0; }

// A running transformation outweighs moveMode: on the way to mech already counts as mech, on the
// way to plane no longer does.
bool inMechModes(const CVadadBrain& b) {
  return (b.moveMode == 0 || b.moveMode == 2 || b.transformPhase == TRANSFORM_TO_MECH) &&
         b.transformPhase != TRANSFORM_TO_PLANE;
}

// Null covers a missing manager, a failed acquisition and a resource that is not a game object, so
// callers need a single test.
CGameObject* vadadTorsoActuatorAcquireObject(std::uint32_t handle) {
  CResource* r = nullptr;
  if (!theObjectManager || !theObjectManager->acquireResource(handle, &r) || !r) return nullptr;
  return dynamic_cast<CGameObject*>(r);
}

}  // namespace

CVadadTorsoActuator::CVadadTorsoActuator(CVadadBrain* brain) : d_pBrain(brain), d_pTracker(new CAutoAimTracker(2)) {}

CVadadTorsoActuator::~CVadadTorsoActuator() { delete d_pTracker; }

void CVadadTorsoActuator::setAutoAimParams(const TAutoAim& autoAim) {
  if (!d_pTracker) return;
  const float defaultRange = d_pBrain && d_pBrain->motion ? d_pBrain->motion->record.TargetFarDistance : 10000.0f;
  d_pTracker->setSettings(autoAim, defaultRange);
}

void CVadadTorsoActuator::beginFreeAim() {
  CVadadMotionActuator* a = d_pBrain ? d_pBrain->d_pActuator : nullptr;
  CVadadMotion* m = d_pBrain ? d_pBrain->motion : nullptr;
  if (a && m) {
    const CMechData& r = m->record;
    const float forward = m->inertiaMovement.m_forwardSpeed, sideways = m->inertiaMovement.m_sideSpeed;
    // A speed exactly at the limit is kept.
    a->forwardDemand = std::fabs(forward) < r.WalkingSpeedMps * r.FreeAimAllowWalkThreshold ? 0.0f : forward;
    // Each axis is judged alone and keeps its sign. With a limit of 5, a speed of 4.9 becomes 0
    // while -6 stays -6.
    a->strafeDemand = std::fabs(sideways) < r.WalkingStrafeSpeed * r.FreeAimAllowStrafeThreshold ? 0.0f : sideways;
  }
  d_state = FREE_AIM;
}

void CVadadTorsoActuator::stopAiming() {
  // update still casts the aim ray in this state; it just stops moving the free aim and the body.
  d_state = NONE;
  if (d_pTracker) d_pTracker->aimPoint = Vector3(0.0f, 0.0f, -10000.0f);
}

// From 1000 toward 2000 the results are 1200, then 1360. The step is cut to whole units, so it
// becomes 0 once the gap is below 5 and the distance rests just short of the maximum. A distance
// above the maximum shrinks in the same way.
std::int32_t CVadadTorsoActuator::approachMaxDistance(std::int32_t distance, float maxLength) {
  return distance - static_cast<std::int32_t>(-0.2f * (maxLength - static_cast<float>(distance)));
}

// False for states 1 to 6 and 17 only; in those update lets the player or the tracker aim, in the
// others the aim stays level with the body.
bool CVadadTorsoActuator::levelsInMotionState(std::int32_t s) { return s <= 0 || (s > 6 && s != 17); }

void CVadadTorsoActuator::update() {
  CVadadBrain& b = *d_pBrain;
  ASSERTMSG(b.d_pActuator, "d_pActuator");
  CVadadMotion* m = b.motion;

  // Without auto-aim the aim reaches out toward the longest ray a fifth of the way a frame.
  float rayLength;
  if (handAimStyle(b) && (b.d_autoAimEnabled == 0 || b.moveMode == MOVE_MODE_PLANE)) {
    d_aimDistance = approachMaxDistance(d_aimDistance, b.d_aimRay.maxLength);
    d_pTracker->range = static_cast<float>(d_aimDistance);
    rayLength = b.d_aimRay.maxLength;
  } else {
    // Follows the tracker's range so that a later change to aiming by hand starts from the current
    // distance without a jump.
    d_aimDistance = static_cast<std::int32_t>(d_pTracker->range);
    rayLength = d_pTracker->range;
  }

  // Cleared before the aim step because the code below only ever sets these flags.
  d_aimTooHigh = 0;
  d_outOfRange = 0;

  if (m) {
    switch (d_state) {
      case FREE_AIM:
        m->placeFreeAimPoint(d_pTracker->range);
        // Here the body turns to the free aim's yaw; FOLLOW_BODY does the reverse and copies the
        // body's yaw to the free aim.
        m->inertiaMovement.setYaw(m->freeAimMovement.getYaw());
        m->inertiaMovement.updateVectors();
        break;
      case FOLLOW_BODY: {
        const std::int32_t s = b.d_pActuator ? b.d_pActuator->actuationState : 0;
        if (levelsInMotionState(s)) {
          m->syncFreeAimToBody(d_pTracker->range);
        } else if (autoAimOffStyle(b)) {
          // With auto-aim off the tracker is not run, so only its range is used to place the
          // point.
          m->placeFreeAimPoint(d_pTracker->range);
        } else if (!autoAimStep()) {
          m->syncFreeAimToBody(d_pTracker->range);
        }
        m->freeAimMovement.setYaw(m->inertiaMovement.getYaw());
        break;
      }
      default:
        break;
    }
  }

  // The current weapon's own height limit.
  WeaponDesc* weapon = inMechModes(b) ? b.currentMechWeapon : b.currentPlaneWeapon;
  if (weapon && weapon->targetTooHigh) d_aimTooHigh = 1;

  // Comes last because the ray may run through the free aim point moved above.
  placeAimRay(rayLength);
}

// The ray has three sources: the camera rig's view while gameCameraSwitch is off, the cursor for
// keyboard and mouse, and otherwise the line from the game camera to the free aim point.
void CVadadTorsoActuator::placeAimRay(float rayLength) {
  CVadadBrain& b = *d_pBrain;
  CVadadMotion* m = b.motion;
  CGameLogic* logic = getProjData() ? getProjData()->getGameLogic() : nullptr;
  CGamePlayer* player = logic && b.d_playerIndex >= 0 && b.d_playerIndex < CGameLogic::MAX_PLAYERS
                            ? &logic->players[b.d_playerIndex]
                            : nullptr;
  TVadadAimRay& ray = b.d_aimRay;
  Vector3 eye;
  if (player) eye = player->cameraRig.m_eye;
  float length = ray.length;
  if (!inGameFrameState().gameCameraSwitch) {
    if (player) player->cameraRig.getViewDirection(&ray.direction);
    ray.start = eye;
  } else {
    length = rayLength;
    if (b.d_controlStyle == VADAD_STYLE_KEYBOARD_MOUSE) {
      const CInputMap* input = b.playerInputMap();
      const float mx = input ? input->m_mouseX : 0.0f, my = input ? input->m_mouseY : 0.0f;
      if (!cursorAimRay(player ? player->gameCamera : nullptr, mx, my, &ray.start, &ray.direction)) {
        // No game camera to aim through: straight ahead of the eye.
        if (player) player->cameraRig.getViewDirection(&ray.direction);
        ray.start = eye;
      }
    } else {
      // Without a game camera the start keeps the value of the previous frame.
      if (player && player->gameCamera) ray.start = player->gameCamera->m_position;
      if (m) ray.direction = unit(m->freeAimMovement.getPosition() - ray.start);
    }
  }
  // The ray itself keeps the brain's length; the point aimed at without a hit lies at the
  // chosen distance.
  const Vector3 defaultPoint = eye + ray.direction * length;
  // Distance from the ray's start to the machine. Hits no farther than this are ignored, so an
  // object between camera and machine does not draw the aim.
  const float nearLimit = m ? vadadTorsoActuatorLengthOf(ray.start - m->getReferencePoint()) : 0.0f;
  castAimRay(ray.start, ray.direction, ray.length, nearLimit, b.worldObjects, defaultPoint);
}

// True only for a hit on an object. A hit on the map moves aimPoint as well but still returns
// false, and with no hit at all aimPoint is defaultPoint.
bool CVadadTorsoActuator::castAimRay(const Vector3& start, const Vector3& direction, float length, float nearLimit,
                                     const CWorldObjectBuffer* buffer, const Vector3& defaultPoint) {
  aimPoint = defaultPoint;
  // The ray is built from pointers, so it gets local copies that live as long as it does.
  Vector3 s = start, d = direction;
  CCollisionRay ray(&s, &d, length);
  // Starting at the full length rejects hits at or beyond the end of the ray.
  float best = length;
  bool hit = false;
  for (std::int32_t i = 0; buffer && i < buffer->getCount(); ++i) {
    TWorldObjectEntry entry;
    if (!buffer->getEntry(i, &entry)) continue;
    CGameObject* object = vadadTorsoActuatorAcquireObject(entry.handle);
    if (!object || !object->d_enabled || !object->d_pCollisionObject) continue;
    const std::uint32_t type = object->GetType();
    if (type == FIRED_ELEMENT_TYPE || type == MELEE_WEAPON_TYPE || type == GAME_CAMERA_TYPE) continue;
    Vector3 point, normal;
    if (!object->d_pCollisionObject->intersect(&ray, &point, &normal, nullptr)) continue;
    // Moved out before measuring, so a very near hit competes with its new distance rather than
    // its real one.
    point = pushedOut(start, point);
    const Vector3 toHit = point - start;
    const float t = vadadTorsoActuatorLengthOf(toHit);
    if (toHit.dot(direction) > 0.0f && t < best && t > nearLimit) {
      best = t;
      aimPoint = point;
      hit = true;
    }
  }
  if (hit) return true;

  // The map is asked only when no object qualified, so an object hit takes precedence over the
  // ground.
  CAIMap* map = getWorldMgr() ? getWorldMgr()->getAIMap() : nullptr;
  Vector3 point, normal;
  std::int32_t distance = 0;
  if (map && map->intersectRay(start, direction, static_cast<std::int32_t>(length), &point, &normal, &distance))
    aimPoint = pushedOut(start, point);
  return false;
}

// False means the tracker gave no aim this frame, or there is no motion; update then levels the
// free aim with the body.
bool CVadadTorsoActuator::autoAimStep() {
  CVadadBrain& b = *d_pBrain;
  CVadadMotion* m = b.motion;
  if (!m) return false;
  d_pTracker->doLineOfSight = m->record.AutoAimDoLOS != 0 ? 1 : 0;
  const Vector3 from = m->aimPointB;  // the aim origin, in world units
  // Firing keeps the current target.
  std::int32_t reselect = 1;
  if (const CInputMap* input = b.playerInputMap())
    reselect = b.d_controls.active6(*input) ? 0 : 1;
  const std::uint32_t stepMs = getProjData() ? getProjData()->getFrameTime() : 0;
  if (!d_pTracker->update(from, m->inertiaMovement.getYaw(), m->freeAimMovement.getPitch(), &d_targetHandle, stepMs,
                          b.worldObjects, b.aimExcludedHandle, 0, reselect))
    return false;
  m->freeAimMovement.setPitch(d_pTracker->pitch);
  m->placeFreeAimPoint(d_pTracker->range);

  WeaponDesc* weapon = b.currentMechWeapon;
  // The limits are checked only against a target being held, not while the tracker is returning.
  if (inMechModes(b) && d_pTracker->hasTarget && !d_pTracker->returning && weapon) {
    CGameObject* target = vadadTorsoActuatorAcquireObject(d_targetHandle);
    Vector3 at;
    if (target && target->GetCurrentPosition(at)) {
      // Only height above aimPointA counts: with a limit of 500 and aimPointA at 100, a target at
      // 650 is 550 above it and sets the flag.
      if (at.z - m->aimPointA.z > weapon->maxTargetHeight) d_aimTooHigh = 1;
      float maxRange = 0.0f;
      // A weapon that reports no maximum range never sets d_outOfRange. Neither flag stops the
      // aim; the step still succeeds.
      if (weapon->getElementMaxRange(&maxRange, 0) && vadadTorsoActuatorLengthOf(at - m->aimPointA) > maxRange) d_outOfRange = 1;
    }
  }
  return true;
}
