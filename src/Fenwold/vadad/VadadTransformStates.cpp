// The transformations between walker and plane.
#include "Fenwold/vadad/VadadTransformStates.h"

#include "FEGameLink/FEGameLink.h"
#include "Fenwold/kinematics/BehaveBody.h"
#include "Fenwold/vadad/Rumble.h"
#include "Fenwold/vadad/VadadAnimLink.h"
#include "Fenwold/vadad/VadadBrain.h"
#include "Fenwold/vadad/VadadMotion.h"
#include "Fenwold/vadad/VadadParticles.h"
#include "Fenwold/vadad/VadadSfxRegistry.h"
#include "Fenwold/vadad/VadadMotionActuator.h"
#include "Fenwold/vadad/weapons/VadadWeaponSet.h"

#include <cstdint>

namespace {
// The raw control-style setting whose players cycle weapons from the plane controls only.
constexpr std::int32_t RAW_STYLE_NO_WALKER_CYCLE = 4;
// Forward speed forced on the body while stopFlag is set; the negative sign makes it move
// backwards.
constexpr float BOUNCE_BACK_SPEED = -20.0f;
constexpr float TRANSFORM_DECELERATION = 150.0f;

std::int32_t rawControlStyle(std::int32_t player) {
  // An index outside the link's players yields 0, which is not the excluded style, so such a
  // machine can still cycle weapons during the change.
  if (player < 0 || player >= static_cast<std::int32_t>(LINK_PLAYERS)) return 0;
  return feLink().PlayerControlStyle[player];
}

void startRumble(CRumbleEffect* effect) {
  if (effect) effect->start();
}

void vadadTransformStatesSetInertias(CSmoothedInput& in, float rise, float fall) {
  in.m_riseTime = rise;
  in.m_fallTime = fall;
}
}  // namespace

// ---- to plane ----

bool CVadadTransformToPlaneState::test(CFStateData*) {
  if (brain->d_dead || !controls().pressed28(input())) return false;
  // Both transformations listen to the same control, and the move mode decides which one answers.
  // Accepting MOVE_TO_WALKER lets a change that is still under way be turned round.
  return brain->moveMode == CVadadMotion::MOVE_WALKER || brain->moveMode == CVadadMotion::MOVE_TO_WALKER;
}

bool CVadadTransformToPlaneState::begin(CFStateData* data) {
  CVadadMotion* m = motion();
  CMechData& r = m->record;
  CVadadMotionActuator* a = actuator();
  if (firstEntry) traceEntry("transform to plane");
  brain->transformPhase = 1;
  startRumble(brain->transformToPlaneRumble);
  m->closeSecondaryWeaponNow();
  if (firstEntry) {
    // Saved once: the repeated begins of a walker waiting to take off must not save the
    // transformation's own gravity over the walker's.
    savedGravity = r.Gravity;
    // r refers to the motion object's own record, so the changed gravity stays in force until end
    // writes savedGravity back.
    r.Gravity = r.TransformationGravity;
    if (a && (a->actuationState == CVadadMotionActuator::JUMP || a->actuationState == CVadadMotionActuator::TRANSFORM_TO_WALKER ||
              a->actuationState == CVadadMotionActuator::LANDING)) {
      // Decided on the first entry only. A walker on the ground calls enterJump below, and a
      // repeated begin that looked again could take that jump for an airborne start.
      startedAirborne = 1;
    }
  }
  // With the timer at 0, the first during with a 16 ms step brings it to -16 and triggers the
  // take-off at once.
  phaseTimerMs = 0;
  firstEntry = 0;
  if (startedAirborne) {
    airbornePhase = 1;
    data->type = CFStateData::DURING;
    return false;
  }
  if (a) a->enterJump();
  m->requestAnim(5);
  airbornePhase = 0;
  // Until the animation raises this flag, begin falls through to the end and returns true with
  // data->type untouched, which makes it run again. end clears the flag so the next transformation
  // waits anew.
  if (m->animLink && m->animLink->flags[0]) {
    data->type = CFStateData::DURING;
    m->inertiaMovement.setVerticalSpeed(r.WalkingTransformJumpSpeed);
    airbornePhase = 1;
    m->resetBank();
    // Checked here because play reports an unregistered sound as a failed assertion.
    if (CVadadSfxRegistry* sfx = brain->sfx; sfx && sfx->record(CVadadSfxRegistry::SFX_JUMP_START).registered) {
      sfx->play(CVadadSfxRegistry::SFX_JUMP_START, m->inertiaMovement.getPosition());
    }
    startRumble(brain->jumpRumble);
    return false;
  }
  feedDemands();
  return true;
}

