/*
 * Sorts a span of sprite records by distance in two passes. The first partitions around a pivot
 * until each piece holds at most five records, which leaves them near their final places. The
 * second walks the whole span and finishes the order.
 */
#include "Effects/SpriteSort.h"

#include <utility>

namespace {

void spriteSortQuickSort(TSpriteData* r, std::int32_t lo, std::int32_t hi) {
  while (hi - lo >= 5) {
    const std::int32_t mid = (lo + hi) / 2;
    if (r[lo].distance > r[mid].distance) std::swap(r[lo], r[mid]);
    if (r[lo].distance > r[hi].distance) std::swap(r[lo], r[hi]);
    if (r[mid].distance > r[hi].distance) std::swap(r[mid], r[hi]);
    // The pivot waits beside the largest of the three, which bounds the scans.
    const TSpriteData pivot = r[mid];
    r[mid] = r[hi - 1];
    r[hi - 1] = pivot;
    std::int32_t i = lo;
    std::int32_t j = hi - 1;
    for (;;) {
      // Equal keys stop both scans. r[lo], no larger than the pivot, stops j, and the pivot parked
      // at hi - 1 stops i, so neither needs an index check.
      do ++i; while (r[i].distance < pivot.distance);
      do --j; while (r[j].distance > pivot.distance);
      if (j < i) break;
      std::swap(r[i], r[j]);
    }
    std::swap(r[i], r[hi - 1]);
    spriteSortQuickSort(r, lo, j);
    lo = i + 1;
  }
}

void spriteSortInsertionSort(TSpriteData* r, std::int32_t lo, std::int32_t hi) {
  for (std::int32_t k = lo + 1; k <= hi; ++k) {
    const TSpriteData taken = r[k];
    std::int32_t m = k;
    while (m > lo && r[m - 1].distance > taken.distance) {
      r[m] = r[m - 1];
      --m;
    }
    r[m] = taken;
  }
}

}  // namespace

void SortSprites(TSpriteData* records, std::int32_t lo, std::int32_t hi) {
  spriteSortQuickSort(records, lo, hi);
  spriteSortInsertionSort(records, lo, hi);
}
