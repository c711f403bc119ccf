// Position monitors and the start and end conditions of the animation states.
#include "Fenwold/vadad/AnimAccess.h"
#include "Fenwold/vadad/AnimScheduleManager.h"

void CAnimMonitor::set(CAnimAccess* inst, std::int32_t id, float position) {
  instance = inst;
  animId = id;
  threshold = position;
  tolerance = 0.01f;
  fired = justFired = 0;
  lastPosition = firedPosition = 0.0f;
}

// Fires on the first update that finds the position strictly past the threshold. With threshold
// 0.8 running forwards, positions 0.7, 0.85, 0.9 fire only at 0.85; a drop to 0.1 then clears the
// latch for the next cycle. Backwards play mirrors both comparisons.
void CAnimMonitor::update() {
  justFired = 0;
  TCurrentAnim current;
  if (!instance || !instance->GetCurrentAnim(&current)) {
    fired = 0;
    return;
  }
  const float p = current.position;
  const bool forwards = current.direction == 0;
  // Gone back past the last position: the animation wrapped, the next cycle may fire again.
  if (forwards ? p < lastPosition : p > lastPosition) {
    fired = 0;
    lastPosition = p;
    return;
  }
  if (current.id != animId) {
    fired = 0;
    lastPosition = p;
    return;
  }
  if ((forwards ? p > threshold : p < threshold) && !fired) {
    fired = justFired = 1;
    firedPosition = p;
  }
  lastPosition = p;
}

// A condition can hold only while its monitored animation is the current one, even for AT_ONCE.
// Testing PASSED_TIME is not a pure query: it may raise the playback speed to the minimum, and it
// advances the monitor.
bool CAnimCondition::test(CAnimAccess* instance) {
  TCurrentAnim current;
  if (!instance || !instance->GetCurrentAnim(&current) || current.id != MonitorAnimId) return false;
  switch (Type) {
    case FINISHED:
      return instance->IsAnimFinished(MonitorAnimId);
    case PASSED_TIME:
      if (MinMonitorAnimSpeed != 0.0f && current.speed < MinMonitorAnimSpeed)
        instance->SetAnimSpeed(current.id, MinMonitorAnimSpeed);
      // Once passed, the condition stays true until enter or resetConditions clears the flag.
      if (fired) return true;
      monitor.update();
      if (monitor.justFired) {
        fired = 1;
        return true;
      }
      return false;
    case AT_ONCE:
      return true;
    default:
      return false;
  }
}

bool conditionsMet(std::vector<CAnimCondition>& conditions, CAnimAccess* instance, std::int32_t* event) {
  // Stops at the first match, so the monitors of later conditions are not advanced by this call.
  for (CAnimCondition& c : conditions) {
    if (c.test(instance)) {
      *event = c.CallbackEvent;
      return true;
    }
  }
  *event = -1;
  return false;
}
