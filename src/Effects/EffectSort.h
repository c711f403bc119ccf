#pragma once
// The effect manager's draw order: live effects nearest the viewer first.
#include <cstdint>

class CEffect;
struct LiveEffect;

struct EffectSortEntry {
  CEffect* effect;
  float distanceSquared;  // from the viewer, as of the last sort
  LiveEffect* record;     // the manager's record of the effect
};

// Ascending by distanceSquared: a quicksort with median-of-three pivots that leaves ranges
// of fewer than 5 entries to one insertion sort over the whole array at the end. Equal
// distances end in no particular order.
void SortEffectsByDistance(EffectSortEntry* entries, std::uint32_t count);
