#include "utility/vectormath.h"

#include <cmath>
#include <cstdint>
#include <limits>

std::int32_t roundToInt(float x) {
  // lround rounds halves away from zero; the range test first keeps the
  // conversion defined for huge values and NaN (which gives 0).
  constexpr float kMin = -2147483648.0f;  // exactly representable
  constexpr float kMax = 2147483648.0f;   // first float above INT32_MAX
  if (!(x == x)) return 0;
  if (x <= kMin) return std::numeric_limits<std::int32_t>::min();
  if (x >= kMax) return std::numeric_limits<std::int32_t>::max();
  const long r = std::lround(x);
  if (r > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(r);
}

float fractionalPart(float x) {
  if (x > 0.0f) return x - std::floor(x);
  if (x < 0.0f) return x - std::ceil(x);
  return 0.0f;
}
