// The kill trace (see the header).
#include "ai/KillTrace.h"

#include "GameManagement/GameObjectManager.h"
#include "GameObjects/GameObjectBase.h"
#include "utility/Log.h"

#include <cstdio>

namespace {

constexpr std::uint32_t FIRED_SHOT_TYPE = 0x1000004;  // a weapon element in flight
constexpr std::int32_t FIRST_PLAYER_TEAM = 3, LAST_PLAYER_TEAM = 6;

}  // namespace

CGameObject* culpritOf(CGameObject* source) {
  if (!source || source->GetType() != FIRED_SHOT_TYPE) return source;
  CResource* resource = nullptr;
  const bool found = theObjectManager && theObjectManager->acquireResource(source->d_ownerHandle, &resource) &&
                     resource && resource->getResourceType() == CResource::RESOURCETYPE_GAMEOBJECT;
  return found ? static_cast<CGameObject*>(resource) : nullptr;
}

std::string traceNameOf(const CGameObject* object) {
  if (!object) return "nothing";
  if (const char* name = object->getInstanceName(); name && name[0]) return name;
  char text[96];
  if (object->d_team >= FIRST_PLAYER_TEAM && object->d_team <= LAST_PLAYER_TEAM)
    std::snprintf(text, sizeof text, "player %d's machine", object->d_team - FIRST_PLAYER_TEAM + 1);
  else
    std::snprintf(text, sizeof text, "%s %08x", object->getTypeName(), static_cast<unsigned>(object->getResourceHandle()));
  return text;
}

void traceKill(const CGameObject* victim, CGameObject* source) {
  if (!traceEnabled()) return;
  trace("destroyed %s by %s", traceNameOf(victim).c_str(), traceNameOf(culpritOf(source)).c_str());
}
