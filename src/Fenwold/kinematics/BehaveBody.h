#pragma once
// CBehaveBody: a kinematic body on a COrientation that integrates its angular rates and
// speeds once per logic step, with a smoothed input per axis between the controls and the
// rates and speeds. CSmoothedInput, CTimedRamp and CMeter are the small control records
// that live beside it in the player machine and the cameras.
//
// The step length is read from the project data on each call, so every body of a level
// moves by the same step however its owner is driven. Nothing here allocates.
#include "Fenwold/kinematics/Orientation.h"

#include <cstdint>

// A control filter: a demand ramps in over riseTime seconds; when it is released, reduced
// or reversed, the last rising demand decays over fallTime seconds before a new one rises.
class CSmoothedInput {
 public:
  CSmoothedInput() { reset(); }
  void reset();
  // One step with this demand; returns the new output.
  float update(float demand);
  void clearLevel() { m_level = 0.0f; }
  void setLevel(float level);  // clamped to [0, 1]

  float m_riseTime;   // seconds
  float m_fallTime;   // seconds
  float m_level;      // 0..1
  float m_output;
  float m_lastInput;  // the last demand that rose
};

class CBehaveBody : public COrientation {
 public:
  enum Input { INPUT_VERTICAL, INPUT_SIDEWAYS, INPUT_FORWARD, INPUT_YAW, INPUT_PITCH, INPUT_ROLL, NUM_INPUTS };

  CBehaveBody() { reset(); }
  // The orientation, drift, axis damping, rates and speeds; timeScale, damping and the
  // smoothed inputs are left as they are.
  void reset();
  void resetSmoothedInputs();

  // Only the forward speed is checked (an infinite or NaN speed asserts, and is stored).
  void setForwardSpeed(float speed);
  void setSideSpeed(float speed) { m_sideSpeed = speed; }
  void setVerticalSpeed(float speed) { m_verticalSpeed = speed; }
  // The rates are stored negated: a positive turn demand lowers the angle.
  void setYawRate(float rate) { m_yawRate = -rate; }
  void setPitchRate(float rate) { m_pitchRate = -rate; }
  void setRollRate(float rate) { m_rollRate = -rate; }

  // Each passes the demand through its smoothed input and sets the matching speed or rate.
  void driveForward(float demand) { setForwardSpeed(m_inputs[INPUT_FORWARD].update(demand)); }
  void driveSideways(float demand) { setSideSpeed(m_inputs[INPUT_SIDEWAYS].update(demand)); }
  void driveVertical(float demand) { setVerticalSpeed(m_inputs[INPUT_VERTICAL].update(demand)); }
  void driveYaw(float demand) { setYawRate(m_inputs[INPUT_YAW].update(demand)); }
  void drivePitch(float demand) { setPitchRate(m_inputs[INPUT_PITCH].update(demand)); }
  void driveRoll(float demand) { setRollRate(m_inputs[INPUT_ROLL].update(demand)); }

  // One logic step: the angles (each followed by a refresh of the vectors), then the
  // position, then the landing test against the ground height.
  void update(float groundHeight);
  void step(float groundHeight) { update(groundHeight); }
  void integrateYaw();
  void integratePitch();
  void integrateRoll();
  // The speeds damped, then the move along front and side; no landing test.
  void integratePosition();

  // (forwardSpeed, -sideSpeed, verticalSpeed).
  Vector3 getVelocity() const { return Vector3(m_forwardSpeed, -m_sideSpeed, m_verticalSpeed); }

  // Owners set these two; 1.0 keeps the motion formulas neutral for those that do not.
  float m_timeScale = 1.0f;
  float m_damping = 1.0f;
  Vector3 m_drift{0.0f, 0.0f, 1.0f};  // x, y added to the forward and side speeds; z gravity
  Vector3 m_auxiliary{0.0f, 0.0f, 1.0f};  // kept for the owner
  Vector3 m_axisDamping{1.0f, 1.0f, 1.0f};
  float m_pitchRate = 0.0f;
  float m_yawRate = 0.0f;
  float m_rollRate = 0.0f;
  float m_forwardSpeed = 0.0f;
  float m_sideSpeed = 0.0f;
  float m_verticalSpeed = 0.0f;
  CSmoothedInput m_inputs[NUM_INPUTS];
};

// A value that moves from 0 toward a limit at a signed rate per second, restarting from 0
// on the first advance after init or restart.
class CTimedRamp {
 public:
  void init(float rate, float limit);
  float advance(std::uint32_t ms);
  void clearValue(float /*ignored*/) { m_value = 0.0f; }
  void restart() { m_started = false; }

  float m_rate = 0.0f;
  float m_value = 0.0f;
  float m_limit = 0.0f;
  bool m_started = false;
};

// A meter that refills at a rate per second and is drained by amounts or by a rate. Owners
// read and write m_value and m_lastTime directly; writing the value does not clamp.
class CMeter {
 public:
  void init(float minimum, float maximum, float rate, std::uint32_t now);
  void replenish(std::uint32_t now);
  void add(float amount);
  void drain(float amount);
  // Drains for the time since m_lastTime and leaves m_lastTime to the owner.
  void drainOverTime(float rate, std::uint32_t now);

  float m_rate = 0.0f;
  float m_value = 0.0f;
  float m_maximum = 0.0f;
  float m_minimum = 0.0f;
  float m_range = 0.0f;
  std::uint32_t m_lastTime = 0;
};
