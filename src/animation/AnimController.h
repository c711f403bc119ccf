#pragma once
// Track storage and evaluation of one animation node: timed keys (CLinearController) or one
// sample per frame at a fixed rate (CCaptureController). Arrays are sized once, at load.
#include "utility/vectormath.h"

#include <cstdint>

// Keys are read into a fixed array: allocated once with the first track's key count, every
// element preset to the track's default; further keys beyond it are dropped.
template <class T>
class TTrackArray {
 public:
  TTrackArray() = default;
  TTrackArray(const TTrackArray&) = delete;
  TTrackArray& operator=(const TTrackArray&) = delete;
  ~TTrackArray() { delete[] data; }

  bool Allocate(std::uint32_t count, const T& preset) {
    if (data || count == 0) return false;
    data = new T[count];
    for (std::uint32_t i = 0; i < count; ++i) data[i] = preset;
    total = count;
    return true;
  }
  std::uint32_t GetTotalElements() const { return total; }
  // Appends one key; false (nothing written) once the array is full.
  T* NextFree() {
    timesAscend = -1;
    return filled < total ? &data[filled++] : nullptr;
  }
  const T& operator[](std::uint32_t i) const { return data[i]; }

  T* data = nullptr;
  std::uint32_t total = 0;
  std::uint32_t filled = 0;
  // Whether the key times never decrease (no NaN among them): -1 until an evaluation works it
  // out after the last key was added. Only then may a key be found by binary search.
  mutable std::int8_t timesAscend = -1;
  // The key the last lookup found: playback moves forward a little at a time, so the next
  // lookup mostly finds the same key or the one after it.
  mutable std::uint32_t lastFound = 0;
};

struct TVectorKey {
  float x, y, z;
  float time;  // ms
};
struct TRotationKey {
  float x, y, z, w;
  float time;  // ms
};

class CAnimController {
 public:
  virtual Vector3 EvaluateScale(float timeMs, bool interpolate, bool loop) const = 0;
  virtual Vector3 EvaluateTranslation(float timeMs, bool interpolate, bool loop) const = 0;
  virtual Quaternion EvaluateRotation(float timeMs, bool interpolate, bool loop) const = 0;
  virtual ~CAnimController() = default;
};

class CLinearController final : public CAnimController {
 public:
  Vector3 EvaluateScale(float timeMs, bool interpolate, bool loop) const override;
  Vector3 EvaluateTranslation(float timeMs, bool interpolate, bool loop) const override;
  Quaternion EvaluateRotation(float timeMs, bool interpolate, bool loop) const override;

  TTrackArray<TVectorKey> ScaleData;
  TTrackArray<TVectorKey> TranslationData;
  TTrackArray<TRotationKey> RotationData;
};

class CCaptureController final : public CAnimController {
 public:
  explicit CCaptureController(float rateSeconds) : rate(rateSeconds) {}

  Vector3 EvaluateScale(float timeMs, bool interpolate, bool loop) const override;
  Vector3 EvaluateTranslation(float timeMs, bool interpolate, bool loop) const override;
  Quaternion EvaluateRotation(float timeMs, bool interpolate, bool loop) const override;

  TTrackArray<Vector3> ScaleData;
  TTrackArray<Vector3> TranslationData;
  TTrackArray<Quaternion> RotationData;
  float rate;  // seconds per frame
};
