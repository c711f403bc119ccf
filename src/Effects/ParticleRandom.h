#pragma once
// The draws of particle systems. Particles are only seen (nothing in the world reads them),
// so they draw from the visual generator: however often a system runs, the game's own
// sequence stays as the logic left it. Each call takes exactly one number; callers
// sequence their draws explicitly (argument evaluation order is unspecified).
#include "utility/VisualRandom.h"

#include <cstdint>

// Uniform in [0, x].
inline float RandomUniform(float x) { return static_cast<float>(visualRand()) * x / 32767.0f; }
// Uniform in [-x/2, x/2].
inline float RandomSpread(float x) { return RandomUniform(x) - x / 2.0f; }
// An angle uniform in [0, 2 pi].
inline float RandomAngle() { return static_cast<float>(visualRand()) * 0.00019175345f; }
// An event gap's integer spread: (r mod v) - v/2, nothing drawn for 0.
inline std::int32_t RandomStepSpread(std::int32_t v) {
  if (v == 0) return 0;
  return visualRand() % v - v / 2;
}
