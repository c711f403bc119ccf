// The motion actuator's step: the motion object's walking, hovering or flying step for the
// actuation state, then the frame update and the aim points.
#include "Fenwold/vadad/VadadMotion.h"
#include "Fenwold/vadad/VadadMotionActuator.h"
#include "global/ProjectData.h"

namespace {
// The slide vector fades while the jets carry the machine.
constexpr float SLIDE_DECAY = 0.98f;
// The motion object's animation requests the states ask for each update.
constexpr std::int32_t ANIM_IDLE = 0, ANIM_WALK = 1, ANIM_TO_WALKER = 3, ANIM_TO_PLANE = 6;
}  // namespace

void CVadadMotionActuator::mechStep() {
  const std::uint32_t now = getProjData()->getTime();
  boostMeter.replenish(now);
  motion->jetBody.m_fuel.replenish(now);
  motion->walkUpdate();
}

void CVadadMotionActuator::jetStep() {
  motion->jetBody.m_fuel.replenish(getProjData()->getTime());
  motion->flyUpdate();
  CBehaveBody& body = motion->inertiaMovement;
  body.setPosition(motion->worldPos());
  body.m_auxiliary *= SLIDE_DECAY;
}

void CVadadMotionActuator::update() {
  // Without its model the machine is not in the world yet (or any more).
  if (!motion || !motion->getAnimInst()) return;
  bool hovering = false;
  // The legs follow the state: standing, walking, and the transformations, whose animation
  // events change the move mode.
  switch (actuationState) {
    case IDLE: motion->requestAnim(ANIM_IDLE); break;
    case WALK:
    case STRAFE: motion->requestAnim(ANIM_WALK); break;
    case TAKE_OFF: motion->requestAnim(ANIM_TO_PLANE); break;
    case TRANSFORM_TO_WALKER: motion->requestAnim(ANIM_TO_WALKER); break;
    default: break;
  }
  switch (actuationState) {
    case IDLE:
    case WALK:
    case JUMP:
    case STRAFE:
    case TAKE_OFF:
    case TRANSFORM_TO_WALKER:
    case GUARD:
    case LEAP_ATTACK:
    case LANDING:
    case DEATH:
      mechStep();
      break;
    case HOVER: {
      const std::uint32_t now = getProjData()->getTime();
      boostMeter.replenish(now);
      motion->jetBody.m_fuel.replenish(now);
      motion->hoverUpdate();
      motion->inertiaMovement.integrateYaw();
      hovering = true;
      break;
    }
    case FLYING:
    case ROLL:
    case 11:
    case CLIMB:
    case DIVE:
    case SELF_RIGHT:
      jetStep();
      break;
    default:  // 0 and the states that hold the machine still (5, 18)
      break;
  }
  motion->updatePhysicalParams(hovering);
  motion->updateAimPoints();
}
