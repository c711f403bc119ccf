// The described machine in place of the HUD's view of the player machine (see
// OverlayRecorder.h); programs that test the elements on a real machine leave this file out.
#include "OverlayRecorder.h"

bool readHudMachine(AnimalVadad* m, HudMachineState* out) {
  const auto& machine = overlay_recorder::machine();
  if (!m || !machine.present) return false;
  *out = machine.state;
  out->hasWeapons = machine.hasWeapons;
  out->weapons = machine.hasWeapons ? machine.weapons : HudWeaponState{};
  return true;
}
