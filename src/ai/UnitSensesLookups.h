#pragma once
// Look-ups the unit kinds' senses share: the object a sensing query reports by handle, and
// the owner of a weapon object that hit a unit.
#include <cstdint>

class CGameObject;

// The game object of a handle a query reported. A handle that names nothing stops the
// program (who says whose senses); a resource that is not a game object is reported and
// gives null.
CGameObject* acquireSensedObject(std::uint32_t handle, const char* who);
// The game object that owns a weapon object (its owner handle), or null when the owner has
// gone; a resource that is not a game object is reported and gives null.
CGameObject* acquireWeaponOwner(const CGameObject* weapon);
