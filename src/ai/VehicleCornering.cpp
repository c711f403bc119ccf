// A land vehicle's cornering speeds (see the header).
#include "ai/VehicleCornering.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float SQUARE_TURN = 1.5707964f;
// Share of the corridor a square turn may sweep: a little more than the radius, as the turn
// starts on the side of the corridor towards the new leg.
constexpr float CORRIDOR_SHARE = 1.3f;
// A skid factor this close to 1 keeps sliding for ever: counted as this many steps.
constexpr float LONGEST_SLIDE_STEPS = 50.0f;

}  // namespace

TCornering corneringFor(const TVehicleDefinition& d, float corridorRadius) {
  TCornering c;
  c.topSpeed = d.topspeed;
  c.deceleration = d.maxdeceleration;
  c.corridorRadius = corridorRadius;
  // A square turn at the largest angular acceleration takes about 2 sqrt(angle / a) steps;
  // the body goes on sideways over half of them, and then slides skid / (1 - skid) steps' worth.
  const float a = d.maxangularacceleration;
  const float turnSteps = a > 0.0f ? 2.0f * std::sqrt(SQUARE_TURN / a) : LONGEST_SLIDE_STEPS;
  const float slideSteps =
      d.skidfactor < 1.0f ? std::min(d.skidfactor / (1.0f - d.skidfactor), LONGEST_SLIDE_STEPS) : LONGEST_SLIDE_STEPS;
  const float sideways = 0.5f * turnSteps + std::max(slideSteps, 0.0f);
  c.turnSpeed = std::min(c.topSpeed, CORRIDOR_SHARE * corridorRadius / std::max(sideways, 1.0f));
  return c;
}

float headingSpeedLimit(const TCornering& c, float angle) {
  if (!(angle > CORNERING_FREE_ANGLE)) return c.topSpeed;
  if (angle >= CORNERING_FULL_ANGLE) return c.turnSpeed;
  const float t = (angle - CORNERING_FREE_ANGLE) / (CORNERING_FULL_ANGLE - CORNERING_FREE_ANGLE);
  return c.topSpeed + (c.turnSpeed - c.topSpeed) * t;
}

float approachSpeedLimit(const TCornering& c, float cornerAngle, float distance) {
  const float corner = headingSpeedLimit(c, cornerAngle);
  const float braking = std::max(0.0f, distance - CORNERING_BRAKE_RADII * c.corridorRadius);
  return std::sqrt(corner * corner + 2.0f * c.deceleration * braking);
}

float flatAngleBetween(const Vector3& a, const Vector3& b) {
  const float la = std::sqrt(a.x * a.x + a.y * a.y);
  const float lb = std::sqrt(b.x * b.x + b.y * b.y);
  if (!(la > 1e-6f) || !(lb > 1e-6f)) return 0.0f;
  const float cosine = (a.x * b.x + a.y * b.y) / (la * lb);
  return std::acos(std::clamp(cosine, -1.0f, 1.0f));
}

bool driftsOutOfCorridor(const TCornering& c, float offLine, float outwardSpeed) {
  if (!(outwardSpeed > 0.0f) || !(c.deceleration > 0.0f)) return false;
  return offLine + outwardSpeed * outwardSpeed / (2.0f * c.deceleration) > c.corridorRadius;
}
