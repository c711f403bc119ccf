#pragma once
// A recorder in place of the HUDs' target-cursor registrations for tests of the weapons: a
// program that links HudCursorRecorder.cpp gets its own AddTargetCursorTo... and
// RemoveTargetCursorFrom... functions, which record each call with its object handle.
#include "Fenwold/hud/HudTargetCursors.h"

#include <cstdint>
#include <vector>

struct THudCursorCall {
  enum Kind { ADD_ALL, ADD_MAIN, REMOVE_MAIN, REMOVE_ALL };
  Kind kind;
  std::uint32_t handle;
  bool operator==(const THudCursorCall&) const = default;
};
// The calls since the last reset, in order.
const std::vector<THudCursorCall>& hudCursorCalls();
void resetHudCursorCalls();
