#include "Audio/GainToVolume.h"

#include <cmath>

std::int32_t gainToVolume(float gain) {
  if (!(gain < 1.0f)) return 0;
  if (gain <= 0.0f) return -10000;
  // The logarithm in double precision, the factor a single-precision constant.
  return static_cast<std::int32_t>(std::log10(static_cast<double>(gain)) * static_cast<double>(3321.928f));
}

std::int32_t limitVolume(std::int32_t volume) {
  if (volume < -10000) return -10000;
  if (volume > 0) return 0;
  return volume;
}
