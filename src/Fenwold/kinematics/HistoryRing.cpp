/*
 * Keeps timed points in a fixed array and answers look-ups between them. push fills the slot at
 * write and moves write on; sample walks from oldest to write for the pair around T and leaves
 * oldest on the earlier of the two, which frees the slots before it for push. Look-up times are
 * therefore expected to move forward.
 */
#include "Fenwold/kinematics/HistoryRing.h"

#include "utility/Assert.h"

#include <new>

CHistoryRing::CHistoryRing(std::int32_t totalElements) : TotalElements(totalElements) {
  Buffer = new (std::nothrow) Sample[static_cast<std::size_t>(totalElements)];
  ASSERT_TEXT(Buffer != nullptr, "this->Buffer!=NULL");
  if (Buffer != nullptr) {
    // The largest time makes an unwritten slot compare as later than any smaller look-up time.
    for (std::int32_t i = 0; i < totalElements; ++i) Buffer[i] = Sample{0xFFFFFFFFu, Vector3(0.0f, 0.0f, 0.0f)};
  }
  oldest = {-1, totalElements};
  scan = {0, totalElements};
  write = {0, totalElements};
}

CHistoryRing::~CHistoryRing() { delete[] Buffer; }

CHistoryRing::Sample& CHistoryRing::at(const CRingIndex& num) {
  ASSERT_TEXT(num.Index >= 0, "num.Index >=0");
  ASSERT_TEXT(num.Index < TotalElements, "num.Index < this->TotalElements");
  return Buffer[num.Index];
}

void CHistoryRing::push(std::uint32_t time, const Vector3& value) {
  if (Buffer == nullptr || write.Index == oldest.Index) return;
  at(write) = Sample{time, value};
  write = following(write);
}

Vector3 CHistoryRing::interpolate(const Sample& a, const Sample& b, std::uint32_t T) {
  // With a at 100, b at 200 and T at 150, along is 50 and span 100, giving the midpoint.
  const float along = static_cast<float>(T - a.time);
  const float span = static_cast<float>(static_cast<std::int32_t>(b.time - a.time));
  return a.value + (b.value - a.value) * (along / span);
}

void CHistoryRing::sample(Vector3* out, std::uint32_t T) {
  if (Buffer == nullptr) return;
  if (oldest.Index == -1) {
    if (write.Index < TotalElements / 2) {
      *out = Buffer[0].value;
      return;
    }
    oldest.Index = 0;
  }
  scan = oldest;
  while (scan.Index != write.Index) {
    const CRingIndex next = following(scan);
    if (at(scan).time > T) {
      scan = next;
      continue;
    }
    if (at(next).time > T) {
      oldest = scan;
      *out = interpolate(at(scan), at(next), T);
      return;
    }
    scan = next;
  }
  *out = at(oldest).value;
}
