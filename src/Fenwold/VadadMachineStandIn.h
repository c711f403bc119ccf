#pragma once
// ===========================================================================================
// STAND-IN for the player machine's replenishing meter, the small record the machine's energy
// shield holds. The player machine's own meter replaces this file.
// ===========================================================================================
#include <cstdint>

// A meter between a minimum and a maximum that refills at a rate per second up to a time.
class CReplenishMeter {
 public:
  // current = maximum.
  void init(float minimum, float maximum, float ratePerSecond, std::int32_t timeMs);
  float value() const { return m_current; }
  float maximum() const { return m_maximum; }
  // Adds the time since the last refill at the rate, capped at the maximum. A time before the
  // last refill adds nothing: the meter never drains by refilling.
  void replenishTo(std::int32_t timeMs);
  void add(float amount);
  // Floored at the minimum.
  void subtract(float amount);
  void setLastUpdateTime(std::int32_t timeMs) { m_lastUpdateMs = timeMs; }
  std::int32_t lastUpdateTime() const { return m_lastUpdateMs; }

 private:
  float m_minimum = 0.0f;
  float m_current = 0.0f;
  float m_maximum = 0.0f;
  float m_rate = 0.0f;
  std::int32_t m_lastUpdateMs = 0;
};
