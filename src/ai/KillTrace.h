#pragma once
// The QUARNEL_TRACE line of a destruction: "destroyed <victim> by <killer>", the killer named
// by who fired the shot, not by the shot, so that a run tells a target the player brought
// down from one the level's own units did; and of a shot's hit, with both sides' teams.
//
//   traceKill(victim, source);   // where a unit or a static object dies, with its damage source
//   traceShotHit(victim, shot);  // where a shot hurts a unit or a static object
#include <string>

class CGameObject;

// Who is to blame for damage from this source: a fired shot's shooter (null once the
// shooter is gone), anything else itself.
CGameObject* culpritOf(CGameObject* source);
// A name a reader of the trace knows the object by: its instance name, a player's machine
// by its player, else its kind and handle; "nothing" for none.
std::string traceNameOf(const CGameObject* object);
void traceKill(const CGameObject* victim, CGameObject* source);
// "hit <victim> team <t> by <shooter> team <u>" for a fired shot's hit, so that a run counts
// whose rounds went into which side. Nothing for other sources.
void traceShotHit(const CGameObject* victim, CGameObject* source);
