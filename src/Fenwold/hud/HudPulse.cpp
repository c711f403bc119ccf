// The HUD's brightness envelope (see the header).
#include "Fenwold/hud/HudPulse.h"

// Turns elapsed milliseconds into a brightness byte, with update stepping through the idle,
// rising, peak and falling states. Only a one-shot pulse needs trigger; a repeating one starts its
// rise from the first idle update.
void CHudPulse::init(std::uint32_t oneShotFlag, std::uint32_t periodMs) {
  oneShot = oneShotFlag;
  period = periodMs;
  state = IDLE;
  value = 0;
  timer = 0;
}

void CHudPulse::reset() {
  state = IDLE;
  value = 0;
}

void CHudPulse::trigger() {
  if (state != IDLE) return;
  state = RISING;
  timer = 0;
}

void CHudPulse::update(std::uint32_t dt) {
  timer += dt;
  // A zero period would divide by zero: it counts as an instant rise and fall.
  const float p = period ? static_cast<float>(period) : 1e-6f;
  switch (state) {
    case RISING: {
      // With a period of 300 and the timer at 75, v is 127.5 and is stored as 127; 255 is reached
      // at 150 ms.
      const float v = static_cast<float>(timer) / p * 2.0f * 255.0f;
      if (v >= 255.0f) {
        value = 255;
        state = AT_PEAK;
      } else {
        value = static_cast<std::uint8_t>(static_cast<std::int32_t>(v));
      }
      break;
    }
    case AT_PEAK:
      // Restarted so that the fall is timed from the peak; value stays 255 for this update.
      timer = 0;
      state = FALLING;
      break;
    case FALLING: {
      float v = static_cast<float>(timer) / p * 255.0f;
      if (v >= 255.0f) {
        v = 255.0f;
        state = IDLE;
      }
      value = static_cast<std::uint8_t>(255 - static_cast<std::int32_t>(v));
      break;
    }
    default:
      // Idle time is thrown away, so a rise starts from zero however long the pulse rested.
      timer = 0;
      if (oneShot == 0) state = RISING;
      break;
  }
}
