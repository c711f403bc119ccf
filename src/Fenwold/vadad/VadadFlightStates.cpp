// The plane's flight states: flying, barrel rolls, climb, dive and self-right.
#include "Fenwold/vadad/VadadFlightStates.h"

#include "Fenwold/kinematics/BehaveBody.h"
#include "Fenwold/vadad/VadadBrain.h"
#include "Fenwold/vadad/VadadMotion.h"
#include "Fenwold/vadad/VadadParticles.h"
#include "Fenwold/vadad/VadadMotionActuator.h"
#include "Fenwold/vadad/weapons/VadadWeaponSet.h"

#include <cmath>
#include <numbers>

namespace {
constexpr float VADAD_FLIGHT_STATES_PI = std::numbers::pi_v<float>;
constexpr float TWO_PI = 2.0f * VADAD_FLIGHT_STATES_PI;

void setInertias(CSmoothedInput& in, float rise, float fall) {
  in.m_riseTime = rise;
  in.m_fallTime = fall;
}

// The share of the remaining gap for this update when timeLeft seconds remain after it.
// With no time left the step closes the gap: dividing by a zero or negative remainder would
// give an infinite step or one in the wrong direction.
float stepToward(float gap, float dt, float timeLeft) { return timeLeft > 0.0f ? gap * dt / timeLeft : gap; }

// Used on entry to manoeuvres that start without a turn. The level of the smoothed yaw input is
// cleared as well as the drive, so an earlier turn does not fade out into the manoeuvre.
void driveYawToZero(CBehaveBody& body) {
  body.driveYaw(0.0f);
  body.m_inputs[CBehaveBody::INPUT_YAW].clearLevel();
}
}  // namespace

// ---- flying ----

bool CVadadFlyingState::test(CFStateData*) {
  // during() calls test() again on each step, so this list of refusals both bars the state and
  // ends it. They include the conditions on which the rolls, self-right, climb and dive start.
  if (brain->d_dead) return false;
  const CVadadControlRecord& c = controls();
  const CInputMap& in = input();
  if (c.combo19(in) || c.combo20(in) || c.pressed28(in)) return false;
  CVadadMotionActuator* a = actuator();
  if (a && a->selfRightTimer.expired) return false;
  // Above the ceiling the climb cannot start, so the up manoeuvre does not end the flight.
  if (referenceHeight() < ceiling() && c.combo21(in)) return false;
  if (c.combo22(in)) return false;
  return brain->moveMode == CVadadMotion::MOVE_PLANE;
}

bool CVadadFlyingState::begin(CFStateData* data) {
  traceEntry("flying");
  CVadadMotion* m = motion();
  const CMechData& r = m->record;
  CVadadMotionActuator* a = actuator();
  if (a) a->enterFlying();
  restoreAimOffset();
  m->offsetB = Vector3{0.0f, 0.0f, m->offsetA.z};
  CBehaveBody& body = m->inertiaMovement;
  setInertias(body.m_inputs[CBehaveBody::INPUT_YAW], r.FlyingYawTurnAccnInertia, r.FlyingYawTurnDccnInertia);
  setInertias(body.m_inputs[CBehaveBody::INPUT_PITCH], r.FlyingPitchTurnAccnInertia, r.FlyingPitchTurnDccnInertia);
  setInertias(body.m_inputs[CBehaveBody::INPUT_FORWARD], r.FlyingAccnInertia, r.FlyingDccnInertia);
  if (a) a->boostActive = a->brakeActive = 0;
  if (CVadadWeaponSet* w = weaponSet()) w->setHandMode(CVadadWeaponSet::HAND_PLANE);
  brain->startVadadParticle(CVadadParticles::JET_VAPOUR_TRAIL);
  // A phase ends by writing the next one to data->type and returning false; during() returns true
  // while the state goes on.
  data->type = CFStateData::DURING;
  return false;
}

bool CVadadFlyingState::during(CFStateData* data) {
  if (!test(data)) {
    data->type = CFStateData::END;
    return false;
  }
  CVadadMotion* m = motion();
  CVadadMotionActuator* a = actuator();
  if (a) a->planeThrottle();
  m->inertiaMovement.driveSideways(0.0f);
  planePitch(false);
  float y = controls().stickAxis14(input());
  if (brain->d_controlStyle == VADAD_STYLE_KEYBOARD_MOUSE && !brain->directWalkFlag) y = brain->mouseYawInput(y, 350.0f);
  // Upside down the stick turns the other way round so that it still turns toward its side.
  const float scale = (!a || a->isUpright()) ? 0.002f : -0.002f;
  // 0.002 is 1/500, so a full axis of 500 gives the whole FlyingYawSpeed and 125 a quarter of it.
  // Without an actuator the plane counts as upright.
  m->inputYaw(y * scale * m->record.FlyingYawSpeed);
  m->updateBank();
  if (a) a->planeControls();
  planeWeaponControls();
  return true;
}

