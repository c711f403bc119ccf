// The animal manager's ground-unit test (see AnimalMgr.h).
#include "ai/AnimalMgr.h"

#include "Fenwold/flow/GameLogic.h"
#include "GameManagement/GameObjectManager.h"
#include "ai/Animal.h"
#include "ai/AnimalTypes.h"
#include "Fenwold/vadad/AnimalVadad.h"
#include "Fenwold/vadad/VadadBrain.h"
#include "global/ProjectData.h"

#include <iterator>

namespace {

// The definition slots of the four player machines, in player order.
constexpr std::uint32_t ANIMAL_GROUND_TEST_PLAYER_MACHINE_SLOTS[4] = {9, 28, 29, 37};

// A player machine walks while its brain's move mode is 0; one that cannot be found flies.
bool playerMachineWalks(std::uint32_t defIndex) {
  CGameLogic* logic = getProjData() ? getProjData()->getGameLogic() : nullptr;
  for (std::int32_t player = 0; player < 4; ++player) {
    if (ANIMAL_GROUND_TEST_PLAYER_MACHINE_SLOTS[player] != defIndex) continue;
    CResource* resource = nullptr;
    if (!logic || !theObjectManager ||
        !theObjectManager->acquireResource(logic->players[player].vadadHandle, &resource) || !resource)
      return false;
    auto* unit = dynamic_cast<CAnimal*>(static_cast<CGameObject*>(resource));
    auto* brain = unit ? dynamic_cast<CVadadBrain*>(unit->getBrain()) : nullptr;
    return brain && brain->moveMode == 0;
  }
  return false;
}

}  // namespace

bool CAnimalMgr::isGroundUnit(std::uint32_t defIndex) const {
  if (defIndex >= std::size(d_def.d_animalDef)) return true;
  switch (d_def.d_animalDef[defIndex].typeId) {
    case ANIMAL_AIRVEHICLE_EF:
    case ANIMAL_AIRVEHICLE_ISC:
    case ANIMAL_DOODLEBUG:
      return false;
    case ANIMAL_VADAD:
    case ANIMAL_ISCVADAD:
    case ANIMAL_EFVADAD:
      return playerMachineWalks(defIndex);
    default:
      return true;
  }
}
