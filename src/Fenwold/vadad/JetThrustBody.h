#pragma once
// ===========================================================================================
// The hover jets' thrust: a kinematic body of the player machine's motion object whose facing
// gives the direction of the thrust, with the jet fuel meter beside it. The motion object
// steers the body's rates and sets the thrust magnitude; each step it asks for the thrust.
//
//   jet.m_body.setPitchRate(tilt);
//   jet.m_thrustMagnitude = power;
//   Vector3 push;
//   jet.getThrust(&push);   // front x magnitude x 0.1
// ===========================================================================================
#include "Fenwold/kinematics/BehaveBody.h"

class CJetThrustBody {
 public:
  static constexpr float FUEL_MAXIMUM = 1000.0f;
  static constexpr float FUEL_RATE = 5.0f;  // per second

  CJetThrustBody() { reset(); }
  // The body and its six smoothed inputs back to rest; the fuel full from now; no thrust.
  void reset();
  // Turns the body by its rates over the step and gives the thrust along its front.
  void getThrust(Vector3* out);

  CBehaveBody m_body;
  CMeter m_fuel;
  float m_thrustMagnitude = 0.0f;
  Vector3 m_thrust{0.0f, 0.0f, 0.0f};
  // Set by the hovering states: on the ground the thrust only pushes sideways; while the
  // jets burn gravity does not pull the hovering machine down.
  std::uint8_t m_grounded = 0;
  std::uint8_t m_burning = 0;
};
