#pragma once
// STAND-IN for the player machine's motion actuator (CVadadMotionActuator): replaced by the
// real actuator of the player machine's brain, which runs the motion step for its motion
// state. This one keeps only what the behaviour states set and read: the motion state, the
// forward, strafe and turn demands, the hover demands, the two torso ramps and the flight
// flags, so that the states can be driven and checked before the motion steps are wired to
// a brain.
#include "Fenwold/Orientation.h"

#include <cstdint>

class CVadadMotion;

class CVadadMotionActuator {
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

  // ---- transformation and flight (VadadMotionActuatorStandIn.cpp) ----
  static constexpr std::int32_t FLYING = 9;
  static constexpr std::int32_t ROLL = 10;
  static constexpr std::int32_t CLIMB = 12;
  static constexpr std::int32_t DIVE = 13;
  static constexpr std::int32_t SELF_RIGHT = 14;

  // A ramp from one angle to another over a time (none: finished at once).
  static void startRamp(TTorsoRamp& ramp, float from, float to, float seconds);
  // Motion state 7; the velocity carried from a moving object is dropped.
  void enterTakeOff();
  // Motion state 8, move mode 2: the machine 45 units down along its up axis and the torso
  // levelled by the roll and pitch ramps over TransformationRollTime.
  void enterTransformToWalker();
  void enterFlying() { motionState = FLYING; }
  void enterRoll() { motionState = ROLL; }
  void enterClimb() { motionState = CLIMB; }
  void enterDive() { motionState = DIVE; }
  // Motion state 14: roll and pitch ramps to pi over FlyingSelfRightRollTime.
  void enterSelfRight();
  // The animation link's finished flags of the two transformations.
  bool isPlaneTransformDone() const;
  bool isWalkerTransformDone() const;
  // The flight steps themselves run in the real actuator; here they are counted.
  void planeThrottle() { ++throttleSteps; }
  void planeControls() { ++planeControlSteps; }

  CVadadMotion* motion = nullptr;  // set by the owner, beside body
  std::uint8_t boost = 0, brake = 0;
  std::uint8_t selfRight = 0;  // set by the flight step when the machine flies upside down
  std::uint32_t throttleSteps = 0, planeControlSteps = 0;
};