bool CVadadFlyingState::end(CFStateData* data) {
  restoreAimOffset();
  motion()->inertiaMovement.setPitchRate(0.0f);
  data->type = CFStateData::SELECT;
  return false;
}

// ---- barrel rolls ----

bool CVadadRollState::test(CFStateData*) {
  if (brain->d_dead) return false;
  const CVadadControlRecord& c = controls();
  const CInputMap& in = input();
  if (c.pressed28(in) || brain->moveMode != CVadadMotion::MOVE_PLANE) return false;
  // One class rolls both ways: the sign of d_direction picks the left or right combo here and the
  // direction of the turn in during().
  return d_direction < 0.0f ? c.combo19(in) : c.combo20(in);
}

bool CVadadRollState::begin(CFStateData* data) {
  traceEntry(d_direction < 0.0f ? "roll left" : "roll right");
  CVadadMotion* m = motion();
  const CMechData& r = m->record;
  if (CVadadMotionActuator* a = actuator()) a->enterRoll();
  restoreAimOffset();
  elapsed = 0.0f;
  rollStep = r.FlyingStrafeDuration > 0.0f ? TWO_PI / r.FlyingStrafeDuration * stepSeconds() : 0.0f;
  startRoll = m->inertiaMovement.getRoll();
  accumulatedRoll = 0.0f;
  setInertias(m->inertiaMovement.m_inputs[CBehaveBody::INPUT_SIDEWAYS], r.FlyingStrafeAccnInertia,
              r.FlyingStrafeDccnInertia);
  data->type = CFStateData::DURING;
  return false;
}

bool CVadadRollState::during(CFStateData* data) {
  const CVadadControlRecord& c = controls();
  const CInputMap& in = input();
  if (c.pressed28(in)) {
    data->type = CFStateData::END;
    return false;
  }
  CVadadMotion* m = motion();
  const CMechData& r = m->record;
  CBehaveBody& body = m->inertiaMovement;
  CVadadMotionActuator* a = actuator();
  m->inputYaw(0.0f);
  if (a) a->planeControls();
  planePitch(true);
  // Tested before the step is worked out: a duration of 0 ends the roll on its first update, and
  // elapsed grows only after a step has been made.
  if (elapsed >= r.FlyingStrafeDuration) {
    body.driveRoll(0.0f);
    body.driveSideways(0.0f);
    data->type = CFStateData::END;
    return false;
  }
  const float dt = stepSeconds();
  // Worked out again from this update's step time. With a duration of 1 s and steps of 0.02 s each
  // step is 2 pi * 0.02, about 0.126 rad.
  rollStep = r.FlyingStrafeDuration > 0.0f ? d_direction * TWO_PI / r.FlyingStrafeDuration * dt : 0.0f;
  accumulatedRoll += rollStep;
  // Exactly one turn however the steps add up.
  body.setRoll(std::fabs(accumulatedRoll) > TWO_PI ? startRoll + d_direction * TWO_PI : body.getRoll() + rollStep);
  // s is signed, left negative, and shifts the strafe between 0 and twice FlyingStrafeSpeed. At a
  // speed of 100, full left gives s = -100 and so 200 in a left roll, but 0 in a right roll.
  const float s = c.stickAxis14(in) * 0.002f * r.FlyingStrafeSpeed;
  const bool upright = !a || a->isUpright();
  float strafe;
  if (d_direction < 0.0f) {
    strafe = r.FlyingStrafeSpeed - s;
    if (upright) strafe = -strafe;
  } else {
    strafe = r.FlyingStrafeSpeed + s;
    if (!upright) strafe = -strafe;
  }
  body.driveSideways(strafe);
  elapsed += dt;
  planeWeaponControls();
  return true;
}

bool CVadadRollState::end(CFStateData* data) {
  restoreAimOffset();
  data->type = CFStateData::SELECT;
  return false;
}

// ---- climb and dive ----

bool CVadadLoopState::manoeuvreWanted(bool up) const {
  const bool swapped = brain->d_invertAim == 2 || brain->d_invertAim == 3;
  // With swapped set the two directions change places: up and swapped both true are equal, so a
  // climb waits for combo22, the down direction.
  return up != swapped ? controls().combo21(input()) : controls().combo22(input());
}

