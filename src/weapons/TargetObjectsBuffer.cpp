// TargetObjectsBuffer: sorted insert, sort and the occlusion pass.
#include "weapons/TargetObjectsBuffer.h"

#include "GameObjects/CollisionRay.h"
#include "GameObjects/GameObjectBase.h"
#include "utility/Assert.h"
#include "weapons/TargetObjects.h"

#include <algorithm>

using target_objects::acquire;

void TargetObjectsBuffer::clear() {
  count = 0;
  // Unused entries get the largest key back, which is what stops the scan in insertSorted.
  for (TTargetObjectEntry& e : entries) e = TTargetObjectEntry{};
}

bool TargetObjectsBuffer::insertSorted(std::uint32_t handle, std::uint32_t key) {
  // Equal keys are stepped over, so a newcomer goes behind them: 20 put into 10, 20, 30 lands in
  // slot 2.
  std::int32_t slot = 0;
  while (slot < MAX_TARGET_OBJECTS_BUFFER && entries[slot].key <= key) ++slot;
  if (slot >= MAX_TARGET_OBJECTS_BUFFER) return false;
  ASSERT_TEXT(slot < MAX_TARGET_OBJECTS_BUFFER, "slot < unsigned (MAX_TARGET_OBJECTS_BUFFER)");
  if (count < MAX_TARGET_OBJECTS_BUFFER) ++count;
  // Runs from the end downwards so that no entry is overwritten before it has been moved.
  for (std::int32_t i = MAX_TARGET_OBJECTS_BUFFER - 1; i > slot; --i) entries[i] = entries[i - 1];
  entries[slot] = {key, handle, 1};
  return true;
}

void TargetObjectsBuffer::onObjectReleased(std::uint32_t handle) {
  // Handle 0 marks unused entries and is no object.
  if (handle == 0) return;
  std::int32_t kept = 0;
  for (std::int32_t i = 0; i < count; ++i)
    if (entries[i].handle != handle) entries[kept++] = entries[i];
  for (std::int32_t i = kept; i < count; ++i) entries[i] = TTargetObjectEntry{};
  count = kept;
}

// Entries with equal keys may change places.
void TargetObjectsBuffer::sort() {
  std::sort(entries, entries + count,
            [](const TTargetObjectEntry& a, const TTargetObjectEntry& b) { return a.key < b.key; });
}

void TargetObjectsBuffer::flagOccluded(std::int32_t team, CCollisionRay* ray, std::int32_t maxTargets) {
  std::int32_t kept = 0;
  for (std::int32_t i = 0; i < count; ++i) {
    // The quota of clear targets is used up, so the rest are invalidated untested.
    if (kept == maxTargets) {
      for (std::int32_t k = i; k < count; ++k) entries[k].valid = 0;
      return;
    }
    ASSERT_TEXT(i < MAX_TARGET_OBJECTS_BUFFER, "i< MAX_TARGET_OBJECTS_BUFFER");
    // Set before the checks, so a candidate that is passed over below stays valid.
    entries[i].valid = 1;
    CGameObject* object = acquire(entries[i].handle);
    if (!object || object->d_team != team || object->hasOwner()) continue;
    Vector3 toCentre = target_objects::centreOf(object) - *ray->position;
    const float radius = target_objects::radiusOf(object);
    const float distance = toCentre.length();
    *ray->direction = toCentre.normalise();
    // Stops at the near side of the bounding sphere: distance 100 and radius 15 give 85. Things
    // behind the candidate do not count as blocking it.
    ray->length = distance - radius;
    ++kept;
    for (std::int32_t j = 0; j < count; ++j) {
      if (j == i) continue;
      CGameObject* blocker = acquire(entries[j].handle);
      if (!blocker) {
        ASSERT_TEXT(false, "pResourceObscuringObject");
        continue;
      }
      if (blocker->hasOwner() || !blocker->getCollisionFlags()->d_collidable || !blocker->d_pCollisionObject) continue;
      Vector3 point, normal;
      if (blocker->d_pCollisionObject->intersect(ray, &point, &normal, nullptr)) {
        // Takes back the count made above, so a hidden candidate uses up none of maxTargets.
        --kept;
        entries[i].valid = 0;
        break;
      }
    }
  }
}
