#include "ai/AIAngles.h"

#include <cmath>

void dot3(const Vector3& a, const Vector3& b, float& out) { out = a.z * b.z + a.y * b.y + a.x * b.x; }

void wrapAngle(float& angle) {
  // Turn by turn would never end for a value far beyond a turn's float steps, or not a number.
  if (!std::isfinite(angle)) angle = 0.0f;
  if (std::fabs(angle) > 1000.0f * AI_TWO_PI) angle = std::fmod(angle, AI_TWO_PI);
  while (angle < 0.0f) angle += AI_TWO_PI;
  while (angle > AI_TWO_PI) angle -= AI_TWO_PI;
}

bool isAngleBetween(float x, float lo, float hi) {
  constexpr float E = 1e-6f;
  wrapAngle(x);
  wrapAngle(lo);
  wrapAngle(hi);
  if (lo < hi) return lo - E < x && x < hi + E;
  return x <= hi + E || x >= lo - E;
}
