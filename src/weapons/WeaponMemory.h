#pragma once
// WeaponSystemMemoryManager: the three fixed-slot pools every long-lived weapon record lives
// in. They are made when the weapon system starts and released when it stops, so reading
// weapons, firing and flight take nothing from the heap but the fired element's game object.
//
//   WeaponManagedMemory  element definitions and player weapons      (numPlayers + 40) x 30
//   MediumManagedMemory  draw data of elements in flight             250
//   ElementManagedMemory everything else (shots, controllers, ...)   11000
//
// A record type number routes a block to its pool; each record's owner calls its own pair
// of allocate and free functions, which pass the type number and the record's size.
#include <cstddef>
#include <cstdint>

class CGameMemoryManager;

namespace weapon_memory {
enum RecordType : std::uint32_t {
  INSTANT_DRAW_DATA = 0,
  PROJECTILE_DRAW_DATA = 1,
  SHOT_RECORD = 2,
  PROJECTILE_ELEMENT = 3,
  INSTANT_ELEMENT = 4,
  TRAIL_BUFFER = 5,
  WEAPON_DESC = 6,
  WEAPON = 7,
  EXPLODE_EXPIRE_EFFECT = 8,
  EXPIRE_EFFECT = 9,
  INSTANT_CONTROLLER = 10,
  LINEAR_CONTROLLER = 11,
  TERRAIN_CONTROLLER = 12,
  PARTICLE_CONTROLLER = 13,
  SET_DIRECTION_TARGETING = 14,
  GAME_OBJECT_TARGETING = 15,
  HEAT_SEEKING_TARGETING = 16,
  PARTICLE_EFFECT_RECORD = 17,
  PARTICLE_LIGHT_RECORD = 18,
};

constexpr std::uint32_t MEDIUM_SLOTS = 250;
constexpr std::uint32_t ELEMENT_SLOTS = 11000;
// Slots of the weapon pool for a player count and the front end's mode value.
std::uint32_t weaponPoolSlots(std::uint32_t numPlayers, std::int32_t frontEndMode);
// Tests: the pool made after `made` more pools cannot be made (-1: every pool can).
void failPoolAfter(int made);
}  // namespace weapon_memory

class WeaponSystemMemoryManager {
 public:
  // Makes the three pools, sized from the game logic's player count and the front end's
  // mode; a pool that cannot be made releases those made before it and answers false.
  static bool createPools();
  // Releases the weapon, element and medium pool in this order; nothing when stopped.
  static void releasePools();
  // A block of the type's pool, filled with the pool's pattern; null when the pool is full
  // (after the pool's guard check and a report) or the system is stopped.
  static void* allocate(std::uint32_t type, std::size_t size);
  static void free(std::uint32_t type, std::size_t size, void* block);

  // The pool a type is served by (null while stopped).
  static CGameMemoryManager* poolOf(std::uint32_t type);
  static CGameMemoryManager* WeaponManagedMemory;
  static CGameMemoryManager* MediumManagedMemory;
  static CGameMemoryManager* ElementManagedMemory;
};

// Class allocators of the pooled records: `new` answers null when the pool is full.
#define WEAPON_POOLED_RECORD(TYPE)                                                                       \
  static void* operator new(std::size_t size) noexcept { return WeaponSystemMemoryManager::allocate(TYPE, size); } \
  static void operator delete(void* p, std::size_t size) noexcept { WeaponSystemMemoryManager::free(TYPE, size, p); } \
  static void* operator new(std::size_t, void* place) noexcept { return place; }                        \
  static void operator delete(void*, void*) noexcept {}
