#pragma once
// Where a unit running from danger, or stepping aside, may go. It runs straight away from
// the danger, but a unit that leaves the landscape is deleted: a run that would end near the
// map's edge keeps only the part of its direction that runs along the edge, so a herd driven
// towards the rim runs along it instead of off it.
//
//   Vector3 dir = fleeDirectionOnMap(position, away, runSpeed * seconds, mapSide());
//   actuator->moveTo(dir, ms, pace);
#include "utility/vectormath.h"

// The side of the level's square map in world units, 0 when no landscape is loaded.
float mapSide();

// The flat direction of a run of length reach from position towards away that stays at
// least FLEE_EDGE_MARGIN share of the side inside the map. A direction with nothing left
// along the edge (straight at it, or into a corner) runs along the edge towards the map's
// middle. A unit already within the margin also runs back inwards, at least some 27 degrees.
// Without a map (side 0) it is away, flattened.
constexpr float FLEE_EDGE_MARGIN = 1.0f / 12.0f;
Vector3 fleeDirectionOnMap(const Vector3& position, const Vector3& away, float reach, float side);

// A step aside (any direction, a flyer's climb included) held to the map as a run is: its
// part over the ground is the run's direction of the same reach, its climb is kept.
Vector3 stepAsideOnMap(const Vector3& position, const Vector3& dir, float reach, float side);
