/*
 * Sorts what a land vehicle senses into own kind, friend, enemy or neutral, and turns contacts
 * into damage, death or a touched mark. A sensed handle is resolved to its object, classified by
 * type and team and registered in the world state, and the growth of the enemy count then decides
 * whether the query may stop early. Hits work on the same world state: its dead flag keeps a kill
 * from being credited twice.
 */
#include "ai/LandVehicleAI.h"

#include "GameManagement/GameObjectManager.h"
#include "GameObjects/GameObjectBase.h"
#include "ai/AnimScriptDef.h"
#include "ai/Animal.h"
#include "ai/AnimalTypes.h"
#include "ai/WorldMgr.h"
#include "utility/vectormath.h"
#include "utility/Assert.h"
#include "utility/FatalStop.h"
#include "weapons/WeaponElement.h"

namespace {

[[noreturn]] void sensesStop(const char* reason) {
  ASSERT_TEXT(0, "0");
  fatalStop(reason);
}

// The side a team belongs to: 0 the _EF side, 1 the _ISC side, 2 neutral, -1 no team.
std::int32_t sideOf(std::int32_t team) {
  switch (team) {
    case 0: return 0;
    case 1: case 3: case 4: case 5: case 6: return 1;
    case 2: case 7: return 2;
    default: return -1;
  }
}

}  // namespace

bool CLandVehicleAI::categoryFor(std::uint32_t ownType, std::uint32_t objectType, std::int32_t team,
                                 std::uint32_t* category) {
  // Only the four vehicle types have a side. For any other own type the function returns false and
  // leaves category unwritten.
  std::int32_t ownSide = 0;
  if (ownType == ANIMAL_LANDVEHICLE_ISC || ownType == ANIMAL_AIRVEHICLE_ISC) ownSide = 1;
  else if (ownType == ANIMAL_LANDVEHICLE_EF || ownType == ANIMAL_AIRVEHICLE_EF) ownSide = 0;
  else return false;
  // The type is compared before the team, so an object of the same type is own kind whatever its
  // team, even one that sideOf does not know.
  if (objectType == ownType) {
    *category = CATEGORY_OWN_KIND;
    return true;
  }
  const std::int32_t side = sideOf(team);
  if (side < 0) {
    ASSERT_TEXT(0, "0");
    return false;
  }
  // Neutral has to be tested first, since side 2 equals neither own side and would otherwise come
  // out as an enemy. For an _ISC vehicle, team 4 is a friend and team 0 an enemy.
  if (side == 2) *category = CATEGORY_NEUTRAL;
  else *category = side == ownSide ? CATEGORY_FRIEND : CATEGORY_ENEMY;
  return true;
}

bool CLandVehicleAI::notice(std::uint32_t handle, std::uint32_t squaredDistance, const Vector3* direction) {
  CResource* resource = nullptr;
  if (!theObjectManager || !theObjectManager->acquireResource(handle, &resource) || !resource)
    sensesStop("A land vehicle sensed an object that cannot be found by its handle");
  ASSERT_TEXT(resource->getResourceType() == CResource::RESOURCETYPE_GAMEOBJECT,
              "pResource->getResourceType() == CResource::RESOURCETYPE_GAMEOBJECT");
  if (resource->getResourceType() != CResource::RESOURCETYPE_GAMEOBJECT) return true;
  auto* object = static_cast<CGameObject*>(resource);
  // The count is taken before registering, because its growth is the sign that this object was
  // added as a new enemy.
  const std::uint32_t enemiesBefore = d_pWorldState->d_numEnemies;
  if (sensesPassBy(*object)) return true;

  CGameObject* me = body();
  std::uint32_t category = 0;
  if (!me || !classify(me, object, &category)) return true;
  registerObject(object, squaredDistance, direction ? *direction : Vector3(), category);

  // With d_leaveMech set, a new enemy never cuts the query short.
  if (d_pBrain->d_leaveMech) return true;
  const std::uint32_t range = d_sightRange > d_hearRange ? d_sightRange : d_hearRange;
  // The squaring is done in float because a range above 65535 would overflow 32 bits when squared.
  const float rangeSq = static_cast<float>(range) * static_cast<float>(range);
  if (d_pWorldState->d_numEnemies > enemiesBefore && static_cast<float>(squaredDistance) < rangeSq)
    return keepsSensing(me);
  return true;
}

bool CLandVehicleAI::classify(CGameObject* me, CGameObject* object, std::uint32_t* category) const {
  return categoryFor(me->GetType(), object->GetType(), object->d_team, category);
}

bool CLandVehicleAI::keepsSensing(CGameObject* me) const {
  auto* unit = dynamic_cast<CAnimal*>(me);
  return me->d_team == 0 && unit && unit->d_pDef && unit->d_pDef->index == CALM_DEFINITION_SLOT;
}

void CLandVehicleAI::onHit(CGameObject* other, std::int32_t, std::int32_t) {
  if (!other) sensesStop("A land vehicle was hit by nothing");
  const std::uint32_t type = other->GetType();
  // Contact with these two types is dropped entirely and does not even mark the state touched.
  if (type == ANIMAL_STEG || type == ANIMAL_VADAD) return;
  if (type != WEAPON_ELEMENT_TYPE && type != MELEE_WEAPON_TYPE) {
    d_pWorldState->d_touched = true;
    return;
  }
  if (d_pWorldState->d_amDead && ignoresHitsOnceDead()) return;
  CGameObject* shooter = nullptr;
  CResource* resource = nullptr;
  // The shooter is needed only for the credit; if it is gone the damage still counts.
  if (theObjectManager && theObjectManager->acquireResource(other->d_ownerHandle, &resource)) {
    ASSERT_TEXT(resource, "pResource");
    ASSERT_TEXT(resource && resource->getResourceType() == CResource::RESOURCETYPE_GAMEOBJECT,
                "pResource->getResourceType() == CResource::RESOURCETYPE_GAMEOBJECT");
    if (resource && resource->getResourceType() == CResource::RESOURCETYPE_GAMEOBJECT)
      shooter = static_cast<CGameObject*>(resource);
  }
  const auto* element = dynamic_cast<WeaponElement*>(other);
  // Damage is 0 while the world's switch is off or when the object is no WeaponElement, but
  // takeDamage is still called with it.
  const std::int32_t damage = getWorldMgr()->isDamageEnabled() && element ? element->getContactDamage() : 0;
  CGameObject* me = body();
  if (!me) return;
  me->takeDamage(static_cast<float>(damage), other);
  if (me->d_health > 0) return;
  // The flag is set only after this test, so the killing hit is credited once and later hits on a
  // wreck are not.
  if (shooter && !d_pWorldState->d_amDead) shooter->reportKill(me);
  d_pWorldState->d_amDead = true;
}
