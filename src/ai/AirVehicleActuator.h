#pragma once
// CAirVehicleActuator: the land vehicle's requests carried out by a hovering body. A move may
// carry a goal point the hover controller flies to and brakes at; facing must be much closer
// before a turn ends or a shot leaves; a vehicle carried by another never fires; the death
// volley leaves along the body's forward vector at its speed per second; and every step the
// controller's hold flag follows the path follower's arrival test, so the vehicle brakes
// over a landing square while it is still above it.
//
//   actuator->moveTo(direction, 2000, 0, goal);   // MOVE towards the goal point
//   actuator->moveTo(direction, 2000, 0);         // MOVE along the heading; the goal dropped
#include "ai/LandVehicleActuator.h"

class CAirVehicleActuator : public CLandVehicleActuator {
 public:
  static constexpr float FACING_DOT = 0.995f;  // about 5.7 degrees either side
  static constexpr float DEATH_AIM_DISTANCE = 100.0f;

  explicit CAirVehicleActuator(CAIBase* brain) : CLandVehicleActuator(brain) {}

  void actuate() override;
  // A direction longer than 1.1 or empty is reported and carried out all the same.
  void moveTo(const Vector3& direction, std::uint32_t durationMs, std::int32_t pace) override;
  // The direction need not be a unit vector (length reported unless inside (0, 10)).
  void moveTo(const Vector3& direction, std::uint32_t durationMs, std::int32_t pace, const Vector3& goal) override;
  // State NONE only: the request flags stay as they were.
  void reset() override { d_state = ACT_NONE; }
  void die() override;
  void turnToFace(const Vector3* direction) override;
  float facingThreshold() const override { return FACING_DOT; }

  bool d_hasGoal = false;

 protected:
  bool turretAimed(CTurretController* turret, std::int32_t element) override;
  bool mayFire() override;

 private:
  void followHold();
};
