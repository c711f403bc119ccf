#pragma once
// CFlightDef: the flight parameters of a flying unit, 23 words in file order. The first 20
// come from a unit definition's FLIGHT_PHYSICAL block; the last three are squared distances
// the flight controller derives for itself (setFlightDef). The member defaults are the
// controller's own; a unit definition sets its own defaults before reading (AnimalDefReader).
#include <cstdint>

struct CFlightDef {
  float cruiseheight = 3500.0f;       // least aim height far from a target; cap of the leave height
  float cruisedistance = 5000.0f;     // beyond this (horizontally) the body cruises to the target
  float approachdistance = 1000.0f;   // an attack run begins within this
  float leavedistance = 3000.0f;      // length of an attack run
  float leaveheight = 1500.0f;        // climb above the target after passing it
  float maxgroundavoidheight = 1200.0f;
  float mingroundavoidheight = 500.0f;
  float minspeed = 40.0f;
  float maxspeed = 80.0f;
  float acceleration = 1.0f;          // per step
  float deceleration = 1.0f;          // per step
  float maxturnspeed = 0.3f;          // degrees per second at 30 steps per second
  float rotationfactor = 0.0015f;     // spin per step per unit of speed, radians
  float fireangle = 0.8f;
  float bankfactor = 0.0f;
  float maxrollangle = 0.0f;          // degrees in a definition, radians once set
  float bankspeed = 45.0f;            // degrees per second in a definition, radians per step once set
  std::uint32_t maxignoretime = 5000; // ms an attack run keeps going with the target behind
  std::uint32_t minchasetime = 6000;  // ms
  float flightCeiling = 6000.0f;
  float cruiseDistanceSq = 0.0f;      // derived by setFlightDef
  float approachDistanceSq = 0.0f;
  float leaveDistanceSq = 0.0f;
};
static_assert(sizeof(CFlightDef) == 92, "the definition record is 23 words");
