#pragma once
// A per-particle quantity as a function of the particle's age: at most eight keys sorted by
// frame, linear between neighbours, a shared frame making a step. Built once while a
// particle definition is read and never changed after.
#include "utility/vectormath.h"

#include <cstdint>

class CBlock;

template <typename Value>
class KeyFrames {
 public:
  static constexpr std::int32_t MAX_KEYS = 8;

  // Key 0 at frame 0 with first, key 1 at lifespan - 1 with last.
  KeyFrames(std::int32_t lifespan, const Value& first, const Value& last);

  // A middle key at its sorted place (after keys of the same frame); outside 1 .. end - 1 it
  // is reported and still stored. A ninth key is reported and refused.
  void AddKey(std::int32_t frame, const Value& value);
  // Linear in the age between the keys around it; the first value at or below frame 0, the
  // last value (reported) beyond the last key.
  Value GetValue(std::int32_t age) const {
    std::int32_t i = 0;
    while (i < m_numFrames && frames[i] < age) ++i;
    if (m_numFrames <= 0 || i == 0) return values[0];
    // Past the last key there is no right neighbour: its value holds (and it is reported).
    if (i >= m_numFrames) return valuePastLastKey();
    // Frames span the whole integer range in a damaged definition: differences in 64 bits.
    const float t = static_cast<float>(static_cast<std::int64_t>(age) - frames[i - 1]) /
                    static_cast<float>(static_cast<std::int64_t>(frames[i]) - frames[i - 1]);
    return values[i - 1] * (1.0f - t) + values[i] * t;
  }

  std::int32_t GetNumFrames() const { return m_numFrames; }
  std::int32_t GetEndFrame() const { return m_endFrame; }
  std::int32_t GetFrame(std::int32_t k) const { return frames[k]; }
  const Value& GetKeyValue(std::int32_t k) const { return values[k]; }

 private:
  Value valuePastLastKey() const;

  std::int32_t frames[MAX_KEYS];
  Value values[MAX_KEYS]{};
  std::int32_t m_numFrames;
  std::int32_t m_endFrame;
};

using ScalarKeyFrames = KeyFrames<float>;
using VectorKeyFrames = KeyFrames<Vector3>;

// How a track's values are written in a definition.
enum class KeyValueForm {
  Plain,        // the value as written
  Degrees,      // one float in degrees, kept in radians
  Orientation,  // three angles read as an orientation (reversed, radians, wrapped)
};

// The track of sub-block `subBlock` of `block`, each entry's value under `valueKey`, its
// middle keys at "time" x lifespan. Without the sub-block, or with an empty one, a track
// from `fallback` to `fallback`. Owned by the caller.
ScalarKeyFrames* ReadScalarTrack(const CBlock* block, const char* subBlock, const char* valueKey,
                                 std::int32_t lifespan, float fallback, KeyValueForm form = KeyValueForm::Plain);
VectorKeyFrames* ReadVectorTrack(const CBlock* block, const char* subBlock, const char* valueKey,
                                 std::int32_t lifespan, const Vector3& fallback,
                                 KeyValueForm form = KeyValueForm::Plain);
