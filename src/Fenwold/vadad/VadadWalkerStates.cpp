// The walker's ground states: idle, walk and strafe.
#include "Fenwold/kinematics/BehaveBody.h"
#include "Fenwold/flow/InputMap.h"
#include "Fenwold/vadad/VadadBrain.h"
#include "Fenwold/vadad/VadadMotion.h"
#include "Fenwold/vadad/VadadStates.h"
#include "Fenwold/vadad/VadadMotionActuator.h"
#include "Fenwold/vadad/weapons/VadadWeaponSet.h"

#include <cmath>

namespace {
// Jump tests read the first bank only.
bool vadadWalkerStatesFirstBank(std::uint32_t mask) { return mask && (mask & CInputMap::BANK1) == 0; }
}  // namespace

// ---- idle ----

bool CVadadIdleState::test(CFStateData*) {
  CVadadMotionActuator* a = actuator();
  if (brain->d_dead || brain->moveMode != 0 || !a) return false;
  // Idle stays out while the actuator is still turning into a walker or hovering, whatever the
  // controls say.
  if (a->actuationState == CVadadMotionActuator::TRANSFORM_TO_WALKER || a->actuationState == CVadadMotionActuator::HOVER) return false;
  const CVadadControlRecord& c = controls();
  const CInputMap& in = input();
  if (c.held3(in) || c.pressed28(in) || !c.bothBelow25(in)) return false;
  // A jump pressed is the jump state's and one held in the air the jet pack's; one held on the
  // ground (down from a jump or a landing with the key still held) leaves the walker standing,
  // where no other state would take it and the jet's flying state would begin every step.
  if (!vadadWalkerStatesFirstBank(brain->d_controls.mask[VC_JUMP])) return true;
  // Reached only with a jump mask that is not zero and has no BANK1 bit; the other masks have
  // already been accepted above.
  if (c.pressed(in, VC_JUMP)) return false;
  return !(c.active23(in) && !motion()->isNearGround());
}

bool CVadadIdleState::begin(CFStateData* data) {
  traceEntry("idle");
  if (CVadadMotionActuator* a = actuator()) a->enterIdle();
  // A press of control 28 ends idle only after a step in which it was seen released. The flag
  // starts at zero here, during raises it, and sharedDefault reads it.
  transformReleased = 0;
  motion()->startHoverSound();
  walkingSetUp();
  data->type = CFStateData::DURING;
  return false;
}

// The condition for staying in idle, looser than test: the move mode and the actuator's state are
// asked only on the way in. Death is checked before the blow, so it ends idle even in mid-swing.
bool CVadadIdleState::sharedDefault(CFStateData*) {
  if (brain->d_dead) return false;
  // The third blow swings the legs too: whatever the controls say, the machine stands it out.
  if (const CVadadWeaponSet* w = weaponSet(); w && w->isHandWeaponInThirdBlow()) return true;
  const CVadadControlRecord& c = controls();
  const CInputMap& in = input();
  if (transformReleased && c.pressed28(in)) return false;
  if (c.held3(in)) return false;
  // The absolute value makes both directions count alike: 30 and -30 reach the threshold, 24 does
  // not, and forwardFirm can waive it.
  if (std::fabs(c.linearAxis10(in)) >= 25.0f && !c.forwardFirm(in)) return false;
  return !(vadadWalkerStatesFirstBank(brain->d_controls.mask[VC_JUMP]) && c.pressed(in, VC_JUMP));
}

bool CVadadIdleState::during(CFStateData* data) {
  const CVadadControlRecord& c = controls();
  const CInputMap& in = input();
  // Noted before sharedDefault runs, because that reads the flag in this same step.
  if (!c.pressed28(in)) transformReleased = 1;
  if (!sharedDefault(data)) {
    data->type = CFStateData::END;
    return false;
  }
  CVadadMotionActuator* a = actuator();
  // Without an actuator the state goes on but gives no demands and skips the weapon controls.
  if (!a) return true;
  // Zeroes are written on each step so that a demand set by walk or strafe does not carry on while
  // standing.
  a->setForwardDemand(0.0f);
  a->setStrafeDemand(0.0f);
  if (brain->d_controlStyle == VADAD_STYLE_SINGLE_STICK) {
    // The factor 0.002 is 1/500, so an axis reading of 500 asks for exactly WalkingTurnSpeed and
    // 250 for half of it.
    a->setTurnDemand(c.curvedAxis0(in) * motion()->record.WalkingTurnSpeed * 0.002f);
  } else {
    // Standing still the body turns at once, not through the actuator's smoothing.
    motion()->inertiaMovement.setYawRate(walkerSteeringYaw(true, true));
    if (brain->d_autoAimEnabled && brain->isAimIndicatorOn()) motion()->updateFreeAim(0.0f, 0.0f);
  }
  walkerWeaponControls(false);
  return true;
}

bool CVadadIdleState::end(CFStateData* data) {
  walkingCleanUp(data);
  return false;
}

// ---- walk ----

