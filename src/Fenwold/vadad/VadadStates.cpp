// Shared building blocks of the player machine's behaviour states: access to the brain's
// actuator, motion object and controls, the walker steering and the walking set-up.
#include "Fenwold/vadad/VadadStates.h"

#include "utility/Log.h"
#include "Fenwold/kinematics/BehaveBody.h"
#include "Fenwold/flow/InputMap.h"
#include "Fenwold/vadad/VadadBrain.h"
#include "Fenwold/vadad/VadadMotion.h"
#include "Fenwold/vadad/VadadMotionActuator.h"
#include "Fenwold/vadad/weapons/VadadWeaponSet.h"
#include "Fenwold/vadad/weapons/VadadTorsoActuator.h"
#include "global/ProjectData.h"
#include "utility/Assert.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numbers>

namespace {
// Read by the states' traces; an idle map for a machine whose player has none.
const CInputMap& idleInputMap() {
  // Built on the first call and shared by all machines without a map; being static, it outlives
  // the references handed out.
  static const CInputMap map;
  return map;
}
}  // namespace

CVadadMotionActuator* CVadadState::actuator() const {
  ASSERT_TEXT(brain->d_pActuator, "d_pActuator");
  return brain->d_pActuator;
}

CVadadMotion* CVadadState::motion() const { return brain->motion; }

const CInputMap& CVadadState::input() const {
  const CInputMap* map = brain->playerInputMap();
  return map ? *map : idleInputMap();
}

bool CVadadState::twinOrMouseStyle() const {
  return brain->d_controlStyle == VADAD_STYLE_TWIN_STICK || brain->d_controlStyle == VADAD_STYLE_KEYBOARD_MOUSE;
}

void CVadadState::traceEntry(const char* name) const {
  if (brain->tracesPlay()) trace("state %s", name);
}

void CVadadState::traceWeapon(const char* control) const {
  if (brain->tracesPlay()) trace("weapon %s", control);
}

std::uint32_t CVadadState::frameMs() const { return getProjData()->getFrameTime(); }

float CVadadState::walkerSteeringYaw(bool mouseYawAlways, bool aimPitch) {
  const CVadadControlRecord& c = controls();
  const CInputMap& in = input();
  const CMechData& r = motion()->record;
  const bool mouse = brain->d_controlStyle == VADAD_STYLE_KEYBOARD_MOUSE;
  if (aimPitch && !brain->d_autoAimEnabled) {
    float p = c.curvedAxis16(in) * 0.002f;
    // Settings 0 and 2 flip the walker's aim pitch. planePitch tests 0 and 1 instead, so the two
    // checks cannot be merged.
    if (brain->d_invertAim == 0 || brain->d_invertAim == 2) p = -p;
    const float rate = mouse ? brain->mousePitchInput(p, 350.0f) * r.MousePitchTurnMaxSpeed : p * r.TwinStickPitchSpeed;
    motion()->updateFreeAim(0.0f, rate);
  }
  float y = c.curvedAxis0(in);
  if (mouseYawAlways || !brain->directWalkFlag) y = brain->mouseYawInput(y, 350.0f);
  // With an input of 250 and a TwinStickYawSpeed of 2.0 the rate is 250 * 2.0 * 0.002 = 1.0.
  float rate = y * (mouse ? r.MouseYawTurnMaxSpeed : r.TwinStickYawSpeed) * 0.002f;
  if (brain->d_controlStyle == VADAD_STYLE_TWIN_STICK) {
    // Held hard over, the turn speeds up; inside the band it starts again from the stick.
    if (std::fabs(y) > 350.0f) {
      rate = brain->accumulateTwinStickYaw(rate);
    } else {
      // The test above is strict and uses the mapped input, so exactly 350 to either side still
      // counts as inside the band and resets the build-up.
      brain->resetTwinStickYaw();
    }
  }
  return rate;
}

void CVadadState::walkerSteering() {
  CVadadMotionActuator* a = actuator();
  // Leaving here also skips the free-aim pitch, which is only updated inside walkerSteeringYaw.
  if (!a) return;
  if (brain->d_controlStyle == VADAD_STYLE_SINGLE_STICK) {
    // An axis value of 250 with a WalkingTurnSpeed of 1.5 demands 250 * 1.5 * 0.002 = 0.75. The
    // early return means this style sends no aim pitch from here.
    a->setTurnDemand(controls().curvedAxis0(input()) * motion()->record.WalkingTurnSpeed * 0.002f);
    return;
  }
  a->setTurnDemand(walkerSteeringYaw(false, true));
}

