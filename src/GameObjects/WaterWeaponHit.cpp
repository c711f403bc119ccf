// The one thing the water asks of a fired weapon element beyond its damage record.
#include "GameObjects/Water.h"

#include "weapons/WeaponElement.h"

// Objects of the element's type that are not elements (test doubles) count as flying.
bool isStoppedWeaponElement(CGameObject* element) {
  const auto* weapon = dynamic_cast<const WeaponElement*>(element);
  return weapon && weapon->isStopped();
}
