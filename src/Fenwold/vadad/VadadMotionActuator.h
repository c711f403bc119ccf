#pragma once
// ===========================================================================================
// The player machine's motion actuator: what the behaviour states drive the machine through.
// A state picks an actuation state (0 idle, 1 to 19) and calls the movement operations
// (drives, hover, boost and air brake, self-right, the roll and pitch ramps); once per logic
// step the brain runs update, which advances the motion object by the step that actuation
// state asks for (walking, hovering or flying) and places its launch point and aim origin.
// The jet's boost and air-brake energy lives here in a meter; the hover jets' fuel lives with
// the motion object.
//
//   CVadadMotionActuator actuator(brain);       // brain->motion set
//   actuator.setupFromMechData();               // after the mech data is read
//   actuator.enterFlying();                     // from a state's begin
//   actuator.planeControls();                   // from the state's update
//   actuator.update();                          // once per logic step, from the brain
// ===========================================================================================
#include "Fenwold/kinematics/BehaveBody.h"
#include "Fenwold/vadad/CountdownTimer.h"
#include "Fenwold/vadad/LinearRamp.h"

#include <cstdint>

class CVadadBrain;
class CVadadMotion;
class CInputMap;

class CVadadMotionActuator {
 public:
  // Actuation states by their behaviour (the numbers are fixed: the update's table and the
  // HUD's fuel gauge read them).
  static constexpr std::int32_t NONE = 0;
  static constexpr std::int32_t IDLE = 1;
  static constexpr std::int32_t WALK = 2;
  static constexpr std::int32_t JUMP = 3;
  static constexpr std::int32_t STRAFE = 4;
  static constexpr std::int32_t HOVER = 6;
  static constexpr std::int32_t TAKE_OFF = 7;
  static constexpr std::int32_t TRANSFORM_TO_WALKER = 8;
  static constexpr std::int32_t FLYING = 9;
  static constexpr std::int32_t ROLL = 10;
  static constexpr std::int32_t CLIMB = 12;
  static constexpr std::int32_t DIVE = 13;
  static constexpr std::int32_t SELF_RIGHT = 14;
  static constexpr std::int32_t GUARD = 15;
  static constexpr std::int32_t LEAP_ATTACK = 16;
  static constexpr std::int32_t LANDING = 17;
  static constexpr std::int32_t DEATH = 19;
  // stepRamp's choice.
  static constexpr std::int32_t RAMP_PITCH = 1;
  static constexpr std::int32_t RAMP_ROLL = 2;
  // The boost and brake stop below this much energy.
  static constexpr float BOOST_CUT_OFF = 10.0f;
  static constexpr float BOOST_METER_MAXIMUM = 1000.0f;

  explicit CVadadMotionActuator(CVadadBrain* owner = nullptr);

  // --- actuation states (VadadMotionActuator.cpp) ---
  void enterIdle() { actuationState = IDLE; }
  void enterStrafe() { actuationState = STRAFE; }
  // Coming from another state the body's speeds are held, so the machine keeps its way
  // through the wind-up and the flight.
  void enterJump();
  void enterHover();
  // The velocity carried from a moving object is dropped.
  void enterTakeOff();
  // Move mode 2; the body 45 units down its up axis; roll and pitch ramped from their
  // remainders modulo pi to 0 over TransformationRollTime; boost off.
  void enterTransformToWalker();
  void enterFlying() { actuationState = FLYING; }
  void enterRoll() { actuationState = ROLL; }
  void enterClimb() { actuationState = CLIMB; }
  void enterDive() { actuationState = DIVE; }
  // Roll back to level from its remainder modulo pi over TransformationRollTime.
  void enterLevelRoll();
  // The self-right timer restarted; roll and pitch ramped to pi over FlyingSelfRightRollTime.
  void enterSelfRight();
  void enterGuard() { actuationState = GUARD; }
  // The body's speeds held, as for the jump.
  void enterLeapAttack();
  void enterLanding() { actuationState = LANDING; }
  void enterDeath() { actuationState = DEATH; }
  bool isIdle() const { return actuationState == NONE; }

  // --- drives: demands through the main body's smoothed inputs ---
  // Forward and yaw are ignored (yaw driven to 0) while the torso aims freely.
  void setForwardDemand(float v);
  void setTurnDemand(float v);
  // v is a fraction of WalkingStrafeSpeed.
  void setStrafeDemand(float v);

  // --- ramps and queries ---
  // Advances the pitch (RAMP_PITCH) or roll (RAMP_ROLL) ramp by ms and sets that angle.
  void rampTorso(std::uint32_t ms, std::int32_t which);
  bool torsoRampDone() const { return rollRamp.done != 0; }
  // |pitch| of the main body at most pi/2 (upright when there is no motion object).
  bool isUpright() const;
  // The animation events' flags: the change to jet (130) and to walker (131) has finished.
  bool isPlaneTransformDone() const;
  bool isWalkerTransformDone() const;

  // --- set-up, jet and hover steps (VadadMotionActuatorJet.cpp) ---
  // The boost meter's refill rate and the self-right timeout from the mech data.
  void setupFromMechData();
  // The self-right timer: runs while upside down, restarted by any turn or aim input.
  void planeThrottle();
  void updateSelfRightTimer(const CInputMap& map);
  // Boost and air brake from the player's Boost and Brake controls, with the forward speed.
  void planeControls();
  void updateBoostAndBrake(const CInputMap& map);
  // The hover jets: yaw and pitch of the steering body, thrust (fuel permitting), strafe.
  void hoverControl(float yawInput, float pitchInput, float thrust, float strafe);

  // --- the step (VadadMotionActuatorUpdate.cpp) ---
  void update();

  CVadadBrain* brain;
  CVadadMotion* motion = nullptr;  // the brain's motion object, set with it
  CMeter boostMeter;
  std::uint8_t boostAllowed = 0;
  std::uint8_t boostActive = 0;
  std::uint8_t brakeActive = 0;
  std::uint8_t brakeAllowed = 0;
  float forwardDemand = 0.0f;  // the held forward speed of the jump, the leap and free aim
  float strafeDemand = 0.0f;   // likewise sideways
  float turnDemand = 0.0f;
  std::int32_t boostSound = 0;  // VadadSFX 7; 0 none
  std::int32_t actuationState = NONE;
  CCountdownTimer selfRightTimer;  // its expired byte asks the flight states to self-right
  CLinearRamp rollRamp, pitchRamp;
  // The last inputs given to hoverControl.
  float hoverTurn = 0.0f, hoverPitchTarget = 0.0f, hoverThrust = 0.0f, hoverStrafe = 0.0f;

 private:
  CBehaveBody* mainBody() const;
  bool torsoInFreeAim() const;
  const CInputMap* playerInput() const;
  // The brain's rumble of the boost and its particle 2, when the brain has them.
  void startBoostEffects();
  void stopBoostParticle();
  void moveBoostSound();
  void mechStep();
  void jetStep();
  // The legs' and torso's animations of the actuation state, each update.
  void requestOwnAnimations();
};
