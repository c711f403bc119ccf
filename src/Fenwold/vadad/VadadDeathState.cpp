// The death state of the player machine.
#include "Fenwold/vadad/weapons/EnergyShield.h"
#include "Fenwold/vadad/VadadMotion.h"
#include "Fenwold/vadad/VadadParticles.h"
#include "Fenwold/vadad/VadadStates.h"
#include "Fenwold/vadad/VadadMotionActuator.h"
#include "Fenwold/vadad/weapons/VadadWeaponSet.h"

bool CVadadDeathState::test(CFStateData*) { return brain->d_dead != 0; }

bool CVadadDeathState::begin(CFStateData* data) {
  traceEntry("death");
  brain->playerTargetable = 0;
  if (brain->d_pShield) brain->d_pShield->turnOnEffect();
  // firstEntry stays set until end(), so the actuator's death, the death weapon and the clock
  // start once. As test() stays true while d_dead is set, a later entry skips them and during()
  // returns at once.
  if (firstEntry) {
    if (CVadadMotionActuator* a = actuator()) a->enterDeath();
    if (weaponSet()) weaponSet()->fireDeathWeapon();
    brain->hudFadedOut = 1;
    elapsedMs = 0;
  }
  data->type = CFStateData::DURING;
  return false;
}

bool CVadadDeathState::during(CFStateData* data) {
  if (!firstEntry) return true;  // the death has played: stay, still
  CVadadMotion* m = motion();
  const CMechData& r = m->record;
  m->inputYaw(0.0f);
  m->inputPitch(0.0f);
  elapsedMs += frameMs();
  const bool plane = brain->moveMode == CVadadMotion::MOVE_PLANE;
  if (plane) brain->startVadadParticle(CVadadParticles::JET_DEATH_TRAIL);
  const std::int64_t removeDelay = plane ? r.PlaneDeathModelRemoveDelay : r.MechDeathModelRemoveDelay;
  // Hiding is tested before the duration below, so a step that passes both still hides the model.
  // With a delay of 2000 and a duration of 3000 the machine is gone from view for about the last
  // 1000 ms.
  if (static_cast<std::int64_t>(elapsedMs) > removeDelay) {
    if (plane) brain->stopVadadParticle(CVadadParticles::JET_DEATH_TRAIL);
    brain->hideModel = 1;
  }
  m->inputForward(0.0f);
  m->inputStrafe(0.0f);
  // The plane uses MechDeathDuration too; only the remove delay differs between the two modes.
  if (static_cast<std::int64_t>(elapsedMs) <= r.MechDeathDuration) {
    if (weaponSet()) weaponSet()->updateDeathWeapons();
    return true;
  }
  data->type = CFStateData::END;
  return false;
}

bool CVadadDeathState::end(CFStateData* data) {
  brain->setDeathSequenceOver();
  firstEntry = 0;
  data->type = CFStateData::SELECT;
  return false;
}
