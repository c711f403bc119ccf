#include "ai/Senses.h"

#include "GameObjects/GameObjectBase.h"
#include "platform/crt/Crt.h"
#include "utility/Assert.h"
#include "weapons/WeaponElement.h"

#include <cmath>

CSenses::CSenses(CBrain* brain)
    : d_sightRange(1500u + static_cast<std::uint32_t>(crt::rand() % 1500)),
      // The cosine of a right angle computed in single precision: a hair below zero.
      d_viewCos(std::cos(1.5707963705062866f)),
      d_hearRange(500u + static_cast<std::uint32_t>(crt::rand() % 500)),
      d_pBrain(brain) {
  ASSERT_TEXT(d_pBrain, "d_pBrain");
}

bool sensesPassBy(CGameObject& object) {
  return object.GetType() == WeaponElement::TYPE_ID || !object.d_enabled || !object.d_collisionFlags.d_updateWhenActive;
}
