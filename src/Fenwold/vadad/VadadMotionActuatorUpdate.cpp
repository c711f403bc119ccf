// The motion actuator's step: the animations the actuation state asks for, the motion
// object's walking, hovering or flying step for it, then the frame update and the aim points.
#include "Fenwold/vadad/AnimAccess.h"
#include "Fenwold/vadad/VadadAnimControl.h"
#include "Fenwold/vadad/VadadAnimLink.h"
#include "Fenwold/vadad/VadadBrain.h"
#include "Fenwold/vadad/VadadMotion.h"
#include "Fenwold/vadad/VadadMotionActuator.h"
#include "global/ProjectData.h"
#include "utility/Log.h"

namespace {
// The slide vector fades while the jets carry the machine.
constexpr float VADAD_MOTION_ACTUATOR_UPDATE_SLIDE_DECAY = 0.98f;
// The motion object's animation requests the states ask for each update.
constexpr std::int32_t ANIM_IDLE = 0, ANIM_WALK = 1, ANIM_TO_WALKER = 3, ANIM_TO_PLANE = 6;
// The machine's own animation states: the hand weapon's third blow on the torso and the
// legs' part of it, the guard, and the leap attack's legs and torso.
constexpr std::int32_t THIRD_BLOW = 6, THIRD_BLOW_LEGS = 9, GUARD_POSE = 12, LEAP_LEGS = 9, LEAP_TORSO = 10;
// QUARNEL_TRACE follows the walker through the air a step at a time: "air <actuation state>
// z <feet> ground <ground under them> time <ms>" after each step of a jump, a leap, a hover or
// a landing, and after any other walker step that leaves it off the ground.
void traceAirStep(const CVadadBrain* brain, const CVadadMotion& m, std::int32_t state) {
  if (!traceEnabled() || !brain || !brain->tracesPlay() || m.moveMode != CVadadMotion::MOVE_WALKER) return;
  if (state != CVadadMotionActuator::JUMP && state != CVadadMotionActuator::LEAP_ATTACK &&
      state != CVadadMotionActuator::HOVER && state != CVadadMotionActuator::LANDING && m.isNearGround())
    return;
  trace("air %d z %.2f ground %.2f time %u", static_cast<int>(state), static_cast<double>(m.getReferencePoint().z),
        static_cast<double>(m.groundContact.getHeight()), static_cast<unsigned>(getProjData()->getTime()));
}
}  // namespace

void CVadadMotionActuator::requestOwnAnimations() {
  switch (actuationState) {
    case IDLE:
      // The third blow of the hand weapon carries the legs with it: standing waits for it.
      if (motion->torsoPlays(THIRD_BLOW))
        motion->requestAnimState(THIRD_BLOW_LEGS);
      else
        motion->requestAnim(ANIM_IDLE);
      break;
    case WALK:
    case STRAFE: motion->requestAnim(ANIM_WALK); break;
    case TAKE_OFF: motion->requestAnim(ANIM_TO_PLANE); break;
    case TRANSFORM_TO_WALKER: motion->requestAnim(ANIM_TO_WALKER); break;
    case GUARD:
      // The legs' model holds the guard forwards while the torso raises it.
      if (CAnimInstance* model = motion->getAnimInst()) {
        if (!motion->legsPlay(GUARD_POSE)) model->playOnce(GUARD_POSE);
      }
      motion->requestAnimState(GUARD_POSE);
      break;
    case LEAP_ATTACK: {
      // Both parts of the leap last its animation time.
      if (CVadadAnimControl* control = motion->animLink ? motion->animLink->control() : nullptr) {
        const auto ms = static_cast<float>(motion->record.MeleeJumpAttackAnimationDuration);
        if (CAnimAccess* legs = control->legs()) legs->SetAnimPlayTime(LEAP_LEGS, ms);
        if (CAnimAccess* torso = control->torso()) torso->SetAnimPlayTime(LEAP_TORSO, ms);
      }
      motion->requestAnimState(LEAP_LEGS);
      motion->requestAnimState(LEAP_TORSO);
      break;
    }
    default:
      break;  // the hover, the jet and the landing ask for theirs in their own states
  }
}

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
  body.m_auxiliary *= VADAD_MOTION_ACTUATOR_UPDATE_SLIDE_DECAY;
}

void CVadadMotionActuator::update() {
  // Without its model the machine is not in the world yet (or any more).
  if (!motion || !motion->getAnimInst()) return;
  bool hovering = false;
  requestOwnAnimations();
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
  traceAirStep(brain, *motion, actuationState);
}
