/*
 * Integrates a body's turn rates and derives a thrust vector from its front.
 */
#include "Fenwold/vadad/JetThrustBody.h"

#include "global/ProjectData.h"

void CJetThrustBody::reset() {
  m_body.reset();
  m_body.resetSmoothedInputs();
  m_fuel.init(0.0f, FUEL_MAXIMUM, FUEL_RATE, getProjData()->getTime());
  m_thrustMagnitude = 0.0f;
  m_thrust = Vector3(0.0f, 0.0f, 0.0f);
}

void CJetThrustBody::getThrust(Vector3* out) {
  // All three turns come first, so the front below belongs to this step.
  m_body.integrateYaw();
  m_body.integratePitch();
  m_body.integrateRoll();
  m_thrust = m_body.getFront() * (m_thrustMagnitude * 0.1f);
  if (out) *out = m_thrust;
}
