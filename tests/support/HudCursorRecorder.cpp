// The recorded target-cursor registrations (see the header).
#include "HudCursorRecorder.h"

namespace {
// Built on first use, so a registration made during another file's static initialisation still
// finds the list.
std::vector<THudCursorCall>& calls() {
  static std::vector<THudCursorCall> s;
  return s;
}
}  // namespace

// The four functions share one list, which keeps the order between different kinds of call.
void AddTargetCursorToAllHuds(std::uint32_t handle) { calls().push_back({THudCursorCall::ADD_ALL, handle}); }
void AddTargetCursorToMainHud(std::uint32_t handle) { calls().push_back({THudCursorCall::ADD_MAIN, handle}); }
void RemoveTargetCursorFromMainHud(std::uint32_t handle) { calls().push_back({THudCursorCall::REMOVE_MAIN, handle}); }
void RemoveTargetCursorFromAllHuds(std::uint32_t handle) { calls().push_back({THudCursorCall::REMOVE_ALL, handle}); }

// The live list, not a copy: a later reset empties what the caller holds.
const std::vector<THudCursorCall>& hudCursorCalls() { return calls(); }
void resetHudCursorCalls() { calls().clear(); }
