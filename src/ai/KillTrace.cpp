// The kill trace (see the header).
#include "ai/KillTrace.h"

#include "GameManagement/GameObjectManager.h"
#include "GameObjects/GameObjectBase.h"
#include "utility/Log.h"
#include "weapons/WeaponElement.h"

#include <cstdio>

namespace {

// Both ends count as player teams, so team 3 reads as "player 1" and team 6 as "player 4".
constexpr std::int32_t FIRST_PLAYER_TEAM = 3, LAST_PLAYER_TEAM = 6;

}  // namespace

CGameObject* culpritOf(CGameObject* source) {
  if (!source || source->GetType() != WeaponElement::TYPE_ID) return source;
  // The owner is looked up at the time of the call, so a non-null shot can still yield null here;
  // callers must cope with that.
  return gameObjectOfHandle(source->d_ownerHandle);
}

std::string traceNameOf(const CGameObject* object) {
  if (!object) return "nothing";
  if (const char* name = object->getInstanceName(); name && name[0]) return name;
  char text[96];
  // The team number decides only for an object without an instance name, which has already
  // returned above.
  if (object->d_team >= FIRST_PLAYER_TEAM && object->d_team <= LAST_PLAYER_TEAM)
    std::snprintf(text, sizeof text, "player %d's machine", object->d_team - FIRST_PLAYER_TEAM + 1);
  else
    std::snprintf(text, sizeof text, "%s %08x", object->getTypeName(), static_cast<unsigned>(object->getResourceHandle()));
  return text;
}

void traceKill(const CGameObject* victim, CGameObject* source) {
  // Testing first spares building both names when no trace is kept.
  if (!traceEnabled()) return;
  trace("destroyed %s by %s", traceNameOf(victim).c_str(), traceNameOf(culpritOf(source)).c_str());
}

void traceShotHit(const CGameObject* victim, CGameObject* source) {
  // The null tests must stand before GetType, which needs a real source.
  if (!traceEnabled() || !victim || !source || source->GetType() != WeaponElement::TYPE_ID) return;
  // The shot carries its shooter's team, which stays known once the shooter is gone.
  trace("hit %s team %d by %s team %d", traceNameOf(victim).c_str(), static_cast<int>(victim->d_team),
        traceNameOf(culpritOf(source)).c_str(), static_cast<int>(source->d_team));
}