bool CVadadTransformToPlaneState::sharedDefault(CFStateData*) {
  CVadadMotionActuator* a = actuator();
  // A living machine without an actuator is held in this state, since nothing can tell that the
  // change is done.
  return !brain->d_dead && !(a && a->isPlaneTransformDone());
}

bool CVadadTransformToPlaneState::during(CFStateData* data) {
  CVadadMotion* m = motion();
  // The take-off clears a finish left over from an earlier transformation.
  if (airbornePhase && m->animLink) m->animLink->flags[2] = 0;
  if (!sharedDefault(data)) {
    data->type = CFStateData::END;
    return false;
  }
  const CVadadControlRecord& c = controls();
  const CInputMap& in = input();
  m->inputYaw(c.stickAxis14(in) * 0.002f * m->record.FlyingYawSpeed);
  m->inputStrafe(0.0f);
  CVadadMotionActuator* a = actuator();
  // Walking demands carry on only through a jump begun on the ground; a machine that started
  // airborne is not fed them here.
  if (!startedAirborne && a && a->actuationState == CVadadMotionActuator::JUMP) feedDemands();
  phaseTimerMs -= static_cast<std::int32_t>(frameMs());
  if (airbornePhase && phaseTimerMs < 0) {
    if (a) a->enterTakeOff();
    // Cleared so that enterTakeOff is called once per transformation, although the timer keeps
    // running below zero.
    airbornePhase = 0;
  }
  if (CVadadWeaponSet* w = weaponSet()) {
    if (rawControlStyle(brain->d_playerIndex) != RAW_STYLE_NO_WALKER_CYCLE && c.pressed26(in)) {
      traceWeapon("cycleWeapon");
      w->cycleWeapon();
    }
    if (c.anySelection(in)) {
      traceWeapon("selectWeapon");
      w->selectWeaponByInput(in);
    }
  }
  return true;
}

bool CVadadTransformToPlaneState::end(CFStateData* data) {
  data->type = CFStateData::SELECT;
  CVadadMotion* m = motion();
  if (m->animLink) m->animLink->flags[0] = 0;
  // Lets the next begin save the gravity and look for an airborne start again.
  firstEntry = 1;
  startedAirborne = 0;
  brain->transformPhase = 0;
  // Runs after a finished change and after a death alike. begin must have run first, because
  // savedGravity starts at 0.
  m->record.Gravity = savedGravity;
  return false;
}

// ---- to walker ----

bool CVadadTransformToWalkerState::test(CFStateData*) {
  if (brain->d_dead || !controls().pressed28(input())) return false;
  return brain->moveMode == CVadadMotion::MOVE_PLANE || brain->moveMode == CVadadMotion::MOVE_TO_PLANE;
}

