#pragma once
// Nearest-first ordering of one frame's sprite records: a median-of-three quicksort that
// leaves ranges of fewer than six records to one final insertion sort. Whole records move;
// nothing is allocated.
#include "utility/vectormath.h"

#include <cstdint>

// One drawn sprite.
struct TSpriteData {
  std::uint8_t used = 0;
  Vector3 worldPosition;
  float distance = 0.0f;     // squared distance from the camera: the sort key (only when sorted)
  std::uint32_t colour = 0;  // A8R8G8B8
  float size = 0.0f;
  float angle = 0.0f;
  float uL = 0.0f, vT = 0.0f, uR = 0.0f, vB = 0.0f;
};

// Records lo .. hi (inclusive) by distance, ascending.
void SortSprites(TSpriteData* records, std::int32_t lo, std::int32_t hi);
