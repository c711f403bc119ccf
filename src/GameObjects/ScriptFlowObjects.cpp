// Timer, counter, start and and objects (see the header).
#include "GameObjects/ScriptFlowObjects.h"

#include "ai/WorldMgr.h"
#include "global/ProjectData.h"
#include "utility/blockFile.h"

namespace {

// Delays, counts or combines level events before passing them on. Each readParameters reads its
// block, takes the event table if there is something to wire, and registers handlers and
// recipients. The timer and the counter never send from their input handlers: those only change
// member state, and a periodic poll tests it and sets d_fired so that one success is not repeated.
// The start object instead registers with the world manager, and the and object sends straight
// from its default handler when enough events share a world step.
std::uint32_t gameTime() { return getProjData()->getTime(); }

}  // namespace

// --- timer ---

bool CScriptTimer::readParameters(CBlock* block, std::uint32_t value) {
  if (!CGameObject::readParameters(block, value)) return false;
  std::int32_t time = 0, onOn = 0, onOff = 0, onReset = 0, count = 0;
  CBlock* finished = nullptr;
  if (!readInt(block, "Time", &time) || !readInt(block, "Input_OnOn", &onOn) ||
      !readInt(block, "Input_OnOff", &onOff) || !readInt(block, "Input_OnReset", &onReset) ||
      !readOutput(block, "OnFinished", &finished, &count))
    return false;
  d_timeLimit = static_cast<std::uint32_t>(time);
  // With no recipients and no inputs there is nothing to wire, so the object loads successfully
  // without taking events. An event table that already exists skips this exit.
  if (!d_pEvents && count <= 0 && onOn <= 0 && onOff <= 0 && onReset <= 0) return true;
  if (!takeEvents()) return false;
  if (onOn > 0) d_pEvents->addInProcess(CEvents::ON_ON, &inProcess<CScriptTimer, &CScriptTimer::handleOnOn>);
  if (onOff > 0) d_pEvents->addInProcess(CEvents::ON_OFF, &inProcess<CScriptTimer, &CScriptTimer::handleOnOff>);
  if (onReset > 0)
    d_pEvents->addInProcess(CEvents::ON_RESET, &inProcess<CScriptTimer, &CScriptTimer::handleOnReset>);
  if (count > 0) {
    // Outputs added with addTimedOutProcess pass true as the last argument of addRecipients, and
    // those added with addOutProcess pass false; keep the two calls matched.
    d_pEvents->addTimedOutProcess(CEvents::ON_FINISHED, &polled<CScriptTimer, &CScriptTimer::handleShouldITrigger>,
                                  POLL_PERIOD_MS, nullptr, true);
    if (!addRecipients(finished, "OnFinished", CEvents::ON_FINISHED, count, true)) return false;
  }
  // A timer starts switched off, unlike the counter, so its time runs from the ON_ON event and not
  // from loading.
  d_active = 0;
  return true;
}

void CScriptTimer::render() { ASSERT_TEXT(false, "0"); }

// Firing leaves d_active at 1, so a further ON_ON after the timer has finished is ignored too. A
// new run needs ON_OFF first and then ON_ON.
void CScriptTimer::handleOnOn(void*) {
  // Switching a running timer on again does not restart it.
  if (d_active) return;
  d_startTime = gameTime();
  d_active = 1;
  trace("CScriptTimer::handleOnOn : turning on at time %i\n", worldStep());
}

void CScriptTimer::handleOnOff(void*) {
  if (!d_active) return;
  d_active = 0;
  // Clearing the latch here is what lets the next activation fire again.
  d_fired = 0;
  trace("CScriptTimer::handleOnOff : turning off at time %i\n", worldStep());
}

void CScriptTimer::handleOnReset(void*) {
  d_startTime = 0;
  // The active state is left as it is, so a timer that is still on may fire once more.
  d_fired = 0;
}

