#pragma once
// The turning decision the walking kinds share. A body walking towards a point or along a
// heading measures how well it is aligned (a, the cosine between its forward vector and the
// wanted direction) and which way the wanted direction lies (c, positive when it lies
// clockwise seen from above). It starts turning once a drops to the start threshold and
// stops only above the stop threshold, so it does not flicker between walking and turning
// at the edge; a body that swings past the wanted direction stops at once. The infantry turn
// by yaw rate with a band (0.985 / 0.995); the computer-driven walker turns by stick with no
// band (0.985 / 0.985).
//
//   TSteerTurn t = decideTurn(a, c, thresholds, &turning, &newOrder, &turnSide);
//   if (t.side != 0) motion->setTurnRates(t.side * turnSpeed, 0, 0);   // the turn asked
//   if (t.overshoot) motion->setTurnRates(0, 0, 0);                    // swung past: hold
//   speedFactor = t.result;
#include "utility/vectormath.h"

#include <cstdint>

struct TSteerThresholds {
  float startAtOrBelow;  // not turning: a turn starts when a is at or below this
  float stopAbove;       // turning: the turn ends when a is above this
};

// The infantry's band: turning starts at about 9.9 degrees off and ends within about 5.7.
constexpr TSteerThresholds INFANTRY_STEER{0.995f - 0.01f, 0.995f};
// The walker stops as soon as it is back inside the starting angle.
constexpr TSteerThresholds WALKER_STEER{0.995f - 0.01f, 0.995f - 0.01f};

struct TSteerTurn {
  float result;       // 1.0 when aligned (or swung past); else a, the speed factor of the step
  std::int32_t side;  // the turn asked in this call: +1 clockwise, -1 counter-clockwise, 0 none
  bool overshoot;     // the turn was taken back: the body swung past the wanted direction
};

// One steering decision. turning, newOrder and turnSide are the actuator's own flags: a new
// order stores the side of its first turn, later turns to the other side count as swinging past.
TSteerTurn decideTurn(float a, float c, const TSteerThresholds& thresholds, bool* turning, bool* newOrder,
                      std::int32_t* turnSide);

// The side test: forward.y * dir.x - forward.x * dir.y, the negated z of forward x dir.
inline float turnSideValue(const Vector3& forward, const Vector3& dir) {
  return forward.y * dir.x - forward.x * dir.y;
}
