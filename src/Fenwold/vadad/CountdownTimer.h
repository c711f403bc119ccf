#pragma once
// ===========================================================================================
// A countdown of game milliseconds for the player machine's control code (boost, self-right
// and transformation timing). The owner updates it every step; an update that leaves the time
// at zero or below reports expired, and keeps reporting it until the timer is restarted.
//
//   CCountdownTimer boost;
//   boost.set(2000);
//   boost.update(false, stepMs, boosting);
//   if (boost.expired) stopBoost();
// ===========================================================================================
#include <cstdint>

class CCountdownTimer {
 public:
  void clear() {
    period = 0;
    remaining = 0;
    expired = 0;
  }
  void set(std::int32_t ms) {
    period = ms;
    remaining = ms;
  }
  void restart() {
    remaining = period;
    expired = 0;
  }
  // restartNow: full again, not expired. Otherwise, while running, counts elapsedMs down.
  void update(bool restartNow, std::int32_t elapsedMs, bool running);

  std::int32_t period = 0;
  std::int32_t remaining = 0;  // may go below zero
  std::uint8_t expired = 0;
};