CVadadLoopState::TTimes CVadadClimbState::times() const {
  const CMechData& r = motion()->record;
  // Filled by position, so the order must follow the members of TTimes; the dive below uses the
  // same order.
  return {r.FlyingClimbTime, r.FlyingClimbRollTime, r.FlyingClimbDelayRollTime, r.FlyingClimbDelayClimbTime,
          r.FlyingClimbHoldCameraTime};
}

CVadadLoopState::TTimes CVadadDiveState::times() const {
  const CMechData& r = motion()->record;
  return {r.FlyingDiveTime, r.FlyingDiveRollTime, r.FlyingDiveDelayRollTime, r.FlyingDiveDelayDiveTime,
          r.FlyingDiveHoldCameraTime};
}

bool CVadadClimbState::test(CFStateData*) {
  if (brain->d_dead || referenceHeight() > ceiling()) return false;
  if (controls().pressed28(input())) return false;
  return brain->moveMode == CVadadMotion::MOVE_PLANE && manoeuvreWanted(true);
}

bool CVadadDiveState::test(CFStateData*) {
  if (brain->d_dead || controls().pressed28(input())) return false;
  return brain->moveMode == CVadadMotion::MOVE_PLANE && manoeuvreWanted(false);
}

bool CVadadLoopState::begin(CFStateData* data) {
  traceEntry(isDive() ? "dive" : "climb");
  if (CVadadMotionActuator* a = actuator()) isDive() ? a->enterDive() : a->enterClimb();
  restoreAimOffset();
  const TTimes t = times();
  // Roll and pitch count down independently, each after its own delay, so they may overlap or
  // follow one another as the record's times say.
  pitchTimeLeft = t.pitch;
  rollTimeLeft = t.roll;
  rollDelayLeft = t.rollDelay;
  pitchDelayLeft = t.pitchDelay;
  holdCameraLeft = t.holdCamera;
  CBehaveBody& body = motion()->inertiaMovement;
  startPitch = body.getPitch();
  startRoll = body.getRoll();
  pitchStep = rollStep = accumulatedPitch = accumulatedRoll = 0.0f;
  driveYawToZero(body);
  data->type = CFStateData::DURING;
  return false;
}

bool CVadadLoopState::during(CFStateData* data) {
  // Leaving here skips the rewriting of the angles at the end, so the body keeps the attitude it
  // has reached.
  if (controls().pressed28(input())) {
    data->type = CFStateData::END;
    return false;
  }
  CVadadMotion* m = motion();
  CBehaveBody& body = m->inertiaMovement;
  const float dt = stepSeconds();
  const bool dive = isDive();
  m->inputForward(m->record.FlyingSpeed);
  m->inputPitch(0.0f);
  m->inputYaw(0.0f);
  body.driveRoll(0.0f);

  // The half roll.
  if (rollDelayLeft > 0.0f) {
    // The step that uses up the delay does not turn yet: with a delay of 0.03 and steps of 0.02
    // two steps wait and the third starts the roll. The pitch delay works the same way.
    rollDelayLeft -= dt;
    if (!dive) m->updateBank();
  } else if (rollTimeLeft > 0.0f) {
    // Time is taken off before stepToward(), so the gap closes one step early. With 0.5 s left and
    // steps of 0.1 s the first step is a quarter of the gap (0.1 / 0.4), and three more equal ones
    // finish it.
    rollTimeLeft -= dt;
    // The climb turns by pi from where it began. The dive turns by -(startRoll + pi), which from
    // startRoll ends at -pi, the same attitude as pi.
    const float gap = dive ? -(startRoll + VADAD_FLIGHT_STATES_PI + accumulatedRoll) : VADAD_FLIGHT_STATES_PI - accumulatedRoll;
    rollStep = stepToward(gap, dt, rollTimeLeft);
    accumulatedRoll += rollStep;
    body.setRoll(std::fabs(accumulatedRoll) > VADAD_FLIGHT_STATES_PI ? VADAD_FLIGHT_STATES_PI : body.getRoll() + rollStep);
  }

  // The half loop: the climb pitches the nose up through pi, the dive down.
  if (pitchDelayLeft > 0.0f) {
    pitchDelayLeft -= dt;
  } else if (pitchTimeLeft > 0.0f) {
    pitchTimeLeft -= dt;
    const float gap = dive ? VADAD_FLIGHT_STATES_PI - accumulatedPitch : -(accumulatedPitch + VADAD_FLIGHT_STATES_PI);
    pitchStep = stepToward(gap, dt, pitchTimeLeft);
    accumulatedPitch += pitchStep;
    const bool over = dive ? accumulatedPitch > VADAD_FLIGHT_STATES_PI : std::fabs(accumulatedPitch) > VADAD_FLIGHT_STATES_PI;
    // The climb's overshoot uses + pi as well: startPitch - pi and startPitch + pi are a full turn
    // apart and so the same attitude.
    body.setPitch(over ? startPitch + VADAD_FLIGHT_STATES_PI : body.getPitch() + pitchStep);
  }

  // Both turns done. (A time that runs out at exactly 0 is done too: the steps stop there, so
  // waiting for it to go below 0 would hold the machine in the manoeuvre for good.)
  if (pitchTimeLeft <= 0.0f && rollTimeLeft <= 0.0f) {
    // The hold starts only when both turns are done. It is reduced and tested in the same step, so
    // a hold no longer than one step ends at once.
    if (holdCameraLeft > 0.0f) holdCameraLeft -= dt;
    if (holdCameraLeft <= 0.0f) {
      // Over the top: the same attitude read the right way up, facing back.
      body.setPitch(-startPitch);
      // Roll and pitch each turned by pi equal a yaw of pi with the pitch negated. Pitch, yaw and
      // roll must therefore be rewritten together; any one alone would turn the machine visibly.
      const float yaw = body.getYaw() + VADAD_FLIGHT_STATES_PI;
      m->freeAimMovement.setYaw(yaw);
      body.setYaw(yaw);
      body.setRoll(0.0f);
      if (dive) m->clearBank();
      data->type = CFStateData::END;
      return false;
    }
  }
  planeWeaponControls();
  if (CVadadMotionActuator* a = actuator()) a->planeControls();
  return true;
}

