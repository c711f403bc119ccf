/*
 * Gives actuators a printable state name and direct access to their body's position and heading.
 * Both getters return pointers into the motion controller, so a write through them changes its own
 * state, and they must not outlive it.
 */
#include "ai/Actuator.h"

#include "ai/AIBase.h"
#include "ai/ObjAnim.h"
#include "utility/Assert.h"

namespace {
// Indexed by EActuationState, so the order must match; a state added after ACT_STAND_FAST also
// needs the bound in actuationStateName raised.
const char* const kStateNames[] = {"MOVE", "MOVE_DIRECT", "MOVE_PLAN", "LOOK_AT", "LOOK",
                                   "ALARM", "ATTACK", "FEED_ON", "FEED", "WAIT",
                                   "DIE", "TURN_TO_FACE", "NONE", "STAND_FAST"};
}  // namespace

const char* actuationStateName(std::int32_t state) {
  if (state < 0 || state > ACT_STAND_FAST) return "?";
  return kStateNames[state];
}

CActuator::CActuator(CAIBase* brain) : CActuatorBase(brain), d_turnSpeed(0.0f) {
  ASSERT_TEXT(d_pBrain, "d_pBrain");
}

Vector3* CActuator::getMyPosition() const {
  CObjAnimInstance* motion = d_pBrain ? d_pBrain->getMotionController() : nullptr;
  ASSERT_TEXT(motion, "d_pMotion");
  return motion ? &motion->d_physical.position : nullptr;
}

Vector3* CActuator::getMyDirection() const {
  CObjAnimInstance* motion = d_pBrain ? d_pBrain->getMotionController() : nullptr;
  ASSERT_TEXT(motion, "d_pMotion");
  return motion ? &motion->d_physical.forward : nullptr;
}
