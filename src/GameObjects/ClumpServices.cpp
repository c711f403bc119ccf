// What the clumps ask of their manager while the level runs: models and types by index,
// the ring of state-change effects, the clump sounds and the fire weapons.
#include "Audio/AudioManager.h"
#include "GameManagement/GameObjectManager.h"
#include "GameObjects/ClumpManager.h"
#include "GameObjects/GameEffect.h"
#include "global/ProjectData.h"
#include "utility/Assert.h"
#include "weapons/Weapon.h"

namespace {
// Must stay equal to the manager number under which ClumpManager.cpp looks up effect names, since
// the type ids passed here come from that lookup.
constexpr std::uint32_t CLUMP_SERVICES_EFFECT_OBJECT_MANAGER = 0x05000000;
// A fixed step, whatever time really passed: 30 calls advance the weapons by 990 ms.
constexpr std::uint32_t FIRE_WEAPON_STEP_MS = 33;
}  // namespace

// Null comes back for an index out of range and also for a slot whose model failed to load.
CModel* CClumpManager::getModel(std::uint32_t index) {
  ASSERT(d_ppModelList);
  ASSERT(index < d_numModels);
  if (!d_ppModelList || index >= d_numModels) return nullptr;
  return d_ppModelList[index];
}

// The pointer leads into the manager's own array and is dead after free.
CClumpType* CClumpManager::getClumpType(std::uint32_t type) {
  ASSERT(d_pClumpTypeList);
  ASSERT(type < d_numClumpTypes);
  if (!d_pClumpTypeList || type >= d_numClumpTypes) return nullptr;
  return &d_pClumpTypeList[type];
}

// For valid arguments the id is written even when the answer is false; it is then -1.
bool CClumpManager::getStateEffectId(std::uint32_t clumpType, std::uint32_t state, std::int32_t* outId) {
  ASSERT(d_pClumpTypeList);
  ASSERT(clumpType < d_numClumpTypes);
  ASSERT(state < MAX_CLUMP_ELEMENT_STATES);
  ASSERT(outId);
  if (!d_pClumpTypeList || clumpType >= d_numClumpTypes || state >= MAX_CLUMP_ELEMENT_STATES || !outId) return false;
  *outId = d_pClumpTypeList[clumpType].stateEffectIds[state];
  return *outId != -1;
}

void CClumpManager::releaseSlot(std::uint32_t i) {
  if (theObjectManager && effectHandles[i]) theObjectManager->releaseResource(effectHandles[i]);
  effectRing[i] = nullptr;
  effectHandles[i] = 0;
}

// Walks the ring from the cursor to the first slot that is empty or whose effect has run out. With
// the cursor at 5 and slots 5 and 6 live, slot 7 is used and the cursor becomes 6. An effect that
// cannot be created or started still returns true and leaves the cursor where it was.
bool CClumpManager::spawnEffect(std::int32_t id, const Vector3& position) {
  std::uint32_t slot = effectCursor;
  bool found = false;
  do {
    CParticleSystemEffect* e = effectRing[slot];
    if (!e) {
      found = true;
      break;
    }
    if (!e->getLiveEffect()) {  // ran out: stop it and give it back
      e->stop();
      releaseSlot(slot);
      found = true;
      break;
    }
    // Slot 31 is followed by slot 0; coming back to the cursor means all 32 were tried.
    slot = (slot + 1) % EFFECT_RING_SIZE;
  } while (slot != effectCursor);
  if (!found) return false;

  std::uint32_t handle = 0;
  CResource* resource = nullptr;
  if (!theObjectManager ||
      !theObjectManager->instantiateByTypeId(CLUMP_SERVICES_EFFECT_OBJECT_MANAGER, static_cast<std::uint32_t>(id), &handle))
    return true;
  if (!theObjectManager->acquireResource(handle, &resource)) return true;
  auto* effect = dynamic_cast<CParticleSystemEffect*>(resource);
  // Both entries are stored before the start, so that releaseSlot can give the handle back if the
  // resource is of another type or the start fails.
  effectRing[slot] = effect;
  effectHandles[slot] = handle;
  if (!effect || !effect->start(position, getProjData()->m3Ident, nullptr)) {
    releaseSlot(slot);
    return true;
  }
  // The cursor moves on from where the search began, not from the slot used.
  effectCursor = (effectCursor + 1) % EFFECT_RING_SIZE;
  return true;
}

// The result tells whether the state has an effect, not whether one was spawned: a full ring still
// gives true.
bool CClumpManager::spawnStateEffect(std::uint32_t clumpType, std::uint32_t state, const Vector3& position) {
  std::int32_t id = -1;
  if (!getStateEffectId(clumpType, state, &id)) return false;
  spawnEffect(id, position);
  return true;
}

void CClumpManager::releaseEffects() {
  for (std::uint32_t i = 0; i < EFFECT_RING_SIZE; ++i)
    if (effectRing[i] || effectHandles[i]) releaseSlot(i);
  effectCursor = 0;
}

bool CClumpManager::playSound(std::uint16_t id, const Vector3& position, float volume, float range,
                              std::int32_t* outEffectId) {
  // Tested before the assertion, because the silent index is a normal value and lies beyond the
  // sound list.
  if (id == CLUMP_NO_SOUND) return false;
  ASSERT(id < d_numSoundResources);
  if (id >= d_numSoundResources || !d_pAudio) return false;
  const std::int32_t effect = d_pAudio->playEffect(d_pSoundResourceList[id], 0, false, volume, 1.0f, position.x,
                                                   position.y, position.z, range > 0.0f ? range : -1.0f, -1.0f, -1, 0, 1);
  if (outEffectId) *outEffectId = effect;
  return true;
}

void CClumpManager::update() {
  for (std::uint32_t i = 0; d_pClumpTypeList && i < d_numClumpTypes; ++i)
    if (d_pClumpTypeList[i].pFireWeapon) d_pClumpTypeList[i].pFireWeapon->update(FIRE_WEAPON_STEP_MS);
}
