#pragma once
// ===========================================================================================
// STAND-IN for the scene's dummy objects, which the gun models' muzzle is read from: none is
// found, so every gun keeps its weapons file's muzzle offset. Replaced when the scene's dummy
// objects are built.
// ===========================================================================================
#include "utility/vectormath.h"

class CModelElement;

// The muzzle dummy's position on a gun model's root element; false when it has none.
bool findMuzzleDummy(const CModelElement* root, Vector3* outPosition);
