// The melee weapon's blow timeline.
#include "Fenwold/vadad/weapons/MeleeAttackSequencer.h"

#include "Fenwold/vadad/MechData.h"

// Turns button presses into a timed chain of blows. press only records how far the combination may
// go, in combo; advance moves the clock and reads combo when a blow ends to choose the next state.
// The durations and delays set here share the milliseconds of advance.
void CMeleeAttackSequencer::setTimings(const CMechData& data) {
  attack2Delay = data.MeleeAttack2Delay;
  attack3Delay = data.MeleeAttack3Delay;
  attack1Duration = data.MeleeAttack1Duration;
  attack1ReturnDuration = data.MeleeAttack1ReturnDuration;
  attack2Duration = data.MeleeAttack2Duration;
  attack3Duration = data.MeleeAttack3Duration;
}

void CMeleeAttackSequencer::press() {
  // Recorded even when the press is refused, so pressing on every update never makes ready return;
  // one update without a press is needed.
  lastPress = clock;
  if (!ready) return;
  auto accept = [this](std::int32_t newCombo) {
    combo = newCombo;
    requestTime = clock;
    ready = 0;
  };
  // accept clears ready, so one press raises combo by one step at most.
  if (held && clock - requestTime > attack3Delay && combo == 2) accept(3);
  if (ready && clock - requestTime > attack2Delay && combo == 1) accept(2);
  if (ready && combo == 0) accept(1);
}

void CMeleeAttackSequencer::advance(std::int32_t elapsedMs, bool buttonHeld) {
  // A press is taken again from the update after the one it came in.
  if (lastPress < clock) ready = 1;
  clock += elapsedMs;
  held = buttonHeld ? 1 : 0;
  if (!held && combo == 3) combo = 1;
  switch (state) {
    case FIRST_BLOW:
      stateTime += elapsedMs;
      if (stateTime > attack1Duration) {
        stateTime = 0;
        state = combo == 2 ? SECOND_BLOW : RETURN;
      }
      break;
    case SECOND_BLOW:
      stateTime += elapsedMs;
      if (stateTime > attack2Duration) {
        stateTime = 0;
        if (combo == 3) {
          state = THIRD_BLOW;
        } else {
          combo = 0;
          state = IDLE;
        }
      }
      break;
    case THIRD_BLOW:
      // Tested before the time is added, unlike the first two blows: with a duration of 300 and
      // steps of 100 this blow ends on its fifth update, not its fourth.
      if (stateTime > attack3Duration) {
        state = IDLE;
        combo = 0;
        stateTime = 0;
      }
      stateTime += elapsedMs;
      break;
    case IDLE:
      if (combo == 1) state = FIRST_BLOW;
      stateTime = 0;
      break;
    case RETURN:
      if (stateTime > attack1ReturnDuration) {
        state = IDLE;
        combo = 0;
      }
      stateTime += elapsedMs;
      break;
    default:
      break;
  }
}
