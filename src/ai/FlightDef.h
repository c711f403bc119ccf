#pragma once
// CFlightDef: the flight parameters of a flying unit, 23 words in file order. The first 20
// come from a unit definition's FLIGHT_PHYSICAL block; the last three are squared distances
// the flight controller derives for itself. The member defaults are the controller's own;
// a unit definition sets its own defaults before reading (AnimalDefReader).
#include <cstdint>

struct CFlightDef {
  float d_cruiseHeight = 3500.0f;
  float d_cruiseDistance = 5000.0f;
  float d_approachDistance = 1000.0f;
  float d_leaveDistance = 3000.0f;
  float d_leaveHeight = 1500.0f;
  float d_maxGroundAvoidHeight = 1200.0f;
  float d_minGroundAvoidHeight = 500.0f;
  float d_minSpeed = 40.0f;
  float d_maxSpeed = 80.0f;
  float d_acceleration = 1.0f;
  float d_deceleration = 1.0f;
  float d_maxTurnSpeed = 0.3f;
  float d_rotationFactor = 0.0015f;
  float d_fireAngle = 0.8f;
  float d_bankFactor = 0.0f;
  float d_maxRollAngle = 0.0f;
  float d_bankSpeed = 45.0f;
  std::int32_t d_maxIgnoreTime = 5000;  // ms
  std::int32_t d_minChaseTime = 6000;   // ms
  float d_flightCeiling = 6000.0f;
  float d_cruiseDistanceSq = 0.0f;
  float d_approachDistanceSq = 0.0f;
  float d_leaveDistanceSq = 0.0f;
};
static_assert(sizeof(CFlightDef) == 23 * 4);
