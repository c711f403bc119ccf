// The HUD's reading of the player machine (see HudMachine.h): the game object's health and
// energy shield, the brain's move mode and motion actuator, the motion object's mech data and
// hover fuel. The weapon set does not report its secondaries yet, so no rounds are read.
#include "Fenwold/HudMachine.h"

#include "Fenwold/AnimalVadad.h"
#include "Fenwold/VadadBrain.h"
#include "Fenwold/VadadMotion.h"
#include "Fenwold/VadadMotionActuator.h"

bool readHudMachine(AnimalVadad* machine, THudMachineView& out) {
  if (!machine) return false;
  out = THudMachineView{};
  out.health = machine->d_health;
  out.maxHealth = machine->d_maxHealth;
  const CEnergyShield& shield = machine->d_shield;
  out.energy = shield.getEnergy();
  out.maxEnergy = shield.getMaxEnergy();
  out.hit = shield.hitShown;
  out.bodyHit = shield.brokenThisHit;
  out.lastHitAmount = shield.lastHitDamage;
  out.player = machine->d_player;
  CVadadBrain* brain = machine->brain();
  if (!brain) return true;
  out.moveMode = brain->moveMode;
  if (brain->d_pActuator) out.actuation = brain->d_pActuator->actuationState;
  if (const CVadadMotion* motion = brain->motion) {
    out.toPlaneTime = motion->record.TransformationToPlaneTime;
    out.toMechTime = motion->record.TransformationToMechTime;
    out.flyingBoostThreshold = motion->record.FlyingBoostThreshold;
    out.hoverFuel = motion->jetBody.m_fuel.m_value;
    out.hoverFuelMax = motion->jetBody.m_fuel.m_maximum;
  }
  return true;
}
