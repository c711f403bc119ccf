#pragma once
// The effect a walking unit shows where a shot strikes it: the definition's pain effect,
// started through the wreck manager at the hit point and stood up along the shot's
// direction (the effect's up axis turned onto it).
//
//   startHitEffect(unit->d_pDef->aiDef.d_painEffectId, hitPosition, hitDirection);
#include "utility/vectormath.h"

#include <cstdint>

// The rotation that turns the up axis (0, 0, 1) onto direction (a unit vector): about up x
// direction by the arc cosine of up . direction. Straight up or down, where that axis has
// no length, gives the identity.
Matrix3x3 upOntoDirection(const Vector3& direction);

// Starts the effect of type effectTypeId (-1: none, nothing happens) at position; false when
// none started.
bool startHitEffect(std::int32_t effectTypeId, const Vector3& position, const Vector3& direction);