bool CScriptTimer::handleShouldITrigger() {
  if (!d_active || d_fired) return false;
  // Unsigned subtraction gives the right difference even if the millisecond clock wraps between
  // the two readings.
  const std::uint32_t elapsed = gameTime() - d_startTime;
  const char* name = getInstanceName() ? getInstanceName() : "";
  trace("CScriptTimer::handleShouldITrigger : %s active and testing, elapsed %i time limit %i\n", name, elapsed,
        d_timeLimit);
  // The limit itself is not enough: with a limit of 2000, an elapsed 2000 still waits and 2001
  // fires. As this is tested only on a poll, the event can come up to about one poll period late.
  if (elapsed <= d_timeLimit) return false;
  trace("CScriptTimer::handleShouldITrigger : %s returning true time %i\n", name, worldStep());
  d_fired = 1;
  return true;
}

// --- counter ---

bool CScriptCounter::readParameters(CBlock* block, std::uint32_t value) {
  if (!CGameObject::readParameters(block, value)) return false;
  std::int32_t target = 0, onOn = 0, onOff = 0, onReset = 0, onDefault = 0, count = 0;
  CBlock* finished = nullptr;
  if (!readInt(block, "Count", &target) || !readInt(block, "Input_OnOn", &onOn) ||
      !readInt(block, "Input_OnOff", &onOff) || !readInt(block, "Input_OnReset", &onReset) ||
      !readInt(block, "Input_Default", &onDefault) || !readOutput(block, "OnFinished", &finished, &count))
    return false;
  d_target = static_cast<std::uint32_t>(target);
  if (!d_pEvents && count <= 0 && onOn <= 0 && onOff <= 0 && onReset <= 0 && onDefault <= 0) return true;
  if (!takeEvents()) return false;
  using C = CScriptCounter;
  if (onOn > 0) d_pEvents->addInProcess(CEvents::ON_ON, &inProcess<C, &C::handleOnOn>);
  if (onOff > 0) d_pEvents->addInProcess(CEvents::ON_OFF, &inProcess<C, &C::handleOnOff>);
  if (onReset > 0) d_pEvents->addInProcess(CEvents::ON_RESET, &inProcess<C, &C::handleOnReset>);
  if (onDefault > 0) d_pEvents->addInProcess(CEvents::ON_DEFAULT, &inProcess<C, &C::handleOnDefault>);
  if (count > 0) {
    d_pEvents->addTimedOutProcess(CEvents::ON_FINISHED, &polled<C, &C::handleShouldITrigger>, POLL_PERIOD_MS,
                                  nullptr, false);
    if (!addRecipients(finished, "OnFinished", CEvents::ON_FINISHED, count, true)) return false;
  }
  // A counter is live from loading on and needs no ON_ON before it counts.
  d_active = 1;
  return true;
}

void CScriptCounter::render() { ASSERT_TEXT(false, "0"); }

// Stopping at the target keeps the equality test in handleShouldITrigger valid. With a target of 3
// and five events between two polls, d_count rests at 3 and the poll still succeeds.
void CScriptCounter::handleOnDefault(void*) {
  // Events beyond the target are not counted.
  if (d_active && d_count < d_target) ++d_count;
}

void CScriptCounter::handleOnOn(void*) {
  if (d_active) return;
  trace("CScriptCounter::handleOnOn : turning on at time %i\n", worldStep());
  d_active = 1;
}

// The count survives being switched off while the latch does not. A counter that stands at its
// target therefore fires again at the first poll after it is switched back on.
void CScriptCounter::handleOnOff(void*) {
  if (!d_active) return;
  d_active = 0;
  d_fired = 0;
}

// After a reset the full target must be counted again before the next send.
void CScriptCounter::handleOnReset(void*) {
  d_count = 0;
  d_fired = 0;
}

bool CScriptCounter::handleShouldITrigger() {
  // A target of 0 is already met by the initial count, so such a counter fires at its first poll
  // without any default event.
  if (!d_active || d_fired || d_count != d_target) return false;
  trace("CScriptCounter::handleShouldITrigger : returning true at time %i\n", worldStep());
  d_fired = 1;
  return true;
}

// --- start ---

