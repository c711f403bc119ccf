#pragma once
// The draws of particle systems, all from the runtime-compatible generator so that one
// seed replays a system exactly. Each call takes exactly one number; callers sequence
// their draws explicitly (argument evaluation order is unspecified).
#include "platform/crt/Crt.h"

#include <cstdint>

// Uniform in [0, x].
inline float RandomUniform(float x) { return static_cast<float>(crt::rand()) * x / 32767.0f; }
// Uniform in [-x/2, x/2].
inline float RandomSpread(float x) { return RandomUniform(x) - x / 2.0f; }
// An angle uniform in [0, 2 pi].
inline float RandomAngle() { return static_cast<float>(crt::rand()) * 0.00019175345f; }
// An event gap's integer spread: (r mod v) - v/2, nothing drawn for 0.
inline std::int32_t RandomStepSpread(std::int32_t v) {
  if (v == 0) return 0;
  return crt::rand() % v - v / 2;
}
