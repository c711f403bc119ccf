/*
 * Owns the three fixed-slot pools that weapon records are allocated from, one each for weapon,
 * medium and element types. createPools must succeed before allocate can return a block, and
 * releasePools ends that period. Both allocate and free find their pool through poolOf, so a
 * type's entry in the size tables and its case in poolOf have to agree. The pools exist all
 * together or not at all: a failure part way releases those already made.
 */
#include "weapons/WeaponMemory.h"

#include "FEGameLink/FEGameLink.h"
#include "GameManagement/GameMemoryManager.h"
#include "global/ProjectData.h"
#include "Fenwold/flow/GameLogic.h"
#include "utility/Assert.h"
#include "weapons/ElementController.h"
#include "weapons/ElementDrawData.h"
#include "weapons/ElementKinds.h"
#include "weapons/ElementTargeting.h"
#include "weapons/ExpireEffect.h"
#include "weapons/ShotRecord.h"
#include "weapons/Weapon.h"
#include "weapons/WeaponParticles.h"
#include "weapons/WeaponDesc.h"

#include <new>

CGameMemoryManager* WeaponSystemMemoryManager::WeaponManagedMemory = nullptr;
CGameMemoryManager* WeaponSystemMemoryManager::MediumManagedMemory = nullptr;
CGameMemoryManager* WeaponSystemMemoryManager::ElementManagedMemory = nullptr;

namespace {
struct TTypeSize {
  std::uint32_t type;
  std::uint32_t size;
};

// The element pool's types in their registration order.
constexpr TTypeSize ELEMENT_TYPES[] = {
    {weapon_memory::SHOT_RECORD, sizeof(ShotRecord)},
    {weapon_memory::TRAIL_BUFFER, sizeof(Vector3) * MAX_TRAIL_POINTS},
    {weapon_memory::EXPLODE_EXPIRE_EFFECT, sizeof(ExplodeExpireEffect)},
    {weapon_memory::EXPIRE_EFFECT, sizeof(ExpireEffect)},
    {weapon_memory::WEAPON, sizeof(Weapon)},
    {weapon_memory::INSTANT_CONTROLLER, sizeof(InstantController)},
    {weapon_memory::LINEAR_CONTROLLER, sizeof(LinearController)},
    {weapon_memory::TERRAIN_CONTROLLER, sizeof(TerrainController)},
    {weapon_memory::PARTICLE_CONTROLLER, sizeof(weapons::ParticleController)},
    {weapon_memory::SET_DIRECTION_TARGETING, sizeof(SetDirectionTargeting)},
    {weapon_memory::GAME_OBJECT_TARGETING, sizeof(GameObjectTargeting)},
    {weapon_memory::HEAT_SEEKING_TARGETING, sizeof(HeatSeekingTargeting)},
    {weapon_memory::PARTICLE_EFFECT_RECORD, sizeof(WeaponParticleEffect)},
    {weapon_memory::PARTICLE_LIGHT_RECORD, sizeof(WeaponParticleLight)},
};
// A type added here or to MEDIUM_TYPES also needs a case in poolOf, or its requests go to the
// element pool, where it is not registered.
constexpr TTypeSize WEAPON_TYPES[] = {
    {weapon_memory::PROJECTILE_ELEMENT, sizeof(Element_PROJECTILE)},
    {weapon_memory::INSTANT_ELEMENT, sizeof(Element_INSTANT)},
    {weapon_memory::WEAPON_DESC, sizeof(WeaponDesc)},
};
constexpr TTypeSize MEDIUM_TYPES[] = {
    {weapon_memory::INSTANT_DRAW_DATA, sizeof(ElementDrawData)},
    {weapon_memory::PROJECTILE_DRAW_DATA, sizeof(ProjectileDrawData)},
};

// Counts down the pools still allowed before a forced failure; -1 turns the countdown off.
int g_poolsBeforeFailure = -1;

// Returns a ready pool or null, never a half-initialised one. The array's length is deduced, so a
// longer type table needs no change here.
template <std::size_t N>
CGameMemoryManager* makePool(const TTypeSize (&types)[N], std::uint32_t slots) {
  if (g_poolsBeforeFailure == 0) {
    // Disarms itself, so one failPoolAfter call causes one failure and the next createPools can
    // succeed.
    g_poolsBeforeFailure = -1;
    return nullptr;
  }
  if (g_poolsBeforeFailure > 0) --g_poolsBeforeFailure;
  auto* pool = new (std::nothrow) CGameMemoryManager;
  if (!pool) return nullptr;
  for (const TTypeSize& t : types) pool->registerType(t.type, t.size);
  // A freed slot is poisoned for the address sanitizer, so a record used after its free is caught.
  pool->setPoisonFreedSlots(true);
  // The pools are remade at every level load: their megabytes are kept rather than faulted
  // in afresh each time.
  pool->setKeepReleasedMemory(true);
  if (!pool->initialiseMemory(slots, true)) {
    delete pool;
    return nullptr;
  }
  return pool;
}

// Takes the pointer by reference so that the shared static becomes null. A repeated release then
// does nothing, and allocate returns null rather than using a deleted pool.
void releasePool(CGameMemoryManager*& pool) {
  if (!pool) return;
  pool->releaseMemory();
  delete pool;
  pool = nullptr;
}
}  // namespace

