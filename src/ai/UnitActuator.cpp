/*
 * Keeps the order state that the unit kinds share and answers questions about it. A request such
 * as moveDirect only records the goal, the state and some flags, which a kind's own per-frame step
 * can then act on; stop also halts the motion controller at once. Apart from body, the methods
 * that use the brain expect it to be set, while a missing motion controller is tolerated.
 */
#include "ai/UnitActuator.h"

#include "GameObjects/GameObjectBase.h"
#include "ai/AIBase.h"
#include "ai/ObjAnim.h"
#include "global/DebugText.h"
#include "global/ProjectData.h"

#include <cstdio>

namespace {
// Indexed directly by the state value, so the entries must follow the order of the ACT_ values.
const char* const kStateTexts[] = {
    "current state=MOVE",      "current state=MOVE_DIRECT", "current state=MOVE_PLAN",    "current state=LOOK_AT",
    "current state=LOOK",      "current state=ALARM",       "current state=ATTACK",       "current state=FEED_ON",
    "current state=FEED",      "current state=WAIT",        "current state=DIE",          "current state=TURN_TO_FACE",
    "current state=NONE",      "current state=STAND_FAST"};
}  // namespace

const char* unitActuatorStateText(std::int32_t state) {
  if (state < 0 || state > ACT_STAND_FAST) return "current state=FUCKED";
  return kStateTexts[state];
}

std::uint32_t CUnitActuator::now() { return getProjData()->getTime(); }

CGameObject* CUnitActuator::body() const { return d_pBrain ? d_pBrain->getOurGameObject() : nullptr; }

void CUnitActuator::stop() {
  if (CObjAnimInstance* motion = d_pBrain->getMotionController()) motion->stop();
  d_state = ACT_WAIT;
}

// The goal, heading, run flag and target keep their old values.
void CUnitActuator::reset() {
  d_state = ACT_NONE;
  d_orderTime = 0;
  d_newOrder = false;
  d_fired = false;
  d_aimPending = false;
  d_turnDone = false;
  d_moving = false;
}

bool CUnitActuator::isIdle() {
  if (d_state == ACT_NONE) return true;
  if (d_state != ACT_WAIT) return false;
  const CObjAnimInstance* motion = d_pBrain->getMotionController();
  // Without a motion controller a waiting unit never counts as idle.
  return motion && motion->d_physical.currentSpeed == 0.0f;
}

void CUnitActuator::moveDirect(const Vector3& position, std::uint32_t run) {
  d_goalPos = position;
  d_run = run != 0;
  d_state = ACT_MOVE_DIRECT;
  d_moving = true;
  d_newOrder = true;
}

void CUnitActuator::redirect(const Vector3& direction, const Vector3& goal) {
  if (d_state != ACT_MOVE) return;
  d_heading = direction;
  d_goalPos = goal;
  // The walking kinds walk straight once aligned: a new direction is aligned to anew.
  d_turnDone = false;
}

void CUnitActuator::look() {
  // The motion controller is not stopped here, so isIdle stays false until the body's speed
  // reaches 0.
  d_state = ACT_WAIT;
  d_run = false;
  d_gestureStarted = false;
}

std::int32_t CUnitActuator::drawDebug(std::int32_t x, std::int32_t y) {
  drawDebugText("Steg Actuator", x, y);
  drawDebugText(unitActuatorStateText(d_state), x + 4, y + 10);
  return y + 20;
}

bool CUnitActuator::isFacing(const Vector3& direction) const {
  const CObjAnimInstance* motion = d_pBrain->getMotionController();
  if (!motion) return false;
  Vector3 forward = motion->d_physical.forward;
  Vector3 wanted = direction;
  // Dropping the height lets a unit on a slope face a target above or below it. With the threshold
  // 0.9, 20 degrees off passes (cosine 0.94) and 30 degrees fails (0.87).
  forward.z = 0.0f;
  wanted.z = 0.0f;
  forward.normalise();
  wanted.normalise();
  return forward.dot(wanted) > facingThreshold();
}

bool isFriendlyBlocker(CGameObject* blocker, void* unit) {
  // The pointer must have been a CGameObject pointer when it became void, since the cast back
  // cannot adjust or check it.
  auto* me = static_cast<CGameObject*>(unit);
  if (!blocker || !me) return false;
  return blocker->d_team == me->d_team || me->d_team == 1;
}
