/*
 * Turns the input map's values and button tests into the signed axes and yes-or-no answers that
 * behaviour states use. The axes and tests look up their slot's mask through value, pressed and
 * held, which answer idle for mask 0 without asking the map; noMove also reads the raw held bits.
 * Nothing is stored between calls.
 */
#include "Fenwold/VadadControlQueries.h"

#include "Fenwold/InputMap.h"

#include <initializer_list>

namespace {
// Half deflection gives a quarter of the output: 250 becomes 0.5, squared 0.25, times 500 is 125.
// Squaring drops the sign, so the axes convert each direction separately and then subtract.
float squaredResponse(float v) {
  const float s = v * 0.002f;
  return s * s * 500.0f;
}
// The plane's sticks reach full deflection at 380.
float planeResponse(float v) {
  // 380 x 1.3157895 is about 500, the full response; larger inputs would overshoot, hence the cap.
  const float r = squaredResponse(v * 1.3157895f);
  return r > 500.0f ? 500.0f : r;
}
}  // namespace

float CVadadControlQueries::value(std::int32_t slot) const {
  const std::uint32_t mask = controls.mask[slot];
  return mask ? map.getActionValue(mask) : 0.0f;
}

bool CVadadControlQueries::pressed(std::int32_t slot) const {
  const std::uint32_t mask = controls.mask[slot];
  return mask && map.isActionPressed(mask);
}

bool CVadadControlQueries::held(std::int32_t slot) const {
  const std::uint32_t mask = controls.mask[slot];
  return mask && map.isActionHeld(mask);
}

float CVadadControlQueries::turnAxis() const {
  return squaredResponse(value(VC_TURN_RIGHT)) - squaredResponse(value(VC_TURN_LEFT));
}

float CVadadControlQueries::aimAxis() const {
  return squaredResponse(value(VC_AIM_DOWN)) - squaredResponse(value(VC_AIM_UP));
}

float CVadadControlQueries::strafeAxis() const { return value(VC_STRAFE_RIGHT) - value(VC_STRAFE_LEFT); }

float CVadadControlQueries::moveAxis() const { return value(VC_MOVE_BACKWARD) - value(VC_MOVE_FORWARD); }

bool CVadadControlQueries::freeAim() const {
  return !controls.freeAimDisabled && held(VC_FREE_AIM) && value(VC_FREE_AIM) > 51.0f;
}

bool CVadadControlQueries::moveInput() const {
  return value(VC_MOVE_FORWARD) > 0.0f || value(VC_MOVE_BACKWARD) > 0.0f;
}

bool CVadadControlQueries::noMove() const {
  std::uint32_t pressedBits = 0, heldBits = 0;
  map.getActionBits(&pressedBits, &heldBits);
  // This is not the opposite of moveInput: a forward value of 10 can satisfy both.
  return (heldBits & 0x20u) == 0 && value(VC_MOVE_FORWARD) < 25.0f && value(VC_MOVE_BACKWARD) < 25.0f;
}

float CVadadControlQueries::planePitchAxis() const {
  return planeResponse(value(VC_PLANE_AIM_DOWN)) - planeResponse(value(VC_PLANE_AIM_UP));
}

float CVadadControlQueries::planeTurnAxis() const {
  return planeResponse(value(VC_PLANE_TURN_RIGHT)) - planeResponse(value(VC_PLANE_TURN_LEFT));
}

bool CVadadControlQueries::manoeuvre(std::int32_t directionSlot) const {
  return active(VC_MANOEUVRE) && held(directionSlot) && value(directionSlot) > 400.0f;
}

bool CVadadControlQueries::selectWeapon() const {
  for (std::int32_t slot : {VC_SELECT_WEAPON_1, VC_SELECT_WEAPON_2, VC_SELECT_WEAPON_3, VC_SELECT_WEAPON_4}) {
    // Either test is enough, so an analogue control pushed past 450 counts without a press.
    if (pressed(slot) || value(slot) > 450.0f) return true;
  }
  return false;
}
