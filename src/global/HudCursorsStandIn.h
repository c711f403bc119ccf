#pragma once
// ===========================================================================================
// STAND-IN for the HUDs' lock-on cursors, until the HUD manager is built: the calls that add
// a target cursor to every HUD or to the first one, and remove it again, are recorded with
// their object handles (tests read them) and draw nothing. Replaced by the HUD manager's own
// cursor sets.
// ===========================================================================================
#include <cstdint>
#include <vector>

void AddTargetCursorToAllHuds(std::uint32_t handle);
void AddTargetCursorToMainHud(std::uint32_t handle);
void RemoveTargetCursorFromMainHud(std::uint32_t handle);
void RemoveTargetCursorFromAllHuds(std::uint32_t handle);

struct THudCursorCall {
  enum Kind { ADD_ALL, ADD_MAIN, REMOVE_MAIN, REMOVE_ALL };
  Kind kind;
  std::uint32_t handle;
  bool operator==(const THudCursorCall&) const = default;
};
// The calls since the last reset, in order.
const std::vector<THudCursorCall>& hudCursorCalls();
void resetHudCursorCalls();
