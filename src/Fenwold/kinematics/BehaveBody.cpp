/*
 * Turns control demands into smoothed rates and speeds and integrates them into a body's angles
 * and position, with a timed ramp and a refillable meter alongside. The body and the filters read
 * the step length from the project data, while the ramp and the meter are given their time by the
 * caller. Within a body step the angles come first, so that the move follows the refreshed front
 * and side vectors, and the landing test comes last because it judges the new height.
 */
#include "Fenwold/kinematics/BehaveBody.h"

#include "global/ProjectData.h"
#include "utility/Assert.h"

#include <algorithm>
#include <cmath>

namespace {
std::uint32_t stepMs() { return getProjData()->getFrameTime(); }
}  // namespace

// --- CSmoothedInput ---

void CSmoothedInput::reset() {
  m_riseTime = 0.01f;
  m_fallTime = 0.05f;
  m_level = 0.0f;
  m_output = 0.0f;
  m_lastInput = 0.0f;
}

void CSmoothedInput::setLevel(float level) { m_level = std::clamp(level, 0.0f, 1.0f); }

// With the reset times and a 16 ms step, a rise adds 1.6 to the level and is complete at once,
// while a release takes off 0.32 per step: 1, 0.68, 0.36, 0.04, 0.
float CSmoothedInput::update(float demand) {
  const float dt = static_cast<float>(stepMs()) * 0.001f;
  const bool opposite = (demand < 0.0f && m_output > 0.0f) || (demand > 0.0f && m_output < 0.0f);
  float value;
  if (std::fabs(demand) >= std::fabs(m_output) && !opposite) {
    m_lastInput = demand;
    m_level += dt / m_riseTime;
    value = demand;
  } else {
    // A smaller or reversed demand lets the previous one decay first.
    m_level -= dt / m_fallTime;
    value = m_lastInput;
  }
  m_level = std::clamp(m_level, 0.0f, 1.0f);
  m_output = value * m_level;
  // A zero demand at rest takes the rising branch and lifts the level; clearing it here makes the
  // next real demand ramp from 0.
  if (std::fabs(static_cast<double>(m_output)) < 1e-5) m_level = 0.0f;
  return m_output;
}

// --- CBehaveBody ---

void CBehaveBody::reset() {
  COrientation::reset();
  m_drift.set(0.0f, 0.0f, 1.0f);
  m_auxiliary.set(0.0f, 0.0f, 1.0f);
  m_axisDamping.set(1.0f, 1.0f, 1.0f);
  m_pitchRate = m_yawRate = m_rollRate = 0.0f;
  m_forwardSpeed = m_sideSpeed = m_verticalSpeed = 0.0f;
}

void CBehaveBody::resetSmoothedInputs() {
  for (CSmoothedInput& input : m_inputs) input.reset();
}

void CBehaveBody::setForwardSpeed(float speed) {
  ASSERT_TEXT(isValidFloat(speed), "isValidFloat( vel)");
  m_forwardSpeed = speed;
}

void CBehaveBody::integrateYaw() {
  const float s = static_cast<float>(stepMs()) / 1000.0f;
  setYaw(m_yaw + s * m_yawRate);
  updateVectors();
}

void CBehaveBody::integratePitch() {
  const float s = static_cast<float>(stepMs()) / 1000.0f;
  setPitch(m_pitch + s * m_pitchRate);
  updateVectors();
}

void CBehaveBody::integrateRoll() {
  const float s = static_cast<float>(stepMs()) / 1000.0f;
  setRoll(m_roll + s * m_rollRate);
  updateVectors();
}

void CBehaveBody::integratePosition() {
  const std::uint32_t ms = stepMs();
  // This is the step in seconds times the time scale: 20 ms at scale 1 gives 0.02.
  const float k = ms == 0 ? 0.0f : m_timeScale / (1000.0f / static_cast<float>(ms));
  // Damping is applied once per call, whatever the step length. Drift is added to local sums
  // afterwards, so it never builds up in the stored speeds.
  m_forwardSpeed = m_forwardSpeed * m_axisDamping.x * m_damping;
  m_sideSpeed = m_sideSpeed * m_axisDamping.y * m_damping;
  const float a = m_forwardSpeed + m_drift.x;
  const float b = m_sideSpeed + m_drift.y;
  // Motion along front is horizontal: front.z does not lift the body.
  m_position.x += k * (a * m_front.x - b * m_side.x);
  m_position.y += k * (a * m_front.y - b * m_side.y);
  m_position.z += k * m_verticalSpeed;
}

void CBehaveBody::update(float groundHeight) {
  integrateYaw();
  integratePitch();
  integrateRoll();
  integratePosition();
  const std::uint32_t ms = stepMs();
  const float k = ms == 0 ? 0.0f : m_timeScale / (1000.0f / static_cast<float>(ms));
  // Gravity changes the speed after the move, so it shows in the next step's position. Landing
  // clears an upward speed too.
  if (m_position.z - 0.1f > groundHeight) {
    m_verticalSpeed -= k * m_drift.z;
  } else {
    // Within 0.1 of the ground counts as landed; a body below it is put onto it.
    m_verticalSpeed = 0.0f;
    if (m_position.z < groundHeight) m_position.z = groundHeight;
  }
}

// --- CTimedRamp ---

void CTimedRamp::init(float rate, float limit) {
  m_rate = rate;
  m_limit = limit;
  m_started = false;
}

float CTimedRamp::advance(std::uint32_t ms) {
  if (!m_started) {
    m_value = 0.0f;
    m_started = true;
  }
  m_value += static_cast<float>(ms) * 0.001f * m_rate;
  // The sign of the rate tells which side the limit is on: rate -2 with limit -1 reaches -0.5
  // after 250 ms and then stops at -1.
  if (m_rate >= 0.0f)
    m_value = std::min(m_value, m_limit);
  else
    m_value = std::max(m_value, m_limit);
  return m_value;
}

// --- CMeter ---

void CMeter::init(float minimum, float maximum, float rate, std::uint32_t now) {
  m_minimum = minimum;
  m_maximum = maximum;
  m_rate = rate;
  m_value = maximum;
  m_range = maximum - minimum;
  m_lastTime = now;
}

void CMeter::replenish(std::uint32_t now) {
  // The signed difference survives the counter's wrap, and a time earlier than the last one adds
  // nothing.
  const std::int32_t elapsed = static_cast<std::int32_t>(now - m_lastTime);
  if (elapsed > 0) add(static_cast<float>(elapsed) * 0.001f * m_rate);
  m_lastTime = now;
}

void CMeter::add(float amount) { m_value = std::min(m_value + amount, m_maximum); }

void CMeter::drain(float amount) { m_value = std::max(m_value - amount, m_minimum); }

// Call this before replenish for the same time, since replenish moves m_lastTime to now and would
// leave nothing to drain.
void CMeter::drainOverTime(float rate, std::uint32_t now) {
  drain(static_cast<float>(static_cast<std::int32_t>(now - m_lastTime)) * 0.001f * rate);
}
