// Stand-in records of the player machine (see the header).
#include "Fenwold/VadadMachineStandIn.h"

#include <algorithm>

void CReplenishMeter::init(float minimum, float maximum, float ratePerSecond, std::int32_t timeMs) {
  m_minimum = minimum;
  m_maximum = maximum;
  // The meter starts full.
  m_current = maximum;
  m_rate = ratePerSecond;
  m_lastUpdateMs = timeMs;
}

void CReplenishMeter::replenishTo(std::int32_t timeMs) {
  // A time earlier than the last update counts as zero elapsed, so the meter never drains here.
  const std::int32_t elapsed = std::max(0, timeMs - m_lastUpdateMs);
  // At a rate of 2 per second, 500 ms adds 1, up to the maximum.
  m_current = std::min(m_maximum, m_current + static_cast<float>(elapsed) * 0.001f * m_rate);
  m_lastUpdateMs = timeMs;
}

void CReplenishMeter::add(float amount) { m_current = std::min(m_maximum, m_current + amount); }

void CReplenishMeter::subtract(float amount) { m_current = std::max(m_minimum, m_current - amount); }
