/*
 * Steers a body to a point by writing action values into an input map, one step per update call.
 * The caller picks the state after start; the code itself only ever moves it on to RELEASED, from
 * TURN once facing the target or from WALK on arrival. Positions are read live through a pointer
 * into the motion controller, so that controller must outlive the walk.
 */
#include "ai/WalkDirectly.h"

#include "Fenwold/flow/InputMap.h"
#include "ai/AIBase.h"
#include "ai/ObjAnim.h"
#include "utility/Log.h"
#include "global/ProjectMaths.h"
#include "utility/Assert.h"
#include "utility/FatalStop.h"

CWalkDirectly::CWalkDirectly(const CLandValidate* pLandValidate) : d_pLandValidate(pLandValidate) {
  ASSERT_TEXT(d_pLandValidate, "pLandValidate");
  clear();
}

// Leaves the state, brain, position pointer and actions as they were.
void CWalkDirectly::clear() {
  d_target = Vector3(0.0f, 0.0f, 0.0f);
  d_turnStarted = false;
  d_lastCos = 0.0f;
  d_lastCross = 0.0f;
  d_stepTime = RESET_STEP_TIME;
}

void CWalkDirectly::start(CAIBase* pBrain, const Vector3& target, const TActions& actions) {
  ASSERT_TEXT(pBrain, "pBrain");
  d_pBrain = pBrain;
  ASSERT_TEXT(pBrain && pBrain->getMotionController(), "d_pBrain->getMotionController()");
  if (!pBrain || !pBrain->getMotionController()) return;
  d_pPosition = &pBrain->getMotionController()->d_physical.position;
  d_target = target;
  d_actions = actions;
  // Lets the new walk steer again, since WALK stops steering once this flag is set.
  d_turnStarted = false;
}

void CWalkDirectly::release(CInputMap& map) const {
  map.setActionValue(0.0f, forwardAction());
  map.setActionValue(0.0f, d_run ? d_actions.runLeft : d_actions.walkLeft);
  map.setActionValue(0.0f, d_run ? d_actions.runRight : d_actions.walkRight);
}

// Works on the ground plane, so height differences don't affect the turn. Facing (1, 0) with the
// target towards (0, 1) gives cosine 0 and cross 1, so left gets 500 and right 0. A cross of
// exactly 0 outside the facing cone, the target straight behind, turns right.
bool CWalkDirectly::steer(CInputMap& map) {
  const CObjAnimInstance* motion = d_pBrain->getMotionController();
  Vector3 facing = motion->d_physical.forward;
  Vector3 toTarget = d_target - *d_pPosition;
  facing.z = 0.0f;
  toTarget.z = 0.0f;
  facing.normalise();
  toTarget.normalise();
  d_lastCos = facing.dot(toTarget);
  d_lastCross = facing.x * toTarget.y - facing.y * toTarget.x;
  const std::uint32_t left = d_run ? d_actions.runLeft : d_actions.walkLeft;
  const std::uint32_t right = d_run ? d_actions.runRight : d_actions.walkRight;
  if (d_lastCos > FACING_COS) {
    map.setActionValue(0.0f, left);
    map.setActionValue(0.0f, right);
    return true;
  }
  // z is up: a positive cross product means the target lies to the left (anticlockwise).
  map.setActionValue(d_lastCross > 0.0f ? PRESS : 0.0f, left);
  map.setActionValue(d_lastCross > 0.0f ? 0.0f : PRESS, right);
  return false;
}

void CWalkDirectly::update(bool run, CInputMap& map, bool second) {
  ASSERT_TEXT(d_pBrain, "d_pBrain");
  ASSERT_TEXT(d_pBrain && d_pBrain->getMotionController(), "d_pBrain->getMotionController()");
  map.reset();
  // Set before the switch, because release, steer and forwardAction choose the walking or running
  // actions by it.
  d_run = run;
  d_second = second;
  if (!d_pBrain || !d_pBrain->getMotionController() || !d_pPosition) return;
  switch (d_state) {
    case IDLE:
      break;
    case RELEASED:
      release(map);
      break;
    case TURN:
      if (steer(map)) d_state = RELEASED;
      break;
    case WALK:
      // Tested before steering, so a walk that begins within range presses nothing.
      if (isWithinDistance(*d_pPosition, d_target, ARRIVAL_DISTANCE)) {
        release(map);
        d_state = RELEASED;
        break;
      }
      // Forward is pressed even while still turning, so the body walks a curve until it first
      // faces the target.
      if (!d_turnStarted && steer(map)) d_turnStarted = true;
      map.setActionValue(PRESS, forwardAction());
      break;
    case CREEP:
      // No steering or arrival test here or in FORWARD: both go on until the caller changes the
      // state.
      map.setActionValue(CREEP_PRESS, forwardAction());
      break;
    case FORWARD:
      map.setActionValue(PRESS, forwardAction());
      break;
    default:
      debugPrintf(~0u, "ai walk directly error");
      ASSERT_TEXT(0, "0");
      fatalStop("A direct walk is in an unknown state");
  }
}
