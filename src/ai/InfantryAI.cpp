/*
 * Sorts what a walking unit senses into categories and deals with whatever strikes it. classify
 * feeds types and teams to categoryFor, which picks a rule by the unit's own type; when the answer
 * is false, the category has not been written and must not be read. onHit works apart from this
 * and records its results in the world state, where the dead flag keeps a body that is hit again
 * from being reported as a second kill.
 */
#include "ai/InfantryAI.h"

#include "GameManagement/GameObjectManager.h"
#include "GameObjects/GameObjectBase.h"
#include "ai/AnimScriptDef.h"
#include "ai/Animal.h"
#include "ai/AnimalTypes.h"
#include "ai/UnitHitEffect.h"
#include "ai/WorldMgr.h"
#include "utility/vectormath.h"
#include "utility/Assert.h"
#include "utility/FatalStop.h"
#include "weapons/WeaponElement.h"

namespace {

// Which side a soldier's team belongs to: 0 the _EF side, 1 the _ISC side, 2 neutral, -1 none.
std::int32_t soldierSide(std::int32_t team) {
  switch (team) {
    case 0: return 0;
    case 1: case 3: case 4: case 5: case 6: return 1;
    case 2: case 7: return 2;
    default: return -1;
  }
}

bool soldierCategory(std::int32_t ownSide, bool sameType, std::int32_t team, std::uint32_t* category) {
  // The type is compared before the team, so a soldier of the same type counts as own kind
  // whatever its team, even one soldierSide does not know.
  if (sameType) {
    *category = CATEGORY_OWN_KIND;
    return true;
  }
  const std::int32_t side = soldierSide(team);
  if (side < 0) {
    ASSERT_TEXT(0, "0");
    return false;
  }
  if (side == 2) *category = CATEGORY_NEUTRAL;
  else *category = side == ownSide ? CATEGORY_FRIEND : CATEGORY_ENEMY;
  return true;
}

bool walkerCategory(std::int32_t ownTeam, std::uint32_t objectType, std::int32_t team, std::uint32_t* category) {
  // Teams 3 to 6 are settled before the object's type is looked at. Only walkers of team 0 or 1
  // get a category for them.
  if (team >= 3 && team <= 6) {
    if (ownTeam == 1) *category = CATEGORY_FRIEND;
    else if (ownTeam == 0) *category = CATEGORY_ENEMY;
    else return false;
    return true;
  }
  // Own kind needs both type and team to match: to a walker of team 0, one of team 1 is neutral.
  if (objectType == ANIMAL_VADAD && team == ownTeam) *category = CATEGORY_OWN_KIND;
  else if (team == UNIT_TEAM_CIVILIAN) *category = ownTeam == UNIT_TEAM_CIVILIAN ? CATEGORY_FRIEND : CATEGORY_ENEMY;
  else *category = CATEGORY_NEUTRAL;
  return true;
}

}  // namespace

bool CBlokeAI::categoryFor(std::uint32_t ownType, std::int32_t ownTeam, std::uint32_t objectType, std::int32_t team,
                           std::uint32_t* category) {
  // The 1 and 0 passed for the soldiers must agree with the side numbers soldierSide returns.
  switch (ownType) {
    case ANIMAL_BLOKE_ISC: return soldierCategory(1, objectType == ownType, team, category);
    case ANIMAL_BLOKE_EF: return soldierCategory(0, objectType == ownType, team, category);
    case ANIMAL_CIVILIAN:
      *category = team == UNIT_TEAM_EF ? CATEGORY_ENEMY : CATEGORY_NEUTRAL;
      return true;
    case ANIMAL_VADAD: return walkerCategory(ownTeam, objectType, team, category);
    default: return false;
  }
}

bool CBlokeAI::classify(CGameObject* me, CGameObject* object, std::uint32_t* category) const {
  return categoryFor(me->GetType(), me->d_team, object->GetType(), object->d_team, category);
}

void CBlokeAI::onHit(CGameObject* other, std::int32_t, std::int32_t) {
  if (!other) {
    ASSERT_TEXT(0, "0");
    fatalStop("A walking unit was hit by nothing");
  }
  const std::uint32_t type = other->GetType();
  if (type != WEAPON_ELEMENT_TYPE && type != MELEE_WEAPON_TYPE) {
    d_pWorldState->d_touched = true;
    return;
  }
  // The shooter stays null when the owner handle no longer resolves to a game object; the hit
  // still does its damage, but no kill is reported.
  CGameObject* shooter = nullptr;
  CResource* resource = nullptr;
  if (theObjectManager && theObjectManager->acquireResource(other->d_ownerHandle, &resource)) {
    ASSERT_TEXT(resource, "pResource");
    ASSERT_TEXT(resource && resource->getResourceType() == CResource::RESOURCETYPE_GAMEOBJECT,
                "pResource->getResourceType() == CResource::RESOURCETYPE_GAMEOBJECT");
    if (resource && resource->getResourceType() == CResource::RESOURCETYPE_GAMEOBJECT)
      shooter = static_cast<CGameObject*>(resource);
  }
  CGameObject* me = body();
  if (!me) return;
  auto* unit = dynamic_cast<CAnimal*>(me);
  if (unit && unit->d_pDef) {
    Vector3 position, direction;
    other->GetCurrentPosition(position);
    other->GetCurrentVelocity(direction);
    direction.normalise();
    startHitEffect(unit->d_pDef->aiDef.d_painEffectId, position, direction);
  }
  const auto* element = dynamic_cast<WeaponElement*>(other);
  // With damage disabled, or when the object is not a WeaponElement, takeDamage is still called,
  // with 0.
  const std::int32_t damage = getWorldMgr()->isDamageEnabled() && element ? element->getContactDamage() : 0;
  me->takeDamage(static_cast<float>(damage), other);
  // Health is read after the damage has been applied. The flag is set below even without a
  // shooter, so later hits on the body end here.
  if (me->d_health > 0 || d_pWorldState->d_amDead) return;
  if (shooter) shooter->reportKill(me);
  d_pWorldState->d_amDead = true;
}
