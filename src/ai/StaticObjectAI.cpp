// The generic static object's senses (see the header).
#include "ai/StaticObjectAI.h"

#include "GameManagement/GameObjectManager.h"
#include "ai/Brain.h"
#include "ai/GenericStaticObject.h"
#include "utility/Assert.h"
#include "utility/FatalStop.h"

#include <algorithm>

namespace {

constexpr std::int32_t TEAM_PLAYER = 3;
constexpr std::int32_t TEAM_CIVILIAN = 7;
constexpr std::int32_t TEAM_NEUTRAL = 2;
constexpr std::uint32_t WEAPON_ELEMENT_TYPE = 0x1000004;

}  // namespace

bool CStaticObjectAI::notice(std::uint32_t handle, std::uint32_t squaredDistance, const Vector3* direction) {
  CGenericStaticObject* owner = CGenericStaticObject::from(body());
  ASSERT_TEXT(owner, "pGSO");
  if (!owner || !d_pWorldState) return true;
  CResource* resource = nullptr;
  if (!theObjectManager || !theObjectManager->acquireResource(handle, &resource) || !resource ||
      resource->getResourceType() != CResource::RESOURCETYPE_GAMEOBJECT) {
    // The query hands over only live objects: anything else means the tables are broken.
    fatalStop("A sensed object cannot be acquired");
  }
  auto* object = static_cast<CGameObject*>(resource);
  if (sensesPassBy(*object)) return true;
  const std::int32_t team = object->d_team;
  const std::int32_t mine = owner->d_team;
  std::uint32_t category = CATEGORY_ENEMY;
  if (team == TEAM_CIVILIAN || team == TEAM_NEUTRAL) {
    category = CATEGORY_NEUTRAL;
  } else if ((team == 1 && mine == 1) || (team == 0 && mine == 0) || (team >= 3 && team <= 6 && mine == 1)) {
    category = CATEGORY_FRIEND;
  } else if (team == mine) {
    return true;
  } else if (handle != d_pWorldState->d_targetHandle &&
             std::find(owner->d_rememberedTargets.begin(), owner->d_rememberedTargets.end(), handle) !=
                 owner->d_rememberedTargets.end()) {
    // A target the turret has turned away from waits until it is forgotten, so that the gun
    // does not swing back and forth between two enemies. The target it holds stays an enemy:
    // passed over as well, it would be dropped one sensing after it was taken, and a gun
    // with the player alone in range would swing back to rest and never fire.
    category = CATEGORY_NEUTRAL;
  }
  const std::uint32_t before = d_pWorldState->d_numEnemies;
  registerObject(object, squaredDistance, direction ? *direction : Vector3(), category);
  if (category != CATEGORY_ENEMY || d_pWorldState->d_numEnemies == before) return true;
  // An enemy within reach ends the scan: the closest one found so far will do.
  const double reach = std::max(d_sightRange, d_hearRange);
  return static_cast<double>(squaredDistance) >= reach * reach;
}
