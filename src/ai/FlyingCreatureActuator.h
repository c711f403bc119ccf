#pragma once
// CDoodlebugActuator: carries out the requests of a flying creature through its flight
// controller. It has no attack request: it fires while it flies a move towards a goal
// point, at the closest enemy, whenever that enemy is nearer than the cruise distance, ahead
// within the flight definition's fire angle, inside the chosen element's range and, on a
// path, the next waypoint allows firing. A move without a goal point never fires. Gestures,
// turns and attacks are not for it: they are reported and do nothing.
//
//   actuator->moveTo(direction, 1000, 0, enemyPosition);   // chase, firing when it may
//   every logic step: actuator->actuate();
#include "ai/LandVehicleActuator.h"

#include <cstdint>

struct CFlightDef;

class CDoodlebugActuator : public CLandVehicleActuator {
 public:
  static constexpr float DEATH_AIM_DISTANCE = 100.0f;

  explicit CDoodlebugActuator(CAIBase* brain) : CLandVehicleActuator(brain) {}

  void actuate() override;
  void reset() override { d_state = ACT_NONE; }
  void moveTo(const Vector3& direction, std::uint32_t durationMs, std::int32_t pace) override;
  void moveTo(const Vector3& direction, std::uint32_t durationMs, std::int32_t pace, const Vector3& goal) override;
  // Reported; true without a request.
  bool attack(const TSensedObject* target) override;
  void die() override;
  // Reported; state WAIT.
  void look() override;
  // Reported; nothing changes.
  void feed() override;
  void turnToFace(const Vector3* direction) override;

  bool d_hasGoal = false;

 private:
  void moveStep();
  // The shot of a goal-point move, when every condition holds; false when one fails.
  bool fireOnTheWay(const CFlightDef& flight);
};
