#pragma once
// ===========================================================================================
// A value moved in a straight line from a start to an end over a number of milliseconds, for
// the player machine's self-righting and transformation rolls. Each advance covers the
// distance still to go in proportion to the time left after it, so the ramp arrives one
// update early; past its time it holds the end value.
//
//   CLinearRamp roll;
//   roll.start(1500, body.getRoll(), PI);
//   roll.advance(stepMs);
//   body.setRoll(roll.current);
//   if (roll.done) ...
// ===========================================================================================
#include <cstdint>

class CLinearRamp {
 public:
  void clear() { *this = CLinearRamp{}; }
  void start(std::int32_t durationMs, float from, float to);
  void advance(std::int32_t elapsedMs);

  float startValue = 0.0f;
  float current = 0.0f;
  float progress = 0.0f;  // distance covered so far
  float range = 0.0f;     // end - start; negative for a falling ramp
  std::int32_t remaining = 0;
  std::int32_t duration = 0;
  std::uint8_t done = 0;  // current is within 1e-6 of the end
};
