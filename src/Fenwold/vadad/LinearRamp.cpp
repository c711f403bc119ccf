#include "Fenwold/vadad/LinearRamp.h"

#include <cmath>

void CLinearRamp::start(std::int32_t durationMs, float from, float to) {
  startValue = from;
  current = from;
  progress = 0.0f;
  range = to - from;
  remaining = durationMs;
  duration = durationMs;
  done = 0;
}

void CLinearRamp::advance(std::int32_t elapsedMs) {
  const float end = startValue + range;
  // Once its time has run out the step would divide by a negative time and run backwards:
  // the ramp holds its end instead.
  if (remaining <= 0) {
    current = end;
    done = 1;
    return;
  }
  remaining -= elapsedMs;
  if (remaining < 0) {
    progress = range;
    current = end;
  } else {
    // The time left after this update divides, so the ramp arrives one update early; an
    // update that uses up the time exactly does not move.
    const float step =
        remaining == 0 ? 0.0f : (range - progress) * static_cast<float>(elapsedMs) / static_cast<float>(remaining);
    progress += step;
    const bool within = range >= 0.0f ? progress <= range : progress >= range;
    current = within ? current + step : end;
  }
  done = std::fabs(current - end) < 1e-6f ? 1 : 0;
}
