// ===========================================================================================
// STAND-IN for the HUD's reading of the player machine (readHudMachine, HudMachine.h) until
// the machine's game object with its health, energy shield and weapon set lands: it gives
// the move mode and the shield meter of the stand-in machine and a full health of 100.
// Replaced by the reading of the real machine.
// ===========================================================================================
#include "Fenwold/AnimalVadadStandIn.h"
#include "Fenwold/HudMachine.h"

bool readHudMachine(AnimalVadad* machine, THudMachineView& out) {
  if (!machine) return false;
  out = THudMachineView{};
  out.health = out.maxHealth = 100;
  out.energy = machine->getShieldMeter();
  out.maxEnergy = 1.0f;
  out.moveMode = machine->getMoveMode();
  out.player = static_cast<std::int32_t>(machine->getPlayerNumber());
  return true;
}