void CVadadState::walkerWeaponControls(bool selectBeforeSecondary) {
  CVadadWeaponSet* w = weaponSet();
  if (!w) return;
  const CVadadControlRecord& c = controls();
  const CInputMap& in = input();
  if (c.active6(in)) {
    traceWeapon("firePrimary");
    w->requestPrimaryFire();
  }
  if (c.pressed26(in)) {
    traceWeapon("cycleWeapon");
    w->cycleWeapon();
  }
  // Read once and used by both branches below, which exclude each other, so a call selects at most
  // once. The flag only decides whether fireSecondary runs after or before the new selection.
  const bool select = c.anySelection(in);
  if (select && selectBeforeSecondary) {
    traceWeapon("selectWeapon");
    w->selectWeaponByInput(in);
  }
  if (c.active7(in)) {
    traceWeapon("fireSecondary");
    w->fireSecondary();
  }
  if (select && !selectBeforeSecondary) {
    traceWeapon("selectWeapon");
    w->selectWeaponByInput(in);
  }
}

void CVadadState::walkingSetUp() {
  CVadadMotion* m = motion();
  const CMechData& r = m->record;
  // offsetB takes only the height of offsetA; its sideways parts become zero.
  m->offsetB = Vector3{0.0f, 0.0f, m->offsetA.z};
  CBehaveBody& body = m->inertiaMovement;
  auto inertias = [](CSmoothedInput& in, float rise, float fall) {
    in.m_riseTime = rise;
    in.m_fallTime = fall;
  };
  inertias(body.m_inputs[CBehaveBody::INPUT_YAW], r.WalkingTurnAccnInertia, r.WalkingTurnDccnInertia);
  inertias(body.m_inputs[CBehaveBody::INPUT_SIDEWAYS], r.WalkingStrafeAccnInertia, r.WalkingStrafeDccnInertia);
  inertias(body.m_inputs[CBehaveBody::INPUT_FORWARD], r.WalkingAccnInertia, r.WalkingDccnInertia);
  if (twinOrMouseStyle()) {
    // The sticks aim directly: no lag on the turn or the aim pitch.
    inertias(m->freeAimMovement.m_inputs[CBehaveBody::INPUT_PITCH], 0.0f, 0.0f);
    // Overwrites the walking turn times set above, so it has to come after them. walkingCleanUp
    // puts the data's values back.
    inertias(body.m_inputs[CBehaveBody::INPUT_YAW], 0.0f, 0.0f);
  }
  // Angles, driving inputs and pitch rate are cleared together, so that no tilt demand left from
  // another state acts on the levelled body.
  body.setRoll(0.0f);
  body.setPitch(0.0f);
  body.drivePitch(0.0f);
  body.driveRoll(0.0f);
  body.setPitchRate(0.0f);
  brain->setMoveMode(0);
  if (CVadadWeaponSet* w = weaponSet()) w->reselectCurrentWeapon();
}

void CVadadState::walkingCleanUp(CFStateData* data) {
  if (twinOrMouseStyle()) {
    CVadadMotion* m = motion();
    const CMechData& r = m->record;
    CSmoothedInput& pitch = m->freeAimMovement.m_inputs[CBehaveBody::INPUT_PITCH];
    pitch.m_riseTime = r.FreeAimPitchTurnAccnInertia;
    pitch.m_fallTime = r.FreeAimPitchTurnDccnInertia;
    CSmoothedInput& turn = m->inertiaMovement.m_inputs[CBehaveBody::INPUT_YAW];
    turn.m_riseTime = r.WalkingTurnAccnInertia;
    turn.m_fallTime = r.WalkingTurnDccnInertia;
  }
  // Set for every style, outside the branch, because the machine has to go on to choosing even
  // when no inertia was changed.
  data->type = CFStateData::SELECT;
}

void CVadadState::upsideDownCorrection() {
  CVadadMotionActuator* a = actuator();
  if (!a || a->isUpright() || !a->torsoRampDone()) return;
  CBehaveBody& body = motion()->inertiaMovement;
  constexpr float pi = std::numbers::pi_v<float>;
  // The three new angles describe the same attitude by another route. Pitch -3.04, yaw 0.5 and
  // roll 3.14 become pitch -0.10, yaw 3.64 and roll 0. Changing only one or two of them would turn
  // the machine visibly.
  body.setPitch(-(body.getPitch() + pi));
  body.setYaw(body.getYaw() + pi);
  body.setRoll(body.getRoll() - pi);
  // Runs once all three angles are in place and before the free aim is synchronised to the body.
  body.updateVectors();
  motion()->syncFreeAimToBody(torso() ? static_cast<float>(torso()->d_aimDistance) : 0.0f);
}
