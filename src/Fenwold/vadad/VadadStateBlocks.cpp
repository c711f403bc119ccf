// Building blocks of the transformation and flight states: the demands fed to the main
// body, the plane's weapon controls and pitch, the aim offset and the ceiling.
#include "Fenwold/kinematics/BehaveBody.h"
#include "Fenwold/vadad/VadadBrain.h"
#include "Fenwold/vadad/VadadMotion.h"
#include "Fenwold/vadad/VadadStates.h"
#include "Fenwold/vadad/VadadMotionActuator.h"
#include "Fenwold/vadad/weapons/VadadWeaponSet.h"

#include <cmath>
#include <cstdint>
#include <numbers>

namespace {
constexpr float VADAD_STATE_BLOCKS_PI = std::numbers::pi_v<float>;
}  // namespace

void CVadadState::feedDemands() {
  CVadadMotionActuator* a = actuator();
  if (!a) return;
  CBehaveBody& body = motion()->inertiaMovement;
  body.driveForward(a->forwardDemand);
  body.driveSideways(a->strafeDemand);
}

void CVadadState::planeWeaponControls() {
  CVadadWeaponSet* w = weaponSet();
  if (!w) return;
  const CVadadControlRecord& c = controls();
  const CInputMap& in = input();
  if (c.active8(in)) {
    traceWeapon("planeFirePrimary");
    w->requestPrimaryFire();
  }
  if (c.pressed27(in)) {
    traceWeapon("planeCycleWeapon");
    w->cycleWeapon();
  }
  if (c.active9(in)) {
    traceWeapon("planeFireSecondary");
    w->fireSecondary();
  }
  if (c.anySelection(in)) {
    traceWeapon("selectWeapon");
    w->selectWeaponByInput(in);
  }
}

void CVadadState::restoreAimOffset() {
  CVadadMotion* m = motion();
  m->offsetA = m->defaultOffsetA;
}

void CVadadState::planePitch(bool forRoll) {
  const CMechData& r = motion()->record;
  float v = controls().stickAxis12(input());
  float sign = 1.0f;
  const bool invertLow = brain->d_invertAim == 0 || brain->d_invertAim == 1;
  if (brain->d_controlStyle == VADAD_STYLE_KEYBOARD_MOUSE && (forRoll || !brain->directWalkFlag)) {
    if (forRoll || invertLow) sign = -1.0f;
    // The mouse answers in pitch rates of the twin-stick speed; back to a stick deflection.
    // Without that speed the mouse gives no pitch rather than an infinite one.
    v = r.TwinStickPitchSpeed != 0.0f ? brain->mousePitchInput(v, 350.0f) / r.TwinStickPitchSpeed * 500.0f : 0.0f;
  }
  float rate = v * 0.002f * r.FlyingPitchSpeed * sign;
  if (invertLow) rate = -rate;
  motion()->inputPitch(rate);
}

float CVadadState::referenceHeight() const { return motion()->getReferencePoint().z; }

float CVadadState::ceiling() const {
  // Whole world units; a value beyond the integer range is kept as it is rather than wrapped.
  const float c = motion()->record.MaxCeiling;
  return std::fabs(c) < 2147483648.0f ? std::trunc(c) : c;
}
