#include "animation/AnimController.h"

#include "utility/Assert.h"

#include <cmath>

namespace {

const Vector3 kDefaultScale(1.0f, 1.0f, 1.0f);
const Vector3 kDefaultTranslation(0.0f, 0.0f, 0.0f);
const Quaternion kDefaultRotation(0.0f, 0.0f, 0.0f, 1.0f);

Vector3 lerp(const Vector3& a, const Vector3& b, float u) { return a + (b - a) * u; }
Vector3 asVector(const TVectorKey& k) { return Vector3(k.x, k.y, k.z); }
Vector3 asVector(const Vector3& v) { return v; }
Quaternion asQuaternion(const TRotationKey& k) { return Quaternion(k.x, k.y, k.z, k.w); }
Quaternion asQuaternion(const Quaternion& q) { return q; }

Vector3 mix(const Vector3& a, const Vector3& b, float u) { return lerp(a, b, u); }
Quaternion mix(const Quaternion& a, const Quaternion& b, float u) {
  Quaternion out;
  quaternionSlerp(a, b, u, out);
  return out;
}

// Frame pair and fraction of a captured track at time t. Frame indices outside the track
// read as the default; a looping track blends its last frame into frame 0.
struct TFramePair {
  bool useDefault;
  std::int64_t a, b;
  float u;
};

TFramePair capturedFrames(float timeMs, float rate, std::uint32_t n, bool loop) {
  float f = timeMs / (rate * 1000.0f);
  // A zero or missing rate gives no usable frame position: the first frame stands.
  if (!std::isfinite(f)) f = 0.0f;
  if (f >= static_cast<float>(n)) return {true, 0, 0, 0.0f};
  // Clamped before the conversion so that a far negative time stays representable; any
  // index below 0 reads as the default anyway.
  const double fd = f < -2.0f ? -2.0 : static_cast<double>(f);
  std::int64_t a = static_cast<std::int64_t>(std::trunc(fd));
  std::int64_t b = static_cast<std::int64_t>(std::trunc(fd + 1.0));
  const std::int64_t last = static_cast<std::int64_t>(n) - 1;
  if (b > last) b = loop ? 0 : last;
  if (a > last) a = loop ? 0 : last;
  return {false, a, b, f - static_cast<float>(a)};
}

template <class Out, class Key, class Convert>
Out evaluateCaptured(const TTrackArray<Key>& track, float timeMs, float rate, bool interpolate, bool loop,
                     const Out& preset, Convert convert) {
  const std::uint32_t n = track.GetTotalElements();
  if (n == 0) return preset;
  const TFramePair p = capturedFrames(timeMs, rate, n, loop);
  if (p.useDefault) return preset;
  const auto at = [&](std::int64_t i) {
    return (i >= 0 && i < static_cast<std::int64_t>(n)) ? convert(track[static_cast<std::uint32_t>(i)]) : preset;
  };
  if (!interpolate) return at(p.a);
  ASSERT_TEXT(p.u <= 1.0f, "distance <=1.0");
  return mix(at(p.a), at(p.b), p.u);
}

// The first key at or after t, the last key when none is (a NaN t included).
template <class Key>
std::uint32_t firstKeyNotBefore(const TTrackArray<Key>& track, float timeMs) {
  const std::uint32_t n = track.GetTotalElements();
  if (track.timesAscend < 0) {
    bool ascend = true;
    for (std::uint32_t i = 1; i < n && ascend; ++i) ascend = track[i - 1].time <= track[i].time;
    track.timesAscend = ascend ? 1 : 0;
  }
  if (track.timesAscend == 0) {
    // Keys out of order: the first one that qualifies, wherever it is.
    for (std::uint32_t i = 0; i < n; ++i)
      if (track[i].time >= timeMs) return i;
    return n - 1;
  }
  if (!(track[n - 1].time >= timeMs)) return n - 1;
  // Key k is the answer when it qualifies and the one before it does not.
  const auto answers = [&](std::uint32_t k) { return track[k].time >= timeMs && (k == 0 || track[k - 1].time < timeMs); };
  const std::uint32_t hint = track.lastFound;
  if (hint < n && answers(hint)) return hint;
  if (hint + 1 < n && answers(hint + 1)) return track.lastFound = hint + 1;
  std::uint32_t lo = 0, hi = n - 1;  // track[hi] qualifies
  while (lo < hi) {
    const std::uint32_t mid = lo + (hi - lo) / 2;
    if (track[mid].time >= timeMs)
      hi = mid;
    else
      lo = mid + 1;
  }
  return track.lastFound = lo;
}

// Keys before t and at or after it, no clamping of the fraction, so time past the last key
// extrapolates the last segment.
template <class Out, class Key, class Convert>
Out evaluateLinear(const TTrackArray<Key>& track, float timeMs, bool interpolate, const Out& preset,
                   Convert convert) {
  const std::uint32_t n = track.GetTotalElements();
  if (n == 0) return preset;
  const std::uint32_t b = firstKeyNotBefore(track, timeMs);
  const std::uint32_t a = b > 0 ? b - 1 : 0;
  if (!interpolate) return convert(track[a]);
  const float span = std::fabs(track[a].time - track[b].time);
  const float u = span == 0.0f ? 0.0f : (timeMs - track[a].time) / span;
  return mix(convert(track[a]), convert(track[b]), u);
}

}  // namespace

Vector3 CLinearController::EvaluateScale(float t, bool interpolate, bool) const {
  return evaluateLinear(ScaleData, t, interpolate, kDefaultScale, [](const TVectorKey& k) { return asVector(k); });
}
Vector3 CLinearController::EvaluateTranslation(float t, bool interpolate, bool) const {
  return evaluateLinear(TranslationData, t, interpolate, kDefaultTranslation,
                        [](const TVectorKey& k) { return asVector(k); });
}
Quaternion CLinearController::EvaluateRotation(float t, bool interpolate, bool) const {
  return evaluateLinear(RotationData, t, interpolate, kDefaultRotation,
                        [](const TRotationKey& k) { return asQuaternion(k); });
}

Vector3 CCaptureController::EvaluateScale(float t, bool interpolate, bool loop) const {
  return evaluateCaptured(ScaleData, t, rate, interpolate, loop, kDefaultScale,
                          [](const Vector3& v) { return asVector(v); });
}
Vector3 CCaptureController::EvaluateTranslation(float t, bool interpolate, bool loop) const {
  return evaluateCaptured(TranslationData, t, rate, interpolate, loop, kDefaultTranslation,
                          [](const Vector3& v) { return asVector(v); });
}
Quaternion CCaptureController::EvaluateRotation(float t, bool interpolate, bool loop) const {
  return evaluateCaptured(RotationData, t, rate, interpolate, loop, kDefaultRotation,
                          [](const Quaternion& q) { return asQuaternion(q); });
}
