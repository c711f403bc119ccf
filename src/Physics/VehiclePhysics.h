#pragma once
// CVehiclePhysics: moves a ground vehicle over the terrain. A controller asks for a speed
// (setTargetSpeed) and a direction (steerTowards) every logic step; one step (updateSmooth or
// update) turns those into acceleration and turning within the vehicle's limits, integrates
// speed, skid, turn rate and position, and fits the body to the ground's triangles under its
// four corners, leaning it with acceleration and turning. The controller then copies the
// position and the world orientation into its model.
//
// A corner on the ground stays on it as the vehicle drives on, down a slope as well as up
// one: the body rests on its corners wherever it goes. A corner put above the ground (a
// vehicle placed in the air) settles gently instead, until it touches down.
//
// Units: world lengths, radians and one logic step as the time unit, so speeds are lengths
// per step, turn rates radians per step and accelerations per step squared.
//
//   CVehiclePhysics physics;
//   physics.setDefinition(definition);          // from the unit's VEHICLE_PHYSICAL section
//   physics.setPosition(start);
//   each step: physics.setTargetSpeed(s); physics.steerTowards(dx, dy, dz); physics.updateSmooth();
//              model <- physics.getPosition(), physics.getWorldOrientation()
#include "utility/vectormath.h"

#include <cstdint>

class CGameObject;

// The vehicle's limits, copied whole by setDefinition. All but the owner come from the
// unit definition's VEHICLE_PHYSICAL section, under the key named beside each.
struct TVehicleDefinition {
  float topspeed = 0.0f;                // largest speed either way
  float maxacceleration = 0.0f;         // largest speed increase per step
  float maxdeceleration = 0.0f;         // largest speed decrease per step
  float hoverheight = 0.0f;             // height of the corners above the ground
  float skidfactor = 0.0f;              // fraction of the sideways velocity kept each step
  float maxangularvelocity = 0.0f;      // largest turn rate
  float maxangularacceleration = 0.0f;  // largest change of the turn rate per step
  float maxpitch = 0.0f;
  float maxpitchchange = 0.0f;
  float pitchaccelerationfactor = 0.0f;  // pitch lean per unit of acceleration
  float pitchvelocityfactor = 0.0f;      // pitch lean per unit of speed
  float maxroll = 0.0f;
  float maxrollchange = 0.0f;
  float rollfactor = 0.0f;               // roll lean per unit of turn rate
  std::int32_t allowpitching = 0;        // not 0: the body leans
  // corner0x .. corner3z in the body frame: 0 and 1 at the front, 2 and 3 at the back,
  // 0 and 3 on one side, 1 and 2 on the other.
  Vector3 corners[4];
  // The owning unit, named in bad-position reports; null reports an unnamed object.
  const CGameObject* owner = nullptr;
};

class CVehiclePhysics {
 public:
  CVehiclePhysics();

  // Standing still at the origin, heading +x, body and world orientation identity.
  void reset();
  void setDefinition(const TVehicleDefinition& definition) { d_definition = definition; }
  const TVehicleDefinition& getDefinition() const { return d_definition; }

  // Stores the heading and builds the heading frame A (rows h, (-h.y, h.x, 0), (0, 0, 1)).
  void setHeading(const Vector3& heading);
  void setPosition(const Vector3& position) { d_position = position; }
  const Vector3& getPosition() const { return d_position; }
  // Sets both the body orientation B and the world orientation W.
  void setOrientation(const Matrix3x3& orientation);
  const Matrix3x3& getOrientation() const { return d_body; }
  const Matrix3x3& getWorldOrientation() const { return d_world; }
  void setVelocity(const Vector3& velocity) { d_velocity = velocity; }
  const Vector3& getVelocity() const { return d_velocity; }
  void setTurnRate(float rate) { d_turnRate = rate; }
  float getTurnRate() const { return d_turnRate; }
  float getSpeed() const { return d_speed; }
  float getSpeedDemand() const { return d_speedDemand; }
  float getTurnDemand() const { return d_turnDemand; }
  float getActualAcceleration() const { return d_actualAcceleration; }
  float getPitchLean() const { return d_pitchLean; }
  float getRollLean() const { return d_rollLean; }

  // The speed change asked of the next step: towards s within the vehicle's braking and
  // acceleration limits.
  void setTargetSpeed(float s);
  // The turn-rate change asked of the next step: accelerate the turn while the vehicle can
  // still brake to a stop before it faces the direction, else brake so as to arrive with no
  // turn left. A vehicle without angular acceleration cannot steer (demand 0, said once).
  void steerTowards(float x, float y, float z);

  // One step with the smoothed ground fit: on the ground the body stands where its corners
  // put it; a body whose corners are all in the air moves halfway down to the fit.
  void updateSmooth();
  // One step with the direct ground fit.
  void update();
  // The ground fits alone, for callers that place the vehicle themselves.
  void fitToGroundSmooth();
  void fitToGround();
  // Whether corner i rested on the ground (at its hover height) after the last fit.
  bool cornerOnGround(int i) const { return d_cornerOnGround[i]; }

 private:
  // The frame T = A x B: row 0 forward, row 1 left.
  Matrix3x3 frame() const;
  // Speed, skid, position and turn; returns z before the move.
  float integrate();
  // Pitch and roll follow their targets within their rates; W from them, or W = B.
  void lean();
  // The fitted basis (rows forward, left, up) of four placed corners; their mean is the position.
  Matrix3x3 basisOf(const Vector3 points[4]);
  float groundHeightAt(float x, float y) const;

  TVehicleDefinition d_definition;
  Vector3 d_position;
  Matrix3x3 d_body;
  Vector3 d_heading{1.0f, 0.0f, 0.0f};
  Matrix3x3 d_headingFrame;
  float d_speed = 0.0f;
  float d_speedDemand = 0.0f;
  float d_actualAcceleration = 0.0f;
  Vector3 d_velocity;
  float d_turnRate = 0.0f;
  float d_turnDemand = 0.0f;
  float d_pitchLean = 0.0f;
  float d_rollLean = 0.0f;
  Matrix3x3 d_world;
  // Which corners rested on the ground after the last fit: those follow it down as well as up.
  // None before the first fit, so a body put above the ground settles from where it was put.
  bool d_cornerOnGround[4] = {false, false, false, false};
  bool d_reportedNoSteering = false;
};
