#pragma once
// CHistoryRing: timed samples of a point, looked up at an earlier time by interpolating
// between the two samples around it. The camera rig keeps its eye and look points in two of
// these to trail the machine by a fixed time. The oldest index follows the look-ups, so a
// ring full of samples still needed drops new ones rather than losing the bracket.
#include "utility/vectormath.h"

#include <cstdint>

struct CRingIndex {
  std::int32_t Index;
  std::int32_t TotalElements;
  // Brings an index one lap out of range back into it.
  void wrap() {
    if (Index > TotalElements - 1) Index -= TotalElements;
    if (Index < 0) Index += TotalElements;
  }
};

class CHistoryRing {
 public:
  struct Sample {
    std::uint32_t time;
    Vector3 value;
  };

  explicit CHistoryRing(std::int32_t totalElements);
  ~CHistoryRing();
  CHistoryRing(const CHistoryRing&) = delete;
  CHistoryRing& operator=(const CHistoryRing&) = delete;

  void push(std::uint32_t time, const Vector3& value);
  // The value at time T; before half the ring is written, the first sample's value.
  void sample(Vector3* out, std::uint32_t T);

  Sample* Buffer;
  std::int32_t TotalElements;
  CRingIndex oldest;  // -1 before the first full look-up
  CRingIndex scan;
  CRingIndex write;

 private:
  Sample& at(const CRingIndex& num);
  static Vector3 interpolate(const Sample& a, const Sample& b, std::uint32_t T);
  CRingIndex following(const CRingIndex& num) const {
    CRingIndex next{num.Index + 1, TotalElements};
    next.wrap();
    return next;
  }
};
