#pragma once
// ===========================================================================================
// STAND-IN for the other half of the player machine, until it is built: the auto-aim
// tracker's settings record and the replenishing meter, the two small records the machine's
// weapon lists and energy shield hold. The real tracker (with its target choice and pitch
// moves) and the player machine's own meter replace this file.
// ===========================================================================================
#include "utility/vectormath.h"

#include <cstdint>

class CWorldObjectBuffer;

// The settings a tracker is given from a weapon's AutoAim block; only what the twin-weapon
// aiming object fills.
class CAutoAimTracker {
 public:
  explicit CAutoAimTracker(std::int32_t /*unused*/ = 0) {}

  float moveOntoTargetDelay = 0.0f;
  float moveOffTargetDelay = 0.0f;
  float horizontalThreshold = 0.0f;
  float horizontalSine = 0.0f;
  float horizontalCosine = 1.0f;
  float verticalThreshold = 0.0f;
  float verticalSine = 0.0f;
  float verticalCosine = 1.0f;
  float minDistance = 0.0f;
  float maxDistance = 0.0f;
  float pitchSpeed = 0.0f;
  float range = 10000.0f;
  const CWorldObjectBuffer* buffer = nullptr;
};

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
