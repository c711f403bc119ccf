#pragma once
// WeaponsCreator: builds weapons from weapons files. A weapons file is a block file that the
// block-file manager (0x07) has loaded; the reader borrows its block list through the object
// manager, reads the header of its first block and up to five element blocks, and gives
// every element the weapon system's shared immovable physics object.
//
// One read uses a few creation values (scale, game pad, expiry callback, gun model name,
// dynamic particle data) that the entry points set before reading: one read at a time.
#include "utility/vectormath.h"
#include "weapons/Weapon.h"
#include "weapons/WeaponElementDef.h"

#include <cstdint>

class CBlock;
class WeaponDesc;

struct DynamicParticleData {
  const char* modelName = nullptr;
  Vector3 boxSize{100.0f, 200.0f, 300.0f};
  Vector3 boxCentre{100.0f, 100.0f, 100.0f};
  const char* gunModelName = nullptr;
};

// A player weapon read in player mode; the weapon even when the read failed (then without
// elements).
WeaponDesc* createWeapon(const char* fileName, std::uint32_t scale, std::uint32_t owner, std::int32_t gamePadId,
                         ExpiryCallback expiryCallback = nullptr, std::uint32_t expiryCallbackValue = 0,
                         const char* gunModelName = nullptr);
// A weapon of the AI, a scenery object or a clump, read in AI mode.
Weapon* createAIWeapon(const char* fileName, std::uint32_t scale, std::uint32_t owner,
                       ExpiryCallback expiryCallback = nullptr, std::uint32_t expiryCallbackValue = 0,
                       const DynamicParticleData* dynamicParticleData = nullptr);
// Reads the file again into an existing player weapon, reusing its objects.
bool createPlayerWeapon(const char* fileName, WeaponDesc* weapon, std::uint32_t scale);
// False only when the file cannot be had as a block-file resource; every other problem is
// reported and the answer is true.
bool readWeaponFile(const char* fileName, Weapon* weapon, bool reuseElements, bool playerMode);

// The memory of a WeaponDesc from the weapon pool and back.
void* allocateWeaponDesc(std::size_t size);
bool freeWeaponDesc(WeaponDesc* weapon);

namespace weapons_reader {
// Reads one ElementOne..ElementFive block into *slot (a new element, or the one there when
// reuse is set); false when the block yields no element (a new object is then freed).
bool readElement(CBlock* block, WeaponElementDef** slot, bool reuse);
// The creation values the element reader uses.
std::uint32_t scale();
const char* fileName();
std::int32_t gamePad();
ExpiryCallback expiryCallback();
std::uint32_t expiryCallbackValue();
// The box of dynamic expire effects (centre, size, model name).
const DynamicParticleData& dynamicParticleData();
}  // namespace weapons_reader
