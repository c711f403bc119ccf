// The HUD's view of the player machine (see the header): the game object's health and energy
// shield, the brain's modes, motion and radar contacts, the torso's aim and the weapon set's
// lists.
#include "Fenwold/hud/HudMachineLink.h"

#include "Fenwold/vadad/AnimalVadad.h"
#include "Fenwold/vadad/VadadBrain.h"
#include "Fenwold/vadad/VadadMotion.h"
#include "Fenwold/vadad/VadadMotionActuator.h"
#include "Fenwold/vadad/weapons/VadadTorsoActuator.h"
#include "Fenwold/vadad/weapons/VadadWeaponSet.h"
#include "weapons/WeaponDesc.h"

namespace {

// Takes a snapshot of one machine: the game object's own values are read first, then the brain,
// where there is one, replaces some of them and adds the rest. The brain's actuator, motion, torso
// and weapon set each fill their part only if present, and whatever has no source keeps its
// default from HudMachineState. The weapon lists and the radar list are handed out as pointers
// into the live objects, so those parts of a snapshot hold only while the brain and the weapon set
// exist.
THudWeaponRounds hudMachineLinkRoundsOf(const WeaponDesc* weapon) {
  THudWeaponRounds r;
  if (!weapon) return r;
  r.present = true;
  weapon->getShotsPerMagazine(&r.shotsPerMagazine);
  weapon->getSpareMagazines(&r.spareMagazines);
  weapon->getShotsLeftForDisplay(&r.shotsLeft);
  return r;
}

// Called with a non-null set only, so hasWeapons tells a reader that both list pointers can be
// followed.
void readWeapons(CVadadWeaponSet* set, HudMachineState* s) {
  s->hasWeapons = true;
  HudWeaponState& w = s->weapons;
  w.mech = &set->mechList;
  w.jet = &set->planeList;
  w.mechSecondary = set->mechSecondary;
  w.jetSecondary = set->planeSecondary;
  w.handMode = set->handMode;
  // The names follow the machine's mode (the melee weapon shows the left hand's name), so the
  // weapon set answers them rather than the lists.
  w.name = set->getCurrentWeaponName();
  w.infoText = set->getCurrentWeaponInfoText();
  // A set without a secondary weapon yields a record with present false, which tells no weapon
  // apart from one that has run out of rounds.
  s->mechSecondary = hudMachineLinkRoundsOf(set->mechSecondary);
  s->planeSecondary = hudMachineLinkRoundsOf(set->planeSecondary);
}

}  // namespace

bool readHudMachine(AnimalVadad* machine, HudMachineState* out) {
  if (!machine) return false;
  // Filled locally and copied to out as a whole, so nothing from an earlier frame stays behind in
  // out when the machine has lost a part.
  HudMachineState s;
  s.handle = machine->getResourceHandle();
  s.team = machine->d_team;
  // A negative player number becomes 0; a brain replaces this with its own index, which is not
  // clamped.
  s.playerIndex = machine->d_player >= 0 ? machine->d_player : 0;
  s.dead = machine->isDead();
  s.aimIndicator = machine->isAimLockShown();
  s.moveMode = machine->getMoveMode();
  s.health = machine->d_health;
  s.maxHealth = machine->d_maxHealth;
  const CEnergyShield& shield = machine->d_shield;
  s.energy = shield.getEnergy();
  s.maxEnergy = shield.getMaxEnergy();
  s.hit = shield.hitShown;
  s.bodyHit = shield.brokenThisHit;
  s.lastHitAmount = shield.lastHitDamage;
  if (CVadadBrain* brain = machine->GetVadadBrain()) {
    s.playerIndex = brain->d_playerIndex;
    s.moveMode = brain->moveMode;
    s.transformState = brain->transformPhase;
    // Either source is enough: a machine already found dead stays dead even if its brain does not
    // say so.
    s.dead = s.dead || brain->d_dead != 0;
    if (brain->d_pActuator) s.actuation = brain->d_pActuator->actuationState;
    if (CVadadMotion* motion = brain->motion) {
      s.yaw = motion->inertiaMovement.getYaw();
      s.roll = motion->inertiaMovement.getRoll();
      s.centre = motion->getReferencePoint();
      s.toPlaneTime = motion->record.TransformationToPlaneTime;
      s.toMechTime = motion->record.TransformationToMechTime;
      s.flyingBoostThreshold = motion->record.FlyingBoostThreshold;
      s.hoverFuel = motion->jetBody.m_fuel.m_value;
      s.hoverFuelMax = motion->jetBody.m_fuel.m_maximum;
    }
    if (CVadadTorsoActuator* torso = brain->d_pTorsoActuator) {
      s.aimTooHigh = torso->isAimTooHigh();
      s.aimPosition = torso->aimPoint;
    }
    if (brain->d_pWeaponSet) readWeapons(brain->d_pWeaponSet, &s);
    s.radarList = &brain->radarList;
    s.missileClose = brain->d_enemyCloseInJet != 0;
    s.reEnergiser = brain->d_reEnergiserHandle;
    s.ammunitionSource = brain->isPickupInRange();
  }
  *out = s;
  return true;
}