bool CVadadLoopState::end(CFStateData* data) {
  restoreAimOffset();
  data->type = CFStateData::SELECT;
  return false;
}

// ---- self-right ----

bool CVadadSelfRightState::test(CFStateData*) {
  if (brain->d_dead || motion()->isNearGround() || controls().pressed28(input())) return false;
  CVadadMotionActuator* a = actuator();
  // The expired timer that ends flying is what starts this state; without an actuator there is no
  // timer to read, so it cannot start.
  return brain->moveMode == CVadadMotion::MOVE_PLANE && a && a->selfRightTimer.expired;
}

bool CVadadSelfRightState::begin(CFStateData* data) {
  traceEntry("self-right");
  if (CVadadMotionActuator* a = actuator()) a->enterSelfRight();
  restoreAimOffset();
  driveYawToZero(motion()->inertiaMovement);
  data->type = CFStateData::DURING;
  return false;
}

bool CVadadSelfRightState::during(CFStateData* data) {
  const CVadadControlRecord& c = controls();
  const CInputMap& in = input();
  if (c.pressed28(in)) {
    data->type = CFStateData::END;
    return false;
  }
  CVadadMotion* m = motion();
  const CMechData& r = m->record;
  CBehaveBody& body = m->inertiaMovement;
  CVadadMotionActuator* a = actuator();
  m->inputForward(r.FlyingSpeed);
  body.driveRoll(0.0f);
  if (a) a->planeControls();
  m->inputPitch(c.stickAxis12(in) * 0.002f * r.FlyingYawSpeed);
  m->inputYaw(c.stickAxis14(in) * 0.002f * r.FlyingPitchSpeed);
  if (!a) return true;
  a->rampTorso(frameMs(), CVadadMotionActuator::RAMP_ROLL);
  if (a->torsoRampDone()) {
    // Rolled through pi: the same attitude read the right way up.
    body.setPitch(-(body.getPitch() + VADAD_FLIGHT_STATES_PI));
    // Read back from the body after it is set, so that the two movements agree. A pitch of pi with
    // a roll of pi becomes a pitch of -2 pi, which is level, with the roll at 0 and the heading
    // turned by pi.
    m->freeAimMovement.setPitch(body.getPitch());
    body.setYaw(body.getYaw() + VADAD_FLIGHT_STATES_PI);
    m->freeAimMovement.setYaw(body.getYaw());
    body.setRoll(body.getRoll() - VADAD_FLIGHT_STATES_PI);
    data->type = CFStateData::END;
    return false;
  }
  planeWeaponControls();
  return true;
}

bool CVadadSelfRightState::end(CFStateData* data) {
  data->type = CFStateData::SELECT;
  return false;
}
