#pragma once
// How fast a land vehicle may drive a route and stay inside its corridor. Its physics turn the
// body no faster at a crawl than at full speed, and the body slides on sideways for several
// steps after a turn; so a vehicle that takes a corner at full speed sweeps far outside the
// corridor, and one whose waypoint lies inside its turning circle circles it for ever. It
// brakes instead: while its body points well away from where it steers, and in time before a
// waypoint where the route turns. The physics know only full speed or braking, so the answer
// is a limit: the driver brakes while the vehicle is faster.
//
//   const TCornering c = corneringFor(definition, corridorRadius);
//   float limit = headingSpeedLimit(c, angleOffHeading);
//   limit = std::min(limit, approachSpeedLimit(c, cornerAngle, distanceToWaypoint));
//   driveOn = speed < limit;
#include "Physics/VehiclePhysics.h"

struct TCornering {
  float topSpeed = 0.0f;      // per logic step
  float deceleration = 0.0f;  // speed lost per step while braking
  float turnSpeed = 0.0f;     // the speed a square turn fits the corridor at
  float corridorRadius = 0.0f;
};

// Below this angle off its heading a vehicle keeps its top speed.
constexpr float CORNERING_FREE_ANGLE = 0.1745f;  // 10 degrees
// From this angle on it drives at its turn speed.
constexpr float CORNERING_FULL_ANGLE = 0.6981f;  // 40 degrees
// The vehicle is down to a corner's speed this many corridor radii before the waypoint: the
// follower turns it onto the next leg one radius before it.
constexpr float CORNERING_BRAKE_RADII = 2.0f;

// The vehicle's turn speed in a corridor of this radius: the corridor over the distance a
// square turn carries it sideways per unit of speed (the steps its turn rate needs to build up
// and settle, and the slide its skid factor keeps).
TCornering corneringFor(const TVehicleDefinition& definition, float corridorRadius);
// The speed limit of a vehicle whose body points this far (radians) from its heading: the top
// speed nearly straight on, the turn speed from CORNERING_FULL_ANGLE to a square turn, down to
// a standstill when it faces the other way.
float headingSpeedLimit(const TCornering& c, float angle);
// The speed limit this far from a waypoint where the route turns by the angle given: the
// speed it can brake from to the corner's speed before it gets there.
float approachSpeedLimit(const TCornering& c, float cornerAngle, float distance);
// Whether a vehicle braking from now on, at this position and velocity, would come to rest
// outside the corridor of the leg from a to t (seen from above), and farther out than it is.
bool stopsOutsideCorridor(const TCornering& c, const Vector3& a, const Vector3& t, const Vector3& position,
                          const Vector3& velocity);
// The angle between two directions seen from above; 0 when either has no length there.
float flatAngleBetween(const Vector3& a, const Vector3& b);
