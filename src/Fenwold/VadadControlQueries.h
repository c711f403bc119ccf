#pragma once
// The questions the player machine's behaviour states ask of its player's input map through
// the control masks of its brain: signed axes (up to 500; left, forward and up negative) and
// the held or pressed tests of single controls. An unbound slot (mask 0) reads as idle.
#include "Fenwold/VadadControls.h"

class CInputMap;

struct CVadadControlQueries {
  const CInputMap& map;
  const CVadadControls& controls;

  float value(std::int32_t slot) const;
  bool pressed(std::int32_t slot) const;
  bool held(std::int32_t slot) const;
  bool active(std::int32_t slot) const { return pressed(slot) || held(slot); }

  // Squared responses: (value x 0.002)^2 x 500 each side.
  float turnAxis() const;
  float aimAxis() const;
  // Raw differences.
  float strafeAxis() const;
  float moveAxis() const;

  // The plane's axes: value x 1.3157895 through the squared response, capped at 500.
  float planePitchAxis() const;
  float planeTurnAxis() const;
  // Manoeuvre active with the direction control (VC_MANOEUVRE_LEFT .. _DOWN) held beyond 400.
  bool manoeuvre(std::int32_t directionSlot) const;

  // Any selectWeapon control pressed or pushed beyond 450.
  bool selectWeapon() const;

  bool strafeHeld() const { return held(VC_STRAFE); }
  bool transformPressed() const { return pressed(VC_TRANSFORM); }
  bool jumpActive() const { return active(VC_JUMP); }
  // Off while the brain disables free aim; else freeAim held with a value above 51.
  bool freeAim() const;
  // Forward or backward value above 0.
  bool moveInput() const;
  // Bit 0x20 of the first bank's held mask clear and both move values below 25.
  bool noMove() const;
};
