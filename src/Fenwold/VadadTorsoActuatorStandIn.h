#pragma once
// STAND-IN for the player machine's torso actuator (CVadadTorsoActuator): replaced by the
// real actuator of the player machine's brain, which runs the motion step for its motion
// state. This one keeps only what the behaviour states set and read: the motion state and
// the forward, strafe and turn demands, so that the states can be driven and checked before
// the motion steps are wired to a brain.
#include <cstdint>

class CVadadMotion;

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

  // ---- transformation and flight (VadadTorsoActuatorStandIn.cpp) ----
  static constexpr std::int32_t FLYING = 9;
  static constexpr std::int32_t ROLL = 10;
  static constexpr std::int32_t CLIMB = 12;
  static constexpr std::int32_t DIVE = 13;
  static constexpr std::int32_t SELF_RIGHT = 14;
  static constexpr std::int32_t LANDING = 17;
  enum RampAxis : std::int32_t { RAMP_PITCH = 1, RAMP_ROLL = 2 };

  // A torso angle moving linearly from one value to another over a time.
  struct TTorsoRamp {
    float from = 0.0f, to = 0.0f, seconds = 0.0f, elapsed = 0.0f;
    std::uint8_t finished = 1;
    void start(float a, float b, float s);
    float advance(std::uint32_t ms);
  };

  // Keeps the body's speeds as demands when a jump starts from another motion state.
  void enterJump();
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
  // Advances one ramp by the frame and sets the main body's angle from it.
  void rampTorso(std::uint32_t ms, std::int32_t axis);
  bool isUpright() const;
  // The animation link's finished flags of the two transformations.
  bool isPlaneTransformDone() const;
  bool isWalkerTransformDone() const;
  // The flight steps themselves run in the real actuator; here they are counted.
  void planeThrottle() { ++throttleSteps; }
  void planeControls() { ++planeControlSteps; }

  CVadadMotion* motion = nullptr;  // set by the owner
  std::uint8_t boost = 0, brake = 0;
  std::uint8_t selfRight = 0;  // set by the flight step when the machine flies upside down
  TTorsoRamp rollRamp, pitchRamp;  // rollRamp.finished is the torso-ramp flag
  std::uint32_t throttleSteps = 0, planeControlSteps = 0;
};
