#pragma once
// CHudPulse: a one-byte brightness envelope that HUD elements flash with. It rises to 255 in
// half its period, spends one update at the peak, falls back to 0 over its period and then
// idles (one-shot) or starts again.
//
//   CHudPulse p;  p.init(1, 300);  p.trigger();
//   p.update(dt);  draw with p.value;
#include <cstdint>

class CHudPulse {
 public:
  static constexpr std::uint32_t RISING = 0, FALLING = 1, IDLE = 2, AT_PEAK = 3;

  void init(std::uint32_t oneShotFlag, std::uint32_t periodMs);
  void reset();
  // Starts a pulse from idle; a pulse in progress is not restarted.
  void trigger();
  void update(std::uint32_t dt);

  std::uint32_t state = IDLE;
  std::uint8_t value = 0;
  std::uint32_t oneShot = 1;
  std::uint32_t period = 1000;
  std::uint32_t timer = 0;
};
