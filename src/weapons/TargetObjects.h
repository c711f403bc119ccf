#pragma once
// How the targeting and the player weapon see the objects they aim at: a handle acquired
// through the object manager (0 or a stale handle is no object), and an object's collision
// centre and bounding radius (its position and 0 without a collision object).
#include "utility/vectormath.h"

#include <cstdint>

class CGameObject;

namespace target_objects {
CGameObject* acquire(std::uint32_t handle);
Vector3 centreOf(CGameObject* object);
float radiusOf(CGameObject* object);
}  // namespace target_objects
