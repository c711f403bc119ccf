#pragma once
// Past positions of a set of followed points, one whole array per logic step, step 0 the
// newest; shifting copies every step one further back (trail lengths are small).
#include "utility/vectormath.h"

#include <cstdint>
#include <vector>

class TrailHistory {
 public:
  // False (and empty) when the arrays cannot be allocated.
  bool Allocate(std::int32_t steps, std::int32_t count, const Vector3& fill);
  // Every step filled with the given points.
  bool AllocateFilled(std::int32_t steps, std::int32_t count, const Vector3* points);
  void Free();
  bool Empty() const { return steps == 0; }
  std::int32_t Steps() const { return steps; }
  std::int32_t Count() const { return count; }

  // Steps 1.. take the older ones' places and step 0 becomes the points.
  void Push(const Vector3* points);
  const Vector3& At(std::int32_t step, std::int32_t point) const {
    return positions[static_cast<std::size_t>(step) * static_cast<std::size_t>(count) + point];
  }
  // The sphere around the box of every position: its middle and half its diagonal; the
  // fallback centre and radius 0 when there are none.
  void Bounds(const Vector3& fallback, Vector3* centre, float* radius) const;

 private:
  std::int32_t steps = 0;
  std::int32_t count = 0;
  std::vector<Vector3> positions;
};
