#pragma once
// CWalkingActuator: what the infantry's and the computer-driven walker's actuators share on
// top of the land vehicle's requests. Both walk by turning towards their heading or goal
// until aligned and then going forward; how they turn and go (yaw rates and animations, or
// stick axes of an input map) is each kind's. Their attack request faces the target on the
// ground plane only, each kind with its own tolerance.
//
//   heading step (MOVE):       steer towards d_heading until aligned once, then walk straight
//   goal step (MOVE_DIRECT):   steer towards d_goalPos, walking, until within 100.0 of it
#include "ai/LandVehicleActuator.h"

class CWalkingActuator : public CLandVehicleActuator {
 public:
  // Below this factor the body turns on the spot; from it on it walks or runs.
  static constexpr float WALK_FACTOR = 0.75f;
  // The factor the heading and goal steps never go below while turning.
  static constexpr float LEAST_FACTOR = 0.25f;

  explicit CWalkingActuator(CAIBase* brain) : CLandVehicleActuator(brain) {}

  // State NONE only: the request flags stay as they were.
  void reset() override { d_state = ACT_NONE; }
  // The MOVE step: returns the factor the speed step ran with.
  float headingStep();
  // The MOVE_DIRECT step: 0 on arrival (the request then stops), else the speed factor.
  float goalStep();
  // Steers towards point (or d_heading when null); 1.0 when aligned or swung past, else the
  // alignment, which the heading and goal steps take as the speed factor.
  virtual float steerTowards(const Vector3* point) = 0;

 protected:
  // The attack is the land vehicle's, with the direction to the target and the facing test
  // on the ground plane: the body faces the target once their dot product reaches
  // attackFacing.
  Vector3 attackHeading(const Vector3& targetPosition) override;
  bool facesForAttack(const Vector3& heading) override;
  virtual float attackFacing() const = 0;
  // Walks, runs or turns on the spot by factor f.
  virtual void speedStep(float f) = 0;
  // Arrived within 100.0 of d_goalPos.
  virtual void arrive() = 0;
  // The aim check, and once it succeeds the attack animation chosen by the aim's height.
  bool aimForShot();
  // Whether the chosen element is ready to fire again.
  bool elementCanFire() const;
};
