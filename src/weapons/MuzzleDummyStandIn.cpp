// STAND-IN muzzle dummies: see MuzzleDummyStandIn.h.
#include "weapons/MuzzleDummyStandIn.h"

bool findMuzzleDummy(const CModelElement*, Vector3*) { return false; }
