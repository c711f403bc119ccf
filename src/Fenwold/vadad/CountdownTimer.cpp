#include "Fenwold/vadad/CountdownTimer.h"

#include <algorithm>
#include <climits>

void CCountdownTimer::update(bool restartNow, std::int32_t elapsedMs, bool running) {
  expired = 0;
  if (restartNow) {
    remaining = period;
    return;
  }
  if (!running) return;
  // A timer left running for weeks stays expired rather than wrapping to a full count.
  remaining = static_cast<std::int32_t>(
      std::max<std::int64_t>(static_cast<std::int64_t>(remaining) - elapsedMs, INT_MIN));
  if (remaining <= 0) expired = 1;
}
