// The player machine brain's shaped inputs: mouse look in the keyboard-and-mouse style and
// the keyboard turn ramp.
#include "Fenwold/vadad/VadadBrain.h"

#include "Fenwold/vadad/weapons/VadadTorsoActuator.h"
#include "Fenwold/vadad/VadadMotion.h"
#include "R3Adudez/SceneCore.h"
#include "global/ProjectData.h"

#include <algorithm>
#include <cmath>

namespace {

// t in 0..1 past the dead zone of a cursor v in halves of the screen (-1 to 1), with the
// fractions a (dead zone) and b (end of the active band) of the screen: the dead zone is the
// middle 1 - 2a of the screen, the band runs on to the middle 1 - 2b. In halves of the
// screen, so the same cursor turns the same at every screen size; 0 inside the dead zone.
float mouseBand(float v, float a, float b) {
  const float dead = 1.0f - 2.0f * a;
  const float width = (1.0f - 2.0f * b) - dead;
  const float beyond = std::fabs(v) - dead;
  if (beyond <= 0.0f) return 0.0f;
  // A band of no width is all or nothing.
  if (width <= 0.0f) return 1.0f;
  return std::min(beyond / width, 1.0f);
}

}  // namespace

float CVadadBrain::mousePitchInput(float value, float /*band*/) const {
  if (d_controlStyle != VADAD_STYLE_KEYBOARD_MOUSE || !motion) return value;
  const CInputMap* map = stepInputActive ? &stepInput : d_inputMap;
  const float v = map ? map->m_mouseY : 0.0f;
  const CMechData& r = motion->record;
  const bool plane = moveMode == CVadadMotion::MOVE_PLANE;
  const float a = plane ? r.PlaneMousePitchTurnThreshold : r.MousePitchTurnThreshold;
  const auto b = static_cast<float>(plane ? r.PlaneMouseMaxPitchTurnThreshold : r.MechMouseMaxPitchTurnThreshold);
  const float t = mouseBand(v, a, b);
  if (t == 0.0f) return 0.0f;
  return v > 0.0f ? -t * t : t * t;
}

float CVadadBrain::mouseYawInput(float value, float /*band*/) const {
  if (d_controlStyle != VADAD_STYLE_KEYBOARD_MOUSE || !motion) return value;
  const CInputMap* map = stepInputActive ? &stepInput : d_inputMap;
  const float v = map ? map->m_mouseX : 0.0f;
  const CMechData& r = motion->record;
  const bool plane = moveMode == CVadadMotion::MOVE_PLANE;
  const float a = plane ? r.PlaneMouseYawTurnThreshold : r.MouseYawTurnThreshold;
  const auto b = static_cast<float>(plane ? r.PlaneMouseMaxYawTurnThreshold : r.MechMouseMaxYawTurnThreshold);
  const float t = mouseBand(v, a, b);
  if (t == 0.0f) return 0.0f;
  return v > 0.0f ? 500.0f * t * t : -500.0f * t * t;
}

float CVadadBrain::accumulateTwinStickYaw(float rate) {
  if (!motion) return rate;
  const CMechData& r = motion->record;
  const std::uint32_t stepMs = getProjData()->getFrameTime();
  // The acceleration per logic step: per second divided by the steps in a second.
  const float perStep = stepMs ? r.TwinStickYawAcceleration * static_cast<float>(stepMs) * 0.001f : 0.0f;
  twinStickYawBias += rate > 0.0f ? perStep : -perStep;
  const float out = d_controlStyle == VADAD_STYLE_KEYBOARD_MOUSE ? twinStickYawBias : rate + twinStickYawBias;
  const float limit = std::fabs(r.TwinStickYawMaxSpeed);
  return std::clamp(out, -limit, limit);
}

bool CVadadBrain::isAimIndicatorOn() const {
  if (d_controlStyle == VADAD_STYLE_TWIN_STICK || d_controlStyle == VADAD_STYLE_KEYBOARD_MOUSE) return d_aimIndicator != 0;
  return d_pTorsoActuator && d_pTorsoActuator->GetCurrentState() != CVadadTorsoActuator::NONE;
}
