// STAND-IN player weapon services: see PlayerWeaponStandIn.h.
#include "weapons/PlayerWeaponStandIn.h"

bool findMuzzleDummy(const CModelElement*, Vector3*) { return false; }
