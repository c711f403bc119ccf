// A land vehicle's cornering speeds (see the header).
#include "ai/VehicleCornering.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float SQUARE_TURN = 1.5707964f;
constexpr float PI_ANGLE = 3.1415927f;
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
  // Facing away from its heading it slows further, to turn where it stands at the reverse:
  // driven on through a half circle it would sweep a turning circle's width off its way.
  if (angle > SQUARE_TURN) return c.turnSpeed * std::max(0.0f, (PI_ANGLE - angle) / (PI_ANGLE - SQUARE_TURN));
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

namespace {

// Flat distance from p to the segment a-t.
float offLeg(const Vector3& a, const Vector3& t, const Vector3& p) {
  const Vector3 ab(t.x - a.x, t.y - a.y, 0.0f);
  const Vector3 ap(p.x - a.x, p.y - a.y, 0.0f);
  const float lengthSq = ab.lengthSquared();
  const float s = lengthSq > 0.0f ? std::clamp(ap.dot(ab) / lengthSq, 0.0f, 1.0f) : 0.0f;
  const Vector3 off = ap - ab * s;
  return std::sqrt(off.lengthSquared());
}

}  // namespace

bool stopsOutsideCorridor(const TCornering& c, const Vector3& a, const Vector3& t, const Vector3& position,
                          const Vector3& velocity) {
  if (!(c.deceleration > 0.0f)) return false;
  const Vector3 flat(velocity.x, velocity.y, 0.0f);
  const float speed = std::sqrt(flat.lengthSquared());
  if (!(speed > 0.0f)) return false;
  // Braking by d a step from speed v it runs on v + (v - d) + ... = v^2 / 2d + v / 2.
  const float runOn = speed * speed / (2.0f * c.deceleration) + 0.5f * speed;
  const Vector3 rest = position + flat * (runOn / speed);
  const float restOff = offLeg(a, t, rest);
  return restOff > c.corridorRadius && restOff > offLeg(a, t, position);
}
