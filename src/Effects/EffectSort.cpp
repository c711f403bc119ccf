#include "Effects/EffectSort.h"

#include <utility>

namespace {

// Ranges shorter than this are left for the closing insertion sort.
constexpr std::int64_t kSmallRange = 5;

float key(const EffectSortEntry& e) { return e.distanceSquared; }

// Orders lo, mid, hi and parks the median at hi - 1, where it guards the scan.
float medianOfThree(EffectSortEntry* a, std::int64_t lo, std::int64_t hi) {
  const std::int64_t mid = lo + (hi - lo) / 2;
  if (key(a[mid]) < key(a[lo])) std::swap(a[mid], a[lo]);
  if (key(a[hi]) < key(a[lo])) std::swap(a[hi], a[lo]);
  if (key(a[hi]) < key(a[mid])) std::swap(a[hi], a[mid]);
  std::swap(a[mid], a[hi - 1]);
  return key(a[hi - 1]);
}

void quickSort(EffectSortEntry* a, std::int64_t lo, std::int64_t hi) {
  // The smaller side recurses and the larger one loops, so the depth stays logarithmic.
  while (hi - lo + 1 >= kSmallRange) {
    const float pivot = medianOfThree(a, lo, hi);
    std::int64_t i = lo;
    std::int64_t j = hi - 1;
    for (;;) {
      while (key(a[++i]) < pivot) {
      }
      while (pivot < key(a[--j])) {
      }
      if (i >= j) break;
      std::swap(a[i], a[j]);
    }
    std::swap(a[i], a[hi - 1]);
    if (i - lo < hi - i) {
      quickSort(a, lo, i - 1);
      lo = i + 1;
    } else {
      quickSort(a, i + 1, hi);
      hi = i - 1;
    }
  }
}

void insertionSort(EffectSortEntry* a, std::int64_t count) {
  for (std::int64_t i = 1; i < count; ++i) {
    const EffectSortEntry moving = a[i];
    std::int64_t j = i - 1;
    while (j >= 0 && key(moving) < key(a[j])) {
      a[j + 1] = a[j];
      --j;
    }
    a[j + 1] = moving;
  }
}

}  // namespace

void SortEffectsByDistance(EffectSortEntry* entries, std::uint32_t count) {
  if (count < 2) return;
  quickSort(entries, 0, static_cast<std::int64_t>(count) - 1);
  insertionSort(entries, count);
}
