/*
 * Builds tracks of keyed values over a particle's life from definition blocks. The reader makes
 * the first and last entries the end keys, then hands those between them to AddKey, which keeps
 * the table sorted by frame. A missing or empty sub-block gives a constant track. Degrees become
 * radians during reading, so a lookup by age only has to interpolate.
 */
#include "Effects/KeyFrames.h"

#include "utility/Assert.h"
#include "utility/blockFile.h"

#include <cmath>
#include <cstdint>

template <typename Value>
KeyFrames<Value>::KeyFrames(std::int32_t lifespan, const Value& first, const Value& last)
    // The lowest lifespan has no frame below it.
    : m_numFrames(2), m_endFrame(lifespan == INT32_MIN ? INT32_MIN : lifespan - 1) {
  for (std::int32_t& f : frames) f = -1;
  frames[0] = 0;
  values[0] = first;
  frames[1] = m_endFrame;
  values[1] = last;
}

template <typename Value>
void KeyFrames<Value>::AddKey(std::int32_t frame, const Value& value) {
  ASSERT_TEXT(frame >= 1, "time>0");
  ASSERT_TEXT(m_numFrames < MAX_KEYS, "m_numFrames<8");
  ASSERT_TEXT(frame < m_endFrame, "time<m_endFrame");
  // The key table holds eight: a further key would be written past it.
  if (m_numFrames >= MAX_KEYS) return;
  // Finds the first key with a later frame, so a key with an equal frame goes after the existing
  // one. With frames 0, 50, 99 and a new 50, place is 2: 99 moves to slot 3 and the new key takes
  // slot 2.
  std::int32_t place = 0;
  while (place < m_numFrames && frames[place] <= frame) ++place;
  // Runs from the end downwards so that no key is overwritten before it has been copied.
  for (std::int32_t k = m_numFrames; k > place; --k) {
    frames[k] = frames[k - 1];
    values[k] = values[k - 1];
  }
  frames[place] = frame;
  values[place] = value;
  ++m_numFrames;
}

// GetValue comes here for an age above the last key's frame, such as age 100 with a lifespan of
// 100, whose end frame is 99.
template <typename Value>
Value KeyFrames<Value>::valuePastLastKey() const {
  ASSERT_TEXT(false, "i<m_numFrames");
  return values[m_numFrames - 1];
}

template class KeyFrames<float>;
template class KeyFrames<Vector3>;

namespace {

constexpr float DEGREES_TO_RADIANS = 0.017453292f;

// Truncated toward zero; a product beyond the integer range (or not a number) is held at its end.
std::int32_t frameOf(std::int32_t lifespan, float time) {
  const float f = static_cast<float>(lifespan) * time;
  if (std::isnan(f)) return 0;
  // 2147483520 is the largest float below 2^31; casting 2^31 or more to a 32-bit integer would be
  // undefined.
  if (f >= 2147483520.0f) return INT32_MAX;
  if (f <= -2147483648.0f) return INT32_MIN;
  return static_cast<std::int32_t>(f);
}

bool readValue(const CBlock* entry, const char* key, KeyValueForm form, float* out) {
  if (!entry->parseFloat(key, out)) return false;
  // Scaled only after a successful parse, so a fallback already in *out is not converted as if it
  // were degrees.
  if (form == KeyValueForm::Degrees) *out *= DEGREES_TO_RADIANS;
  return true;
}

bool readValue(const CBlock* entry, const char* key, KeyValueForm form, Vector3* out) {
  return form == KeyValueForm::Orientation ? entry->parseOrientation(key, out) : entry->parseVector(key, out);
}

template <typename Value>
KeyFrames<Value>* readTrack(const CBlock* block, const char* subBlock, const char* valueKey, std::int32_t lifespan,
                            const Value& fallback, KeyValueForm form) {
  CBlock* keys = nullptr;
  if (!block->findSubBlock(subBlock, &keys) || !keys) return new KeyFrames<Value>(lifespan, fallback, fallback);
  const std::int32_t numKeys = static_cast<std::int32_t>(keys->getSubBlockCount());
  ASSERT_TEXT(numKeys >= 2, "numKeys>=2");
  // No entry at all has no first or last value to read.
  if (numKeys <= 0) return new KeyFrames<Value>(lifespan, fallback, fallback);
  Value first = fallback;
  Value last = fallback;
  CBlock* entry = nullptr;
  if (keys->getSubBlock(0, &entry)) readValue(entry, valueKey, form, &first);
  // With a single entry the index is 0 again, so both ends read the same entry.
  if (keys->getSubBlock(static_cast<std::uint32_t>(numKeys - 1), &entry)) readValue(entry, valueKey, form, &last);
  auto* track = new KeyFrames<Value>(lifespan, first, last);
  // The end entries are already keys 0 and 1 of the new track, which leaves room for six middle
  // ones.
  for (std::int32_t k = 1; k <= numKeys - 2; ++k) {
    if (!keys->getSubBlock(static_cast<std::uint32_t>(k), &entry)) continue;
    float time = 0.0f;
    entry->parseFloat("time", &time);
    Value value = fallback;
    readValue(entry, valueKey, form, &value);
    track->AddKey(frameOf(lifespan, time), value);
  }
  return track;
}

}  // namespace

ScalarKeyFrames* ReadScalarTrack(const CBlock* block, const char* subBlock, const char* valueKey,
                                 std::int32_t lifespan, float fallback, KeyValueForm form) {
  return readTrack<float>(block, subBlock, valueKey, lifespan, fallback, form);
}

VectorKeyFrames* ReadVectorTrack(const CBlock* block, const char* subBlock, const char* valueKey,
                                 std::int32_t lifespan, const Vector3& fallback, KeyValueForm form) {
  return readTrack<Vector3>(block, subBlock, valueKey, lifespan, fallback, form);
}
