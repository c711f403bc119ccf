#include "ai/WalkingSteer.h"

TSteerTurn decideTurn(float a, float c, const TSteerThresholds& thresholds, bool* turning, bool* newOrder,
                      std::int32_t* turnSide) {
  if (!*turning) {
    if (a > thresholds.startAtOrBelow) return {1.0f, 0, false};
    *turning = true;
  } else if (a > thresholds.stopAbove) {
    *turning = false;
    return {1.0f, 0, false};
  }
  const std::int32_t side = c > 0.0f ? 1 : -1;
  if (*newOrder) {
    *turnSide = side;
    *newOrder = false;
    return {a, side, false};
  }
  // Swung past the wanted direction since the order's first turn: stop here, still turning.
  if (*turnSide == -side) return {1.0f, side, true};
  return {a, side, false};
}