bool CVadadTransformToWalkerState::begin(CFStateData* data) {
  traceEntry("transform to walker");
  CVadadMotion* m = motion();
  const CMechData& r = m->record;
  brain->transformPhase = 2;
  startRumble(brain->transformToMechRumble);
  if (CVadadMotionActuator* a = actuator()) a->enterTransformToWalker();
  CBehaveBody& body = m->inertiaMovement;
  body.driveVertical(0.0f);
  vadadTransformStatesSetInertias(body.m_inputs[CBehaveBody::INPUT_YAW], r.FlyingYawTurnAccnInertia, r.FlyingYawTurnDccnInertia);
  vadadTransformStatesSetInertias(body.m_inputs[CBehaveBody::INPUT_PITCH], r.FlyingPitchTurnAccnInertia, r.FlyingPitchTurnDccnInertia);
  CSmoothedInput& forward = body.m_inputs[CBehaveBody::INPUT_FORWARD];
  forward.setLevel(r.FlyingAccnInertia);
  vadadTransformStatesSetInertias(forward, r.FlyingAccnInertia, r.FlyingDccnInertia);
  m->inputStrafe(0.0f);
  // Takes over the roll the body has now, so the bank angle agrees with it when the change starts.
  m->bankAngle = body.getRoll();
  targetSpeed = 0.0f;
  if (CVadadWeaponSet* w = weaponSet()) w->stopPlaneWeaponEffects();
  data->type = CFStateData::DURING;
  brain->stopVadadParticle(CVadadParticles::JET_VAPOUR_TRAIL);
  brain->stopVadadParticle(CVadadParticles::JET_BOOST);
  return false;
}

bool CVadadTransformToWalkerState::sharedDefault(CFStateData*) {
  if (brain->d_dead) return false;
  CVadadMotionActuator* a = actuator();
  if (!a || !a->isWalkerTransformDone()) return true;
  // Finished upside down, the torso ramps are still turning it over: wait for them.
  if (a->isUpright()) return false;
  // Both conditions must hold before the state lets go. upsideDownCorrection in end does nothing
  // while the torso ramp is unfinished, so leaving sooner would skip the flip.
  return !(a->torsoRampDone() && a->pitchRamp.done);
}

bool CVadadTransformToWalkerState::during(CFStateData* data) {
  if (!sharedDefault(data)) {
    data->type = CFStateData::END;
    return false;
  }
  CVadadMotion* m = motion();
  const CVadadControlRecord& c = controls();
  const CInputMap& in = input();
  m->inputYaw(c.stickAxis14(in) * 0.002f * m->record.FlyingYawSpeed);
  if (CVadadMotionActuator* a = actuator()) {
    // The ramps advance after the check above, so one that finishes in this update ends the state
    // in the next.
    a->rampTorso(frameMs(), CVadadMotionActuator::RAMP_ROLL);
    a->rampTorso(frameMs(), CVadadMotionActuator::RAMP_PITCH);
  }
  if (CVadadWeaponSet* w = weaponSet()) {
    if (c.pressed26(in)) {
      traceWeapon("cycleWeapon");
      w->cycleWeapon();
    }
    if (c.anySelection(in)) {
      traceWeapon("selectWeapon");
      w->selectWeaponByInput(in);
    }
  }
  CBehaveBody& body = m->inertiaMovement;
  if (m->stopFlag) {
    body.setForwardSpeed(BOUNCE_BACK_SPEED);
  } else {
    // begin set targetSpeed to 0, so without a stop the machine loses its flying speed step by
    // step rather than at once.
    body.setForwardSpeed(m->approachSpeed(body.m_forwardSpeed, targetSpeed, TRANSFORM_DECELERATION));
  }
  return true;
}

bool CVadadTransformToWalkerState::end(CFStateData* data) {
  // Needs the ramps finished, which sharedDefault ensures except after a death; then the angles
  // may stay as they are.
  upsideDownCorrection();
  brain->setMoveMode(CVadadMotion::MOVE_WALKER);
  brain->transformPhase = 0;
  // Counterpart of stopPlaneWeaponEffects in begin; it follows setMoveMode, so the weapon is
  // selected again with the walker mode already set.
  if (CVadadWeaponSet* w = weaponSet()) w->reselectCurrentWeapon();
  data->type = CFStateData::SELECT;
  return false;
}
