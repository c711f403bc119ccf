// The factory's constructors for every built game-object class.
#include "Fenwold/flow/GameObjectClasses.h"

#include "Fenwold/vadad/weapons/MeleeWeapon.h"
#include "GameObjects/CollisionTestObject.h"
#include "GameObjects/EffectGameObject.h"
#include "GameObjects/Pickup.h"
#include "GameObjects/SampleObjects.h"
#include "GameObjects/Water.h"
#include "GameObjects/Wreck.h"
#include "weapons/WeaponElement.h"

#include <initializer_list>

bool registerGameObjectClasses() {
  // Every row is tried, so one refusal does not leave the classes after it unbuildable.
  bool all = true;
  for (bool (*registerClass)() :
       {&CSampleObjectBullet::registerWithFactory, &CSampleObjectLaser::registerWithFactory,
        &CSampleObjectTarget::registerWithFactory, &MeleeWeapon::registerWithFactory,
        &CEffectGameObject::registerWithFactory, &CWater::registerWithFactory, &CWreck::registerWithFactory,
        &CCollisionTestObject::registerWithFactory, &CPickup::registerWithFactory,
        &WeaponElement::registerWithFactory})
    all = registerClass() && all;
  return all;
}
