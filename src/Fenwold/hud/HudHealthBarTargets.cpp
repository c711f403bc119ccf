// What the health bar reads from the player machine, gathered in one place: the targets its
// weapons aim at, its player and its centre point.
#include "Fenwold/vadad/AnimalVadad.h"
#include "Fenwold/flow/GameLogic.h"
#include "Fenwold/hud/HudHealthBar.h"
#include "Fenwold/vadad/VadadBrain.h"
#include "Fenwold/vadad/weapons/TwinWeaponAim.h"
#include "Fenwold/vadad/VadadMotion.h"
#include "Fenwold/vadad/weapons/VadadWeaponSet.h"
#include "GameManagement/GameObjectManager.h"
#include "GameObjects/GameObjectBase.h"
#include "global/ProjectData.h"
#include "weapons/WeaponDesc.h"

namespace {

constexpr std::int32_t JET_MODE = 3;

// The handle when the weapon aims at an object that shows an energy bar.
std::uint32_t shownTarget(const WeaponDesc* weapon) {
  if (!weapon || weapon->currentTarget == 0) return 0;
  CGameLogic* logic = getProjData()->getGameLogic();
  if (!logic || !logic->theObjectManager) return 0;
  std::uint32_t handle = weapon->currentTarget;
  CResource* resource = nullptr;
  if (!logic->theObjectManager->acquireResource(handle, &resource) || !resource) return 0;
  auto* object = dynamic_cast<CGameObject*>(resource);
  return object && object->getShowEnergyBar() ? weapon->currentTarget : 0;
}

// The twin pair, while the machine walks with it in hand; null otherwise.
const CTwinWeaponAim* twinPair(const CVadadBrain& brain) {
  const CVadadWeaponSet* weapons = brain.d_pWeaponSet;
  if (brain.moveMode == JET_MODE || !weapons || weapons->handMode != CVadadWeaponSet::HAND_TWIN) return nullptr;
  return weapons->twinWeapon;
}

}  // namespace

// The jet's current weapon; walking, the twin pair's first weapon while it is in hand, else
// the walker's current weapon.
std::uint32_t healthBarFirstTarget(AnimalVadad* machine) {
  CVadadBrain* brain = machine ? machine->GetVadadBrain() : nullptr;
  if (!brain) return 0;
  if (brain->moveMode == JET_MODE) return shownTarget(brain->currentPlaneWeapon);
  if (const CTwinWeaponAim* twin = twinPair(*brain)) return shownTarget(twin->firstWeapon);
  return shownTarget(brain->currentMechWeapon);
}

// Only the twin pair has a second weapon.
std::uint32_t healthBarSecondTarget(AnimalVadad* machine) {
  CVadadBrain* brain = machine ? machine->GetVadadBrain() : nullptr;
  const CTwinWeaponAim* twin = brain ? twinPair(*brain) : nullptr;
  return twin ? shownTarget(twin->secondWeapon) : 0;
}

void HudHealthBar::update(AnimalVadad* machine) {
  if (!machine) return;
  trackTargets(healthBarFirstTarget(machine), healthBarSecondTarget(machine));
  CVadadBrain* brain = machine->GetVadadBrain();
  if (!brain) return;
  playerId = brain->d_playerIndex;
  if (brain->motion) centre = brain->motion->getReferencePoint();
}
