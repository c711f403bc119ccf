#pragma once
// TargetObjectsBuffer: the objects a player weapon found near its line of aim, sorted by key
// (the squared distance from the player machine), at most MAX_TARGET_OBJECTS_BUFFER. The
// weapon fills it at each candidate refresh and the lock-on targeting picks its targets from
// the entries whose valid flag is set. Unused entries carry the largest key, so an insert
// into a buffer with room always finds its slot.
//
// The entries live until the next refresh, and an object may be destroyed before it: the
// buffer watches the object manager's releases and drops a released object's entry at once,
// so nothing reads its handle again (nor the next object made in its slot).
#include "GameManagement/ReleaseWatcher.h"
#include "weapons/WeaponLimits.h"

#include <cstdint>

class CCollisionRay;

struct TTargetObjectEntry {
  std::uint32_t key = 0xFFFFFFFF;
  std::uint32_t handle = 0;
  // Set by an insert; cleared by clear and by the occlusion pass for hidden objects.
  std::uint8_t valid = 0;
};

class TargetObjectsBuffer : public CReleaseWatcher {
 public:
  TargetObjectsBuffer() { clear(); }

  void clear();
  // Puts the handle before the first entry with a greater key; false (nothing changes) when
  // no entry has a greater key. A full buffer loses its last entry.
  bool insertSorted(std::uint32_t handle, std::uint32_t key);
  // Entries 0 .. count - 1 by key, ascending.
  void sort();
  // Clears the valid flag of every candidate of the team whose view from the ray's start is
  // blocked by another candidate, and of every candidate after the first maxTargets clear ones.
  // The ray is pointed at each candidate in turn.
  void flagOccluded(std::int32_t team, CCollisionRay* ray, std::int32_t maxTargets);
  // Takes out every entry of that handle; the later entries move up in order.
  void onObjectReleased(std::uint32_t handle) override;

  std::int32_t count = 0;
  TTargetObjectEntry entries[MAX_TARGET_OBJECTS_BUFFER];
};
