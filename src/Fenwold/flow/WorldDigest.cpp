/*
 * Reduces the state of the game objects to one 64-bit number that can be logged and compared
 * between runs. worldDigest passes a running hash through five object lists, and each object is
 * packed into a fixed-size record before its bytes are hashed. Because the hash is chained, the
 * order of lists and objects counts as much as their contents.
 */
#include "Fenwold/flow/WorldDigest.h"

#include "GameManagement/GameObjectManager.h"
#include "GameObjects/GameObjectBase.h"
#include "utility/LList.h"
#include "utility/Log.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace {
// Shifts instead of copying memory, so the bytes do not depend on the host: 0x11223344 is stored
// as 44 33 22 11.
void putU32(std::uint8_t* at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint32_t floatBits(float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// A null list leaves the hash as it is, just like an empty one.
std::uint64_t hashList(std::uint64_t hash, LList* list) {
  if (!list) return hash;
  for (LListElement* e = list->pHead; e; e = e->next) hash = hashObjectRecord(hash, *static_cast<CGameObject*>(e->pData));
  return hash;
}
}  // namespace

std::uint64_t fnv1a64(std::uint64_t hash, const void* bytes, std::uint32_t count) {
  const auto* p = static_cast<const std::uint8_t*>(bytes);
  for (std::uint32_t i = 0; i < count; ++i) {
    // FNV-1a needs the xor before the multiplication; swapping them changes every digest.
    hash ^= p[i];
    hash *= FNV1A64_PRIME;
  }
  return hash;
}

std::uint64_t hashObjectRecord(std::uint64_t hash, CGameObject& object) {
  constexpr std::uint32_t WORDS = 1 + 1 + 3 + 9 + 1 + 1;
  std::uint8_t record[WORDS * 4];
  // Zeroed first, so a missing position or orientation adds zeros and not leftover stack bytes.
  std::uint32_t words[WORDS] = {};
  words[0] = object.GetType();
  words[1] = object.getResourceHandle();
  Vector3 position;
  if (object.GetCurrentPosition(position)) {
    words[2] = floatBits(position.x);
    words[3] = floatBits(position.y);
    words[4] = floatBits(position.z);
  }
  const Matrix3x3* orientation = nullptr;
  if (object.getOrientation(&orientation) && orientation)
    for (int i = 0; i < 9; ++i) words[5 + i] = floatBits(orientation->M[i]);
  words[14] = static_cast<std::uint32_t>(object.d_health);
  const TCollisionFlags& flags = object.d_collisionFlags;
  // An enabled, collidable object with no other flag gives 1 + 4 = 5.
  words[15] = (object.d_enabled ? 1u : 0u) | (object.d_queuedForDeletion ? 2u : 0u) | (flags.d_collidable ? 4u : 0u) |
              (flags.d_updateWhenActive ? 8u : 0u) | (flags.d_alwaysMoving ? 16u : 0u) |
              (flags.d_inDynamicTree ? 32u : 0u);
  for (std::uint32_t i = 0; i < WORDS; ++i) putU32(record + 4 * i, words[i]);
  return fnv1a64(hash, record, sizeof record);
}

std::uint64_t worldDigest(CGameObjectManager& objects) {
  std::uint64_t hash = FNV1A64_OFFSET;
  hash = hashList(hash, objects.activeObjects);
  hash = hashList(hash, objects.partialObjects);
  hash = hashList(hash, objects.updateLastObjects);
  hash = hashList(hash, objects.sleepingObjects);
  hash = hashList(hash, objects.scriptObjects);
  return hash;
}

void logWorldDigestLine(std::uint64_t digest, std::uint32_t step) {
  char line[64];
  std::snprintf(line, sizeof line, "world digest %016" PRIx64 " at step %" PRIu32, digest, step);
  writeLogEntry(line);
}
