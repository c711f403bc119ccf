#pragma once
// The player machine's helper objects (shield, Grisk meter) show particle effects that live
// in the effect-object manager: made by the definition's name, started at a place and
// switched on, given back through the object manager.
#include "utility/vectormath.h"

#include <cstdint>

// The handle of a new, started and switched-on effect of that definition; 0 (reported) when
// it cannot be made, acquired or started.
std::uint32_t startNamedEffect(const char* definitionName, const Vector3& position, const Matrix3x3& orientation);
// Gives the effect back; the handle becomes 0.
void releaseNamedEffect(std::uint32_t* handle);
