#pragma once
// STAND-IN for the player machine's torso actuator (CVadadTorsoActuator): replaced by the
// real actuator of the player machine's brain, which runs the motion step for its motion
// state. This one keeps only what the behaviour states set and read: the motion state and
// the forward, strafe and turn demands, so that the states can be driven and checked before
// the motion steps are wired to a brain.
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

  void enterIdle() { motionState = IDLE; }
  void enterStrafe() { motionState = STRAFE; }
  void enterDeath() { motionState = DEATH; }
  void setForwardDemand(float v) { forwardDemand = v; }
  void setTurnDemand(float v) { turnDemand = v; }
  // The demand is a fraction of the walker's strafe speed.
  void setStrafeDemand(float v) { strafeDemand = v * strafeSpeed; }

  std::int32_t motionState = 0;
  float forwardDemand = 0.0f;
  float turnDemand = 0.0f;
  float strafeDemand = 0.0f;
  float strafeSpeed = 1.0f;  // WalkingStrafeSpeed, copied in by the owner
};
