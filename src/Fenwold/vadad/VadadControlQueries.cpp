// The control record's queries over the player's input map.
#include "Fenwold/flow/InputMap.h"
#include "Fenwold/vadad/VadadControls.h"

#include <algorithm>

namespace {
// Below this a negative action counts as released and the positive side decides.
constexpr float RELEASED = 0.000001f;
// 500 / 380: the plane's sticks reach full response before full travel.
constexpr float STICK_GAIN = 1.3157895f;
// The analog thresholds at which a pushed action counts.
constexpr float FIRM_FORWARD = 51.0f;
constexpr float FIRM_COMBO = 400.0f;
constexpr float FIRM_SELECTION = 450.0f;
constexpr float NO_MOVE_BAND = 25.0f;

// The gain comes before the squaring, so a push of 190 becomes about 250 and answers 125, and 380
// becomes 500 and answers 500. Beyond 380 the curve would go on rising; min() holds it at 500.
float stickResponse(float x) { return std::min(CVadadControlRecord::responseCurve(x * STICK_GAIN), 500.0f); }
float linear(float x) { return x; }

// The negative side wins when both are pushed.
float axis(const CVadadControlRecord& r, const CInputMap& map, std::int32_t negative, std::int32_t positive,
           float (*f)(float)) {
  // f runs before the comparison, so RELEASED is measured on the shaped value: through
  // responseCurve a raw 0.01 gives 0.0000002 and counts as released.
  const float a = f(r.value(map, negative));
  if (a > RELEASED) return -a;
  return f(r.value(map, positive));
}
}  // namespace

float CVadadControlRecord::responseCurve(float x) {
  const float s = x * 0.002f;
  // The square drops the sign: -250 would also give 125. Direction comes only from which slot
  // axis() read.
  return s * s * 500.0f;
}

float CVadadControlRecord::value(const CInputMap& map, std::int32_t slot) const {
  // An empty mask answers 0 without asking the map, so callers need no check of their own for an
  // unbound slot.
  return mask[slot] ? map.getActionValue(mask[slot]) : 0.0f;
}

bool CVadadControlRecord::held(const CInputMap& map, std::int32_t slot) const {
  return mask[slot] && map.isActionHeld(mask[slot]);
}

bool CVadadControlRecord::pressed(const CInputMap& map, std::int32_t slot) const {
  return mask[slot] && map.isActionPressed(mask[slot]);
}

float CVadadControlRecord::curvedAxis0(const CInputMap& map) const {
  return axis(*this, map, VC_TURN_LEFT, VC_TURN_RIGHT, responseCurve);
}

float CVadadControlRecord::linearAxis4(const CInputMap& map) const {
  return axis(*this, map, VC_STRAFE_LEFT, VC_STRAFE_RIGHT, linear);
}

float CVadadControlRecord::linearAxis10(const CInputMap& map) const {
  return axis(*this, map, VC_MOVE_FORWARD, VC_MOVE_BACKWARD, linear);
}

float CVadadControlRecord::curvedAxis16(const CInputMap& map) const {
  return axis(*this, map, VC_AIM_UP, VC_AIM_DOWN, responseCurve);
}

float CVadadControlRecord::stickAxis12(const CInputMap& map) const {
  return axis(*this, map, VC_PLANE_AIM_UP, VC_PLANE_AIM_DOWN, stickResponse);
}

float CVadadControlRecord::stickAxis14(const CInputMap& map) const {
  return axis(*this, map, VC_PLANE_TURN_LEFT, VC_PLANE_TURN_RIGHT, stickResponse);
}

bool CVadadControlRecord::anySelection(const CInputMap& map) const {
  // Relies on the four selection slots being consecutive in VadadControlSlot.
  for (std::int32_t slot = VC_SELECT_WEAPON_1; slot <= VC_SELECT_WEAPON_4; ++slot) {
    // pressed() is joined by a level test, so an analog push beyond 450 answers true again on each
    // step it lasts.
    if (pressed(map, slot) || value(map, slot) > FIRM_SELECTION) return true;
  }
  return false;
}

bool CVadadControlRecord::forwardFirm(const CInputMap& map) const {
  return !freeAimDisabled && held(map, VC_FREE_AIM) && value(map, VC_FREE_AIM) > FIRM_FORWARD;
}

bool CVadadControlRecord::combo(const CInputMap& map, std::int32_t slot) const {
  // In the stick styles the direction masks are the plane's steering masks, so without the
  // VC_MANOEUVRE test a hard turn would start a roll.
  return held(map, slot) && active(map, VC_MANOEUVRE) && value(map, slot) > FIRM_COMBO;
}

bool CVadadControlRecord::anyPositive10(const CInputMap& map) const {
  return value(map, VC_MOVE_FORWARD) > 0.0f || value(map, VC_MOVE_BACKWARD) > 0.0f;
}

bool CVadadControlRecord::bothBelow25(const CInputMap& map) const {
  std::uint32_t pressedBits = 0, heldBits = 0;
  map.getActionBits(&pressedBits, &heldBits);
  // Tested on the raw bits, not through mask: 0x20 is the bit a boost key gets in KEY_BITS and
  // also the code of BUTTON_5 on a pad.
  if (heldBits & 0x20u) return false;
  return value(map, VC_MOVE_FORWARD) < NO_MOVE_BAND && value(map, VC_MOVE_BACKWARD) < NO_MOVE_BAND;
}
