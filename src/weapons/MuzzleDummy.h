#pragma once
// A gun model's muzzle: the dummy object that the root element of its first level of detail
// carries, where launched elements leave the gun. The model file stores it as an extension
// chunk of that root element, id MUZZLE_DUMMY_CHUNK, holding the dummy's position in model
// space as three little-endian floats (x, y, z). The collision chunks (ids 1 and 2) share
// the element's chunk block; readers skip the ids they do not know.
#include "utility/vectormath.h"

#include <cstdint>

class CModelElement;

constexpr std::uint32_t MUZZLE_DUMMY_CHUNK = 0x5A5A554Du;  // the bytes "MUZZ"

// The muzzle dummy's position on a gun model's root element; false when it has none (no
// chunk of that id, or one too short to hold a position, or a position that is not finite).
bool findMuzzleDummy(const CModelElement* root, Vector3* outPosition);
