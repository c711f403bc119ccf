// The HUD's view of the player machine (see the header).
#include "Fenwold/HudMachineLink.h"

#include "Fenwold/AnimalVadad.h"
#include "Fenwold/VadadBrain.h"
#include "Fenwold/VadadMotion.h"
#include "Fenwold/VadadTorsoActuator.h"

bool readHudMachine(AnimalVadad* machine, HudMachineState* out) {
  if (!machine) return false;
  HudMachineState s;
  s.handle = machine->getResourceHandle();
  s.team = machine->d_team;
  s.dead = machine->isDead();
  s.aimIndicator = machine->isAimLockShown();
  s.moveMode = machine->getMoveMode();
  if (CVadadBrain* brain = machine->GetVadadBrain()) {
    s.playerIndex = brain->d_playerIndex;
    s.moveMode = brain->moveMode;
    s.transformState = brain->transformPhase;
    s.dead = s.dead || brain->d_dead != 0;
    if (CVadadMotion* motion = brain->motion) {
      s.yaw = motion->inertiaMovement.getYaw();
      s.roll = motion->inertiaMovement.getRoll();
      s.centre = motion->getReferencePoint();
    }
    if (CVadadTorsoActuator* torso = brain->d_pTorsoActuator) {
      s.aimTooHigh = torso->isAimTooHigh();
      s.aimPosition = torso->aimPoint;
    }
  }
  *out = s;
  return true;
}

bool readHudWeapons(AnimalVadad*, HudWeaponState*) {
  // The weapon set keeps no lists yet.
  return false;
}

void handRadarResults(AnimalVadad* machine, bool, std::uint32_t, bool ammunitionSource) {
  // Of the radar's findings the machine takes only the pickup in range yet.
  if (CVadadBrain* brain = machine ? machine->brain() : nullptr) brain->setPickupInRange(ammunitionSource);
}
