#pragma once
// STAND-IN for the player machine's torso actuator (CVadadTorsoActuator): replaced by the
// real actuator of the player machine's brain, which runs the motion step for its motion
// state. This one keeps only what the behaviour states set and read: the motion state and
// the forward, strafe and turn demands, so that the states can be driven and checked before
// the motion steps are wired to a brain.
#include "Fenwold/Orientation.h"

#include <cstdint>

class CVadadTorsoActuator {
 public:
  // Motion states the behaviour states choose between.
  static constexpr std::int32_t IDLE = 1;
  static constexpr std::int32_t WALK = 2;
  static constexpr std::int32_t JUMP = 3;
  static constexpr std::int32_t STRAFE = 4;
  static constexpr std::int32_t HOVER = 6;
  static constexpr std::int32_t TAKE_OFF = 7;
  static constexpr std::int32_t TRANSFORM_TO_WALKER = 8;
  static constexpr std::int32_t DEATH = 19;
  static constexpr std::int32_t LEAP_ATTACK = 16;
  static constexpr std::int32_t LANDING = 17;

  void enterIdle() { motionState = IDLE; }
  void enterStrafe() { motionState = STRAFE; }
  void enterDeath() { motionState = DEATH; }
  // The airborne walker's states; the hover step's demands are kept as given.
  void enterHover() { motionState = HOVER; }
  void enterLeapAttack() { motionState = LEAP_ATTACK; }
  void enterLanding() { motionState = LANDING; }
  void hoverControl(float turn, float pitchTarget, float thrust, float strafe) {
    hoverTurn = turn;
    hoverPitchTarget = pitchTarget;
    hoverThrust = thrust;
    hoverStrafe = strafe;
  }
  void setForwardDemand(float v) { forwardDemand = v; }
  void setTurnDemand(float v) { turnDemand = v; }
  // The demand is a fraction of the walker's strafe speed.
  void setStrafeDemand(float v) { strafeDemand = v * strafeSpeed; }

  // Coming from another state the body's speeds become the demands, so the machine keeps
  // its way through the wind-up and the flight.
  void enterJump(float forwardSpeed, float strafeSpeed) {
    if (motionState != JUMP) {
      forwardDemand = forwardSpeed;
      strafeDemand = strafeSpeed;
    }
    motionState = JUMP;
  }
  // Torso ramps (1 pitch, 2 roll): a ramp moves its value toward its target at its rate and
  // sets the body's angle from it; a ramp at rest is finished and leaves the body alone.
  struct TTorsoRamp {
    float value = 0.0f, target = 0.0f, ratePerMs = 0.0f;
    std::uint8_t finished = 1;
  };
  static constexpr std::int32_t RAMP_PITCH = 1;
  static constexpr std::int32_t RAMP_ROLL = 2;
  void rampTorso(std::uint32_t ms, std::int32_t which) {
    TTorsoRamp& r = which == RAMP_PITCH ? pitchRamp : rollRamp;
    if (r.finished || !body) return;
    const float step = r.ratePerMs * static_cast<float>(ms);
    const float gap = r.target - r.value;
    if (step <= 0.0f || step >= (gap < 0.0f ? -gap : gap)) {
      r.value = r.target;
      r.finished = 1;
    } else {
      r.value += gap < 0.0f ? -step : step;
    }
    if (which == RAMP_PITCH) body->setPitch(r.value);
    else body->setRoll(r.value);
  }
  // The torso-ramp flag: the roll ramp has finished.
  bool torsoRampDone() const { return rollRamp.finished != 0; }
  // |pitch| of the main body below pi/2 (upright when there is no body to ask).
  bool isUpright() const { return !body || (body->getPitch() < 1.5707964f && body->getPitch() > -1.5707964f); }

  std::int32_t motionState = 0;
  float forwardDemand = 0.0f;
  float turnDemand = 0.0f;
  float hoverTurn = 0.0f, hoverPitchTarget = 0.0f, hoverThrust = 0.0f, hoverStrafe = 0.0f;
  float strafeDemand = 0.0f;
  float strafeSpeed = 1.0f;  // WalkingStrafeSpeed, copied in by the owner
  COrientation* body = nullptr;  // the motion object's main body, set by the owner
  TTorsoRamp pitchRamp, rollRamp;
};
