/*
 * Keeps past positions in one flat array, step after step, so point p of step s sits at s * count
 * + p. Allocate or AllocateFilled sizes it, Push then shifts it by one step per call, and Bounds
 * measures all of it.
 */
#include "Effects/TrailHistory.h"

#include <algorithm>
#include <new>

bool TrailHistory::Allocate(std::int32_t stepCount, std::int32_t pointCount, const Vector3& fill) {
  Free();
  if (stepCount < 0 || pointCount < 0) return false;
  try {
    positions.assign(static_cast<std::size_t>(stepCount) * static_cast<std::size_t>(pointCount), fill);
  } catch (const std::bad_alloc&) {
    Free();
    return false;
  }
  steps = stepCount;
  count = pointCount;
  return true;
}

bool TrailHistory::AllocateFilled(std::int32_t stepCount, std::int32_t pointCount, const Vector3* points) {
  if (!Allocate(stepCount, pointCount, Vector3(0.0f, 0.0f, 0.0f))) return false;
  for (std::int32_t j = 0; j < steps; ++j)
    std::copy(points, points + count, positions.begin() + static_cast<std::ptrdiff_t>(j) * count);
  return true;
}

void TrailHistory::Free() {
  // The swap gives the memory back, which clear() would keep as capacity.
  std::vector<Vector3>().swap(positions);
  steps = 0;
  count = 0;
}

void TrailHistory::Push(const Vector3* points) {
  if (steps == 0 || count == 0) return;
  // Source and target overlap, so the copy runs from the back. With 3 steps of 2 points, elements
  // 0..3 move to 2..5 and the oldest two drop out.
  std::copy_backward(positions.begin(), positions.end() - count, positions.end());
  std::copy(points, points + count, positions.begin());
}

void TrailHistory::Bounds(const Vector3& fallback, Vector3* centre, float* radius) const {
  if (positions.empty()) {
    *centre = fallback;
    *radius = 0.0f;
    return;
  }
  Vector3 lo = positions[0];
  Vector3 hi = positions[0];
  for (const Vector3& p : positions) {
    lo.set(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
    hi.set(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
  }
  *centre = (lo + hi) * 0.5f;
  *radius = (hi - lo).length() * 0.5f;
}