bool CVadadWalkState::test(CFStateData*) {
  // Serves both as the entry condition and, through during, as the condition for walking on. It
  // also has a side effect: a step with active23 off raises jumpReleased.
  CVadadMotionActuator* a = actuator();
  if (brain->d_dead || !a || a->actuationState == CVadadMotionActuator::TRANSFORM_TO_WALKER) return false;
  if (brain->moveMode != 0 || a->actuationState == CVadadMotionActuator::HOVER) return false;
  const CVadadControlRecord& c = controls();
  const CInputMap& in = input();
  if (c.pressed28(in) && transformReleased) return false;
  if (!c.active23(in)) jumpReleased = 1;
  if (c.held3(in)) return false;
  // A control 23 still active from before the walk began does not end it. It must be seen off
  // once, and then its next activation does.
  if (jumpReleased && a->actuationState == CVadadMotionActuator::WALK && c.active23(in)) return false;
  if (a->actuationState == CVadadMotionActuator::JUMP && !motion()->isNearGround()) return false;
  // With the controls let go the walk lasts while the body still moves faster than 1.0 in either
  // direction, so it slows down inside this state.
  return c.anyPositive10(in) || std::fabs(motion()->inertiaMovement.m_forwardSpeed) > 1.0f;
}

bool CVadadWalkState::begin(CFStateData* data) {
  traceEntry("walk");
  // Must be WALK for the jumpReleased check in test to apply from the next step on.
  if (CVadadMotionActuator* a = actuator()) a->actuationState = CVadadMotionActuator::WALK;
  jumpReleased = 0;
  transformReleased = 0;
  walkingSetUp();
  data->type = CFStateData::DURING;
  return false;
}

bool CVadadWalkState::during(CFStateData* data) {
  const CVadadControlRecord& c = controls();
  const CInputMap& in = input();
  if (!c.pressed28(in)) transformReleased = 1;
  // A true answer also guarantees an actuator, which is why the pointer below is used without a
  // check.
  if (!test(data)) {
    data->type = CFStateData::END;
    return false;
  }
  CVadadMotionActuator* a = actuator();
  a->setStrafeDemand(0.0f);
  // The negative factor turns the axis round: a reading of -500 gives plus WalkingSpeedMps, and
  // 250 gives minus half of it.
  a->setForwardDemand(c.linearAxis10(in) * motion()->record.WalkingSpeedMps * -0.002f);
  walkerSteering();
  walkerWeaponControls(false);
  return true;
}

bool CVadadWalkState::end(CFStateData* data) {
  walkingCleanUp(data);
  return false;
}

// ---- strafe ----

bool CVadadStrafeState::test(CFStateData* data) {
  if (brain->d_dead || brain->moveMode != 0) return false;
  if (controls().pressed28(input())) return false;
  return sharedDefault(data);
}

// Shared by test and during, so entering and staying obey the same control rules; test adds the
// move mode.
bool CVadadStrafeState::sharedDefault(CFStateData*) {
  CVadadMotionActuator* a = actuator();
  if (brain->d_dead || !a) return false;
  if (a->actuationState == CVadadMotionActuator::JUMP && !motion()->isNearGround()) return false;
  const CVadadControlRecord& c = controls();
  const CInputMap& in = input();
  if (vadadWalkerStatesFirstBank(brain->d_controls.mask[VC_JUMP]) && c.pressed(in, VC_JUMP)) return false;
  if (c.pressed28(in)) return false;
  // Once held3 lets go, a firm forward keeps the strafe going until the side speed is exactly
  // zero.
  return c.held3(in) || (c.forwardFirm(in) && motion()->inertiaMovement.m_sideSpeed != 0.0f);
}

bool CVadadStrafeState::begin(CFStateData* data) {
  traceEntry("strafe");
  if (CVadadMotionActuator* a = actuator()) a->enterStrafe();
  CVadadMotion* m = motion();
  CBehaveBody& body = m->inertiaMovement;
  // In these styles zero rise and fall times take the smoothing out of free-aim pitch and body
  // yaw, so steering follows the input at once.
  if (twinOrMouseStyle()) {
    CSmoothedInput& pitch = m->freeAimMovement.m_inputs[CBehaveBody::INPUT_PITCH];
    pitch.m_riseTime = pitch.m_fallTime = 0.0f;
    CSmoothedInput& turn = body.m_inputs[CBehaveBody::INPUT_YAW];
    turn.m_riseTime = turn.m_fallTime = 0.0f;
  }
  // Angles and rates are cleared together; a rate left over would tilt the levelled body again.
  body.setRoll(0.0f);
  body.setPitch(0.0f);
  body.setPitchRate(0.0f);
  body.setRollRate(0.0f);
  data->type = CFStateData::DURING;
  return false;
}

bool CVadadStrafeState::during(CFStateData* data) {
  // Also covers a missing actuator, so the pointer fetched below needs no check of its own.
  if (!sharedDefault(data)) {
    data->type = CFStateData::END;
    return false;
  }
  const CVadadControlRecord& c = controls();
  const CInputMap& in = input();
  CVadadMotionActuator* a = actuator();
  // The strafe demand has no speed factor: a reading of 250 asks for 0.5, while the same reading
  // on the forward axis asks for minus half of WalkingSpeedMps.
  a->setStrafeDemand(c.linearAxis4(in) * 0.002f);
  a->setForwardDemand(c.linearAxis10(in) * motion()->record.WalkingSpeedMps * -0.002f);
  if (brain->d_controlStyle == VADAD_STYLE_SINGLE_STICK) {
    a->setTurnDemand(0.0f);  // the turn axis drives the strafe in this style
  } else {
    // Here the yaw goes through the actuator as a demand, unlike idle, which sets the body's rate
    // directly.
    a->setTurnDemand(walkerSteeringYaw(false, true));
  }
  walkerWeaponControls(true);
  return true;
}

bool CVadadStrafeState::end(CFStateData* data) {
  walkingCleanUp(data);
  return false;
}
