#pragma once
// ===========================================================================================
// STAND-IN for the landscape's ground query (CTree::getGroundHeight) until the landscape
// tree exists: the ground is answered by the world manager's AI height map, which is where
// the landscape forwards the question too. Replaced by a call on the level's tree.
// ===========================================================================================
#include "utility/vectormath.h"

// Ground height under (point.x, point.y) and, when asked, the unit upward normal there;
// -1.0 off the map or when the level has no height map (the normal is then straight up).
float shadowGroundHeight(const Vector3* point, Vector3* normal);