// With made = 1 the weapon pool is built, the medium pool fails, the element pool is not
// attempted, and createPools returns false.
void weapon_memory::failPoolAfter(int made) { g_poolsBeforeFailure = made; }

// Both formulas start from 1200 slots (40 * 30) and differ in the share per player: 35 in mode 2,
// otherwise 30. Four players get 1340 slots in mode 2 and 1320 in the others.
std::uint32_t weapon_memory::weaponPoolSlots(std::uint32_t numPlayers, std::int32_t frontEndMode) {
  return frontEndMode == 2 ? numPlayers * 35 + 1200 : (numPlayers + 40) * 30;
}

// Replaces any existing pools, so records from an earlier call must no longer be in use. On false
// all three pointers are null.
bool WeaponSystemMemoryManager::createPools() {
  // Read first: making the project data may start a weapon system of its own.
  const std::uint32_t players = getProjData()->getGameLogic()->numPlayers;
  const std::int32_t mode = feLink().mode;
  releasePools();  // a second start replaces the pools rather than leaking them
  WeaponManagedMemory = makePool(WEAPON_TYPES, weapon_memory::weaponPoolSlots(players, mode));
  MediumManagedMemory = WeaponManagedMemory ? makePool(MEDIUM_TYPES, weapon_memory::MEDIUM_SLOTS) : nullptr;
  ElementManagedMemory = MediumManagedMemory ? makePool(ELEMENT_TYPES, weapon_memory::ELEMENT_SLOTS) : nullptr;
  // Each pool is attempted only if the one before it was made, so this single test catches a
  // failure of any of the three.
  if (!ElementManagedMemory) {
    // Half a weapon system is no weapon system: give back what was made.
    releasePools();
    return false;
  }
  return true;
}

void WeaponSystemMemoryManager::releasePools() {
  releasePool(WeaponManagedMemory);
  releasePool(ElementManagedMemory);
  releasePool(MediumManagedMemory);
}

// The default case sends every type not listed above to the element pool, including values that no
// table registers.
CGameMemoryManager* WeaponSystemMemoryManager::poolOf(std::uint32_t type) {
  switch (type) {
    case weapon_memory::PROJECTILE_ELEMENT:
    case weapon_memory::INSTANT_ELEMENT:
    case weapon_memory::WEAPON_DESC:
      return WeaponManagedMemory;
    case weapon_memory::INSTANT_DRAW_DATA:
    case weapon_memory::PROJECTILE_DRAW_DATA:
      return MediumManagedMemory;
    default:
      return ElementManagedMemory;
  }
}

// Returns null when the pools are not up or the pool refuses the request, so callers must check
// the result.
void* WeaponSystemMemoryManager::allocate(std::uint32_t type, std::size_t size) {
  CGameMemoryManager* pool = poolOf(type);
  if (!pool) return nullptr;
  void* block = nullptr;
  if (pool->allocate(type, static_cast<std::uint32_t>(size), &block)) return block;
  // Validation runs only after a failed request, so successful allocations don't pay for it. It
  // separates a damaged pool, which asserts, from a plain refusal, which just returns null.
  if (!pool->validateMemory()) {
    if (pool == WeaponManagedMemory)
      assertFailedMsg("Failed to Validate WeaponManagedMemory",
                      "WeaponSystemMemoryManager::WeaponManagedMemory->validateMemory()", __FILE__, __LINE__);
    else if (pool == MediumManagedMemory)
      assertFailedMsg("Failed to Validate MediumManagedMemory",
                      "WeaponSystemMemoryManager::MediumManagedMemory->validateMemory()", __FILE__, __LINE__);
    else
      assertFailedMsg("Failed to Validate ElementManagedMemory",
                      "WeaponSystemMemoryManager::ElementManagedMemory->validateMemory()", __FILE__, __LINE__);
  }
  return nullptr;
}

// The type must be the one given to allocate, since it alone decides which pool receives the
// block. Null is accepted and ignored, even after the pools are gone.
void WeaponSystemMemoryManager::free(std::uint32_t type, std::size_t size, void* block) {
  if (!block) return;
  CGameMemoryManager* pool = poolOf(type);
  ASSERTMSG(pool, "weapon record freed after the weapon system stopped");
  if (pool) pool->free(type, static_cast<std::uint32_t>(size), block);
}
