// The aim machine's states: free aim and the ordinary tracking aim.
#include "Fenwold/kinematics/BehaveBody.h"
#include "Fenwold/flow/InputMap.h"
#include "Fenwold/vadad/weapons/VadadTorsoActuator.h"
#include "Fenwold/vadad/VadadMotion.h"
#include "Fenwold/vadad/VadadStates.h"
#include "Fenwold/vadad/VadadMotionActuator.h"
#include "Fenwold/vadad/weapons/VadadWeaponSet.h"

// ---- free aim ----

bool CVadadFreeAimState::test(CFStateData*) {
  // Serves both as the entry condition and, through during(), as the condition for staying.
  if (brain->d_dead || !controls().forwardFirm(input())) return false;
  return brain->moveMode == 0 && brain->transformPhase == 0;
}

bool CVadadFreeAimState::begin(CFStateData* data) {
  traceEntry("free aim");
  CVadadMotion* m = motion();
  CVadadMotionActuator* a = actuator();
  if (torso()) torso()->beginFreeAim();
  m->stopFreeAimTurn();
  // Caps a demand carried over from faster movement at walking speed; a lower one is kept.
  if (a && a->forwardDemand > m->record.WalkingSpeedMps) a->forwardDemand = m->record.WalkingSpeedMps;
  data->type = CFStateData::DURING;
  return false;
}

bool CVadadFreeAimState::during(CFStateData* data) {
  if (!test(data)) {
    data->type = CFStateData::END;
    return false;
  }
  CVadadMotionActuator* a = actuator();
  // Without an actuator the state stays active but neither aims nor fires in this pass.
  if (!a) return true;
  CVadadMotion* m = motion();
  const CMechData& r = m->record;
  const CVadadControlRecord& c = controls();
  const CInputMap& in = input();
  m->inertiaMovement.driveForward(a->forwardDemand);
  float yaw = 0.0f;
  // While this control is held the input strafes and yaw stays 0; otherwise it turns and the
  // strafe demand is left as it was.
  if (c.held3(in)) {
    a->setStrafeDemand(c.linearAxis4(in) * 0.002f);
  } else {
    yaw = c.curvedAxis0(in) * 0.002f;
  }
  const float up = c.value(in, VC_AIM_UP);
  // Up wins when both are pressed. An up value of 1 gives -0.002, which the inversion setting 0 or
  // 2 below turns into +0.002.
  float pitch = (up > 0.000001f ? -up : c.value(in, VC_AIM_DOWN)) * 0.002f;
  if (brain->d_invertAim == 0 || brain->d_invertAim == 2) pitch = -pitch;
  m->inertiaMovement.driveSideways(a->strafeDemand);
  m->updateFreeAim(yaw * r.FreeAimYawSpeed, pitch * r.FreeAimPitchSpeed);
  // The same yaw goes to the free aim and to the machine's own turning.
  m->inputYaw(yaw * r.FreeAimYawSpeed);
  if (c.active7(in) && weaponSet()) {
    traceWeapon("fireSecondary");
    weaponSet()->fireSecondary();
  }
  return true;
}

bool CVadadFreeAimState::end(CFStateData* data) {
  motion()->holdFreeAim();
  if (torso()) torso()->stopAiming();
  data->type = CFStateData::SELECT;
  return false;
}

// ---- aim idle ----

bool CVadadAimIdleState::test(CFStateData*) {
  // Asks for the opposite of forwardFirm than free aim does, so for the same input at most one of
  // the two tests passes. A missing weapon set does not count as melee.
  if (brain->d_dead) return false;
  if (weaponSet() && weaponSet()->handMode == CVadadWeaponSet::HAND_MELEE) return false;
  return !controls().forwardFirm(input());
}

bool CVadadAimIdleState::begin(CFStateData* data) {
  traceEntry("aim idle");
  if (torso()) torso()->beginFollowAim();
  data->type = CFStateData::DURING;
  return false;
}

// Does no aiming itself; it only waits for the entry condition to fail.
bool CVadadAimIdleState::during(CFStateData* data) {
  if (test(data)) return true;
  data->type = CFStateData::END;
  return false;
}

bool CVadadAimIdleState::end(CFStateData* data) {
  data->type = CFStateData::SELECT;
  return false;
}
