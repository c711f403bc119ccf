// Two objects trapped in each other: the weaker one (by type) is crushed.
#include "GameObjects/GameObjectBase.h"

#include "ai/AnimalTypes.h"
#include "ai/Component.h"
#include "utility/intersection.h"

namespace {

// ANIMAL_VADAD is tested before the animal range because it only loses its health here, without a
// call to die. A type outside both cases is left as it was, even when it loses.
void crush(CGameObject* object) {
  const std::uint32_t type = object->GetType();
  if (type == ANIMAL_VADAD)
    object->d_health = 0;
  else if (type >= ANIMAL_TYPE_FIRST && type <= ANIMAL_TYPE_LAST)
    object->die(nullptr);
}

void crushHook(CGameObject* object, CGameObject* other) {
  if (object) object->crushWeakerObject(other);
}

}  // namespace

std::int32_t CGameObject::crushPriority(std::uint32_t typeId) {
  if (typeId == ANIMAL_VADAD) return 3;
  if (typeId == COMPONENT_GENERIC_STATIC) return 1;
  return 5;
}

void CGameObject::crushWeakerObject(CGameObject* other) {
  if (!other) {
    crush(this);
    return;
  }
  const std::int32_t mine = crushPriority(GetType());
  const std::int32_t theirs = crushPriority(other->GetType());
  // Both tests include equality, so a tie crushes both. With this at 3 and other at 5, only the
  // second holds and other is crushed.
  if (mine >= theirs) crush(this);
  if (theirs >= mine) crush(other);
}

void installCrushRule() { setCrushWeakerObjectHook(&crushHook); }