bool CScriptStart::readParameters(CBlock* block, std::uint32_t value) {
  if (!CGameObject::readParameters(block, value)) return false;
  std::int32_t onOn = 0, onOff = 0, count = 0;
  CBlock* finished = nullptr;
  if (!readInt(block, "Input_OnOn", &onOn) || !readInt(block, "Input_OnOff", &onOff) ||
      !readOutput(block, "OnFinished", &finished, &count))
    return false;
  // This exit also skips the registration with the world manager below, so an object with nothing
  // wired gets no level-start call.
  if (!d_pEvents && count <= 0 && onOn <= 0 && onOff <= 0) return true;
  if (!takeEvents()) return false;
  if (onOn > 0) d_pEvents->addInProcess(CEvents::ON_ON, &inProcess<CScriptStart, &CScriptStart::handleOnOn>);
  if (onOff > 0) d_pEvents->addInProcess(CEvents::ON_OFF, &inProcess<CScriptStart, &CScriptStart::handleOnOff>);
  if (count > 0) {
    // The output is untimed, with no poll behind it: something else has to trigger it.
    d_pEvents->addOutProcess(CEvents::ON_FINISHED, nullptr, false);
    if (!addRecipients(finished, "OnFinished", CEvents::ON_FINISHED, count, false)) return false;
  }
  d_active = 1;
  // The world manager sends the level-start event through this object's entry.
  getWorldMgr()->addFirstFrameObject(this);
  return true;
}

// --- and ---

bool CScriptAnd::readParameters(CBlock* block, std::uint32_t value) {
  if (!CGameObject::readParameters(block, value)) return false;
  std::int32_t onOn = 0, onOff = 0, required = 0, count = 0;
  CBlock* output = nullptr;
  if (!readInt(block, "Input_OnOn", &onOn) || !readInt(block, "Input_OnOff", &onOff) ||
      !readInt(block, "Input_Default", &required) || !readOutput(block, "Default", &output, &count))
    return false;
  // "Input_Default" serves here as the number of events to reach, not just as a sign that the
  // input is used. Negative values become 0 before the unsigned conversion.
  d_required = required > 0 ? static_cast<std::uint32_t>(required) : 0;
  // Without both a count to reach and someone to tell, the object has nothing to do.
  if (!d_pEvents && !(required > 0 && count > 0)) return true;
  if (!takeEvents()) return false;
  if (onOn > 0) d_pEvents->addInProcess(CEvents::ON_ON, &inProcess<CScriptAnd, &CScriptAnd::handleOnOn>);
  if (onOff > 0) d_pEvents->addInProcess(CEvents::ON_OFF, &inProcess<CScriptAnd, &CScriptAnd::handleOnOff>);
  if (required > 0)
    d_pEvents->addInProcess(CEvents::ON_DEFAULT, &inProcess<CScriptAnd, &CScriptAnd::handleOnDefault>);
  if (count > 0) {
    d_pEvents->addOutProcess(CEvents::ON_DEFAULT, nullptr, false);
    if (!addRecipients(output, "Default", CEvents::ON_DEFAULT, count, false)) return false;
  }
  d_active = 1;
  d_countStep = 0;
  return true;
}

// Being switched on, even when already on, throws away a partial count.
void CScriptAnd::handleOnOn(void*) {
  d_active = 1;
  d_countStep = 0;
  d_count = 0;
}

void CScriptAnd::handleOnOff(void*) {
  d_active = 0;
  d_countStep = 0;
  d_count = 0;
}

// With d_required 3, two events in step 120 bring the count to 2. One in step 121 starts over at
// 1, and two more in that same step reach 3 and send the event.
void CScriptAnd::handleOnDefault(void*) {
  if (!d_active) return;
  const std::uint32_t step = worldStep();
  // Counts live within one world step.
  if (d_countStep == 0 || d_countStep != step) {
    d_countStep = step;
    d_count = 1;
  } else {
    ++d_count;
  }
  if (d_count < d_required) return;
  // The count is cleared before sending, so an event that leads back into this handler starts a
  // new group. With d_required 2, four events in one step send twice.
  d_count = 0;
  d_countStep = 0;
  if (!d_pEvents) return;
  trace("CScriptAnd::handleOnDefault : output event ON_DEFAULT time %i\n", worldStep());
  d_pEvents->triggerEvent(CEvents::ON_DEFAULT);
}
