// The OnDamaged trigger: an output fires once the object has lost the trigger
// fraction of the health it had at the last message.
#include "GameObjects/GameObjectBase.h"

#include "utility/Strings.h"

bool CGameObject::checkHealth() {
  const std::int32_t health = d_health;
  if (health < 1) return false;
  if (d_lastDamageMssgHealth == -1) d_lastDamageMssgHealth = health;
  if (health == d_lastDamageMssgHealth) return false;
  if (health > d_lastDamageMssgHealth) {
    char last[16];
    boundedCopy(last, sizeof last, intToString(d_lastDamageMssgHealth));
    assertFailedMsg(concatStrings("Object ", pInstanceName, " appears to have increasing health?? Last =", last,
                                  " current=", intToString(health)),
                    "health<=d_lastDamageMssgHealth", __FILE__, __LINE__);
  }
  const float lost = static_cast<float>(d_lastDamageMssgHealth - health) / static_cast<float>(d_lastDamageMssgHealth);
  if (lost < d_damageTrigger) return false;
  d_lastDamageMssgHealth = health;
  return true;
}
