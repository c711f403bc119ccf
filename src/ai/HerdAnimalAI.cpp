/*
 * Files what a herd animal senses as own kind, enemy or neutral, and turns contacts into touches,
 * damage and death. The two halves meet in the dead flag of the world state: onHit raises it on
 * the animal that dies, and notice, run for a herd mate, reads it through the dead animal's brain
 * and files the carcass as an enemy. A mate's death thus spreads through sensing, without a
 * message.
 */
#include "ai/HerdAnimalAI.h"

#include "GameObjects/GameObjectBase.h"
#include "ai/Animal.h"
#include "ai/AnimScriptDef.h"
#include "ai/AnimalTypes.h"
#include "ai/LandVehicleAI.h"
#include "ai/UnitHitEffect.h"
#include "ai/UnitSensesLookups.h"
#include "ai/WorldMgr.h"
#include "ai/Brain.h"
#include "utility/vectormath.h"
#include "utility/Assert.h"
#include "utility/FatalStop.h"
#include "weapons/WeaponElement.h"

namespace {

// A herd mate whose senses have marked it dead; one without a brain counts as alive.
bool isDeadMate(CGameObject* object) {
  auto* owner = dynamic_cast<CBrainOwner*>(object);
  CBrain* brain = owner ? owner->getBrain() : nullptr;
  // A brain without a world state counts as alive too.
  return brain && brain->d_pWorldState && brain->d_pWorldState->d_amDead;
}

}  // namespace

std::uint32_t CStegAI::categoryFor(std::uint32_t objectType, bool deadMate) {
  if (objectType == ANIMAL_STEG) return deadMate ? CATEGORY_ENEMY : CATEGORY_OWN_KIND;
  if (objectType == ANIMAL_VADAD) return CATEGORY_ENEMY;
  return CATEGORY_NEUTRAL;
}

bool CStegAI::notice(std::uint32_t handle, std::uint32_t squaredDistance, const Vector3* direction) {
  CGameObject* object = acquireSensedObject(handle, "A herd animal");
  if (!object) return true;
  const std::uint32_t enemiesBefore = d_pWorldState->d_numEnemies;
  if (sensesPassBy(*object)) return true;
  const std::uint32_t type = object->GetType();
  const std::uint32_t category = categoryFor(type, type == ANIMAL_STEG && isDeadMate(object));
  registerObject(object, squaredDistance, direction ? *direction : Vector3(), category);

  if (d_pBrain->d_leaveMech) return true;
  const std::uint32_t range = d_sightRange > d_hearRange ? d_sightRange : d_hearRange;
  // Multiplied as floats because a 32-bit product would wrap: a range of 70000 squares to
  // 4900000000.
  const float rangeSq = static_cast<float>(range) * static_cast<float>(range);
  // Only a rise in the enemy count can end the query. With sight 300 and hearing 200, a new enemy
  // at squared distance 89999 ends it, one at 90000 does not.
  return !(d_pWorldState->d_numEnemies > enemiesBefore && static_cast<float>(squaredDistance) < rangeSq);
}

void CStegAI::onHit(CGameObject* other, std::int32_t, std::int32_t) {
  if (!other) {
    ASSERT_TEXT(0, "0");
    fatalStop("A herd animal was hit by nothing");
  }
  const std::uint32_t type = other->GetType();
  if (type != CLandVehicleAI::WEAPON_ELEMENT_TYPE && type != CLandVehicleAI::MELEE_WEAPON_TYPE) {
    d_pWorldState->d_touched = true;
    return;
  }
  CGameObject* me = body();
  if (!me) return;
  // The pain effect stands where the shot is, along its flight.
  auto* unit = dynamic_cast<CAnimal*>(me);
  // Comes before the damage switch is read, so a hit that costs nothing still shows.
  if (unit && unit->d_pDef) {
    Vector3 position, direction;
    other->GetCurrentPosition(position);
    other->GetCurrentVelocity(direction);
    direction.normalise();
    startHitEffect(unit->d_pDef->aiDef.d_painEffectId, position, direction);
  }
  const auto* element = dynamic_cast<WeaponElement*>(other);
  const std::int32_t damage = getWorldMgr()->isDamageEnabled() && element ? element->getContactDamage() : 0;
  me->takeDamage(static_cast<float>(damage), other);
  if (me->d_health > 0) return;
  // The shooter is only looked for once the hit has killed.
  CGameObject* shooter = acquireWeaponOwner(other);
  if (shooter && !d_pWorldState->d_amDead) shooter->reportKill(me);
  // Set after the report, which tests it: a later hit on the carcass gets this far again but
  // reports no second kill.
  d_pWorldState->d_amDead = true;
}
