// The vehicle's demands and integration; the ground fits are in VehicleGroundFit.cpp.
#include "Physics/VehiclePhysics.h"

#include "utility/Assert.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float BRAKE_EPSILON = 0.000001f;

// Turn demand that brings the turn rate w to 0 just as the remaining angle theta is used up.
float brakeDemand(float theta, float w, float a) {
  const float x = 2.0f * theta + w;
  if (std::fabs(x) < BRAKE_EPSILON) return 0.0f;
  return std::clamp(-(w * w) / x, -a, a);
}

}  // namespace

CVehiclePhysics::CVehiclePhysics() { reset(); }

void CVehiclePhysics::reset() {
  d_position = Vector3(0.0f, 0.0f, 0.0f);
  d_body.setIdentity();
  d_speed = 0.0f;
  d_speedDemand = 0.0f;
  d_actualAcceleration = 0.0f;
  d_velocity = Vector3(0.0f, 0.0f, 0.0f);
  d_turnRate = 0.0f;
  d_turnDemand = 0.0f;
  d_pitchLean = 0.0f;
  d_rollLean = 0.0f;
  d_world.setIdentity();
  for (bool& onGround : d_cornerOnGround) onGround = false;
  setHeading(Vector3(1.0f, 0.0f, 0.0f));
}

void CVehiclePhysics::setHeading(const Vector3& heading) {
  d_heading = heading;
  d_headingFrame.set(heading.x, heading.y, heading.z, -heading.y, heading.x, 0.0f, 0.0f, 0.0f, 1.0f);
}

void CVehiclePhysics::setOrientation(const Matrix3x3& orientation) {
  d_body = orientation;
  d_world = orientation;
}

Matrix3x3 CVehiclePhysics::frame() const { return d_headingFrame.multiply(d_body); }

void CVehiclePhysics::setTargetSpeed(float s) {
  d_speedDemand = std::clamp(s - d_speed, -d_definition.maxdeceleration, d_definition.maxacceleration);
}

void CVehiclePhysics::steerTowards(float x, float y, float z) {
  const float a = d_definition.maxangularacceleration;
  const float wmax = d_definition.maxangularvelocity;
  const float w = d_turnRate;
  // The braking distance counts steps of a; without a positive a there is nothing to count.
  if (!(a > 0.0f)) {
    if (!d_reportedNoSteering) {
      d_reportedNoSteering = true;
      ASSERTMSG(a > 0.0f, "vehicle cannot steer: maxangularacceleration is not above 0");
    }
    d_turnDemand = 0.0f;
    return;
  }
  const Matrix3x3 t = frame();
  const Vector3 v(x, y, z);
  const float theta = std::atan2(v.dot(t.getRow(1)), v.dot(t.getRow(0)));
  if (theta > 0.0f) {
    const float w1 = std::min(w + a, wmax);
    const float n = std::trunc(w1 / a);
    // The angle covered by accelerating once more and then braking to a stop.
    const float s = (n + 1.0f) * w1 - 0.5f * n * (n + 1.0f) * a;
    d_turnDemand = s < theta ? a : brakeDemand(theta, w, a);
  } else {
    const float w1 = std::max(w - a, -wmax);
    const float n = std::trunc(-w1 / a);
    const float s = (n + 1.0f) * w1 + 0.5f * n * (n + 1.0f) * a;
    d_turnDemand = s > theta ? -a : brakeDemand(theta, w, a);
  }
}

float CVehiclePhysics::integrate() {
  const Matrix3x3 t = frame();
  const Vector3 forward = t.getRow(0);
  const Vector3 left = t.getRow(1);
  const float sideways = d_velocity.dot(left);
  const float newSpeed = std::clamp(d_speed + d_speedDemand, -d_definition.topspeed, d_definition.topspeed);
  d_actualAcceleration = newSpeed - d_speed;
  d_speed = newSpeed;
  // The vertical part of the old velocity is dropped: the ground fit owns height.
  d_velocity = forward * d_speed + left * (sideways * d_definition.skidfactor);
  // A slide shares the top speed with the drive: a vehicle turning hard at full speed slides,
  // it does not outrun its top speed.
  const float ground = d_velocity.length();
  if (ground > d_definition.topspeed && ground > 0.0f) d_velocity *= d_definition.topspeed / ground;
  const float zBefore = d_position.z;
  d_position += d_velocity;
  d_turnRate = std::clamp(d_turnRate + d_turnDemand, -d_definition.maxangularvelocity,
                          d_definition.maxangularvelocity);
  Matrix3x3 turn;
  turn.setRotationZ(-d_turnRate);
  d_body = turn.multiply(d_body);
  return zBefore;
}

void CVehiclePhysics::updateSmooth() {
  const float zBefore = integrate();
  fitToGroundSmooth();
  // Halving the height's change smooths a settle from the air; on the ground it would only
  // lag the slope, sinking a climbing vehicle into the hill and lifting a descending one off it.
  for (bool onGround : d_cornerOnGround)
    if (onGround) return;
  d_position.z = zBefore + 0.5f * (d_position.z - zBefore);
}

void CVehiclePhysics::update() {
  integrate();
  fitToGround();
}

namespace {

// Moves lean towards target by at most maxChange.
float follow(float lean, float target, float maxChange) {
  if (std::fabs(target - lean) >= maxChange) return lean + (target > lean ? maxChange : -maxChange);
  return target;
}

}  // namespace

void CVehiclePhysics::lean() {
  const TVehicleDefinition& d = d_definition;
  if (d.allowpitching == 0) {
    d_world = d_body;
    return;
  }
  const float pitchTarget = std::clamp(d_actualAcceleration * d.pitchaccelerationfactor +
                                           d_speed * d.pitchvelocityfactor,
                                       -d.maxpitch, d.maxpitch);
  d_pitchLean = follow(d_pitchLean, pitchTarget, d.maxpitchchange);
  const float rollTarget = std::clamp(d_turnRate * d.rollfactor, -d.maxroll, d.maxroll);
  d_rollLean = follow(d_rollLean, rollTarget, d.maxrollchange);
  Matrix3x3 roll;
  roll.setRotationX(-d_rollLean);
  Matrix3x3 pitch;
  pitch.setRotationY(-d_pitchLean);
  Matrix3x3 headingInverse = d_headingFrame;
  headingInverse.transpose();
  d_world = headingInverse.multiply(roll).multiply(pitch).multiply(d_headingFrame).multiply(d_body);
}
