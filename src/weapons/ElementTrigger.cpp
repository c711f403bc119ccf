/*
 * Runs a four-phase button whose owner never reports a release: a frame without a press ends the
 * hold. press moves the phase on, then update derives the fire signal and only afterwards adds the
 * frame's time, so a signal is judged on the hold counted up to the previous frame. The charge
 * getters read that same hold time.
 */
#include "weapons/ElementTrigger.h"

#include "utility/Assert.h"

#include <algorithm>

void ElementTrigger::reset() {
  buttonPhase = IDLE;
  holdTime = 0;
  runningTime = 0;
  lastPressTime = 0;
}

void ElementTrigger::press() {
  if (buttonPhase == IDLE) holdTime = 0;
  lastPressTime = runningTime;
  // A press in the frame after a release starts a new press but keeps counting the hold.
  buttonPhase = (buttonPhase == JUST_PRESSED || buttonPhase == HELD) ? HELD : JUST_PRESSED;
}

void ElementTrigger::update(std::uint32_t frameTimeMs) {
  if (buttonPhase == JUST_RELEASED) buttonPhase = IDLE;
  if (lastPressTime != runningTime && (buttonPhase == JUST_PRESSED || buttonPhase == HELD)) buttonPhase = JUST_RELEASED;
  fireSignal = 0;
  if (pressTrigger) {
    // The press itself fires through the else branch; later frames need a hold above the delay.
    // With 16 ms frames and a delay of 40, the hold passes 16 and 32 silently and fires at 48.
    if (AutoRepeat && holdTime > RepeatDelay) {
      if (buttonPhase == JUST_PRESSED || buttonPhase == HELD) fireSignal = 1;
    } else if (buttonPhase == JUST_PRESSED) {
      fireSignal = 1;
    }
  }
  if (releaseTrigger && buttonPhase == JUST_RELEASED && holdTime > MinLockOnChargeTime) fireSignal = 1;
  runningTime += frameTimeMs;
  holdTime += frameTimeMs;
}

float ElementTrigger::getChargeMultiplier() const {
  if (!releaseTrigger) return 1.0f;
  // Clamping the hold first keeps the result between the two multipliers: limits 500 and 1500 with
  // multipliers 1 and 3 give 2 at a hold of 1000.
  float t = std::min(static_cast<float>(holdTime), static_cast<float>(MaxLockOnChargeTime));
  t = std::max(t, static_cast<float>(MinLockOnChargeTime));
  if (MaxLockOnChargeTime != MinLockOnChargeTime) {
    const auto span = static_cast<std::int32_t>(MaxLockOnChargeTime - MinLockOnChargeTime);
    return MinChargeDamageMultiplier + (MaxChargeDamageMultiplier - MinChargeDamageMultiplier) *
                                           (t - static_cast<float>(MinLockOnChargeTime)) / static_cast<float>(span);
  }
  return MaxChargeDamageMultiplier;
}

float ElementTrigger::getChargeRemainder() const {
  if (buttonPhase == HELD && MaxLockOnChargeTime != MinLockOnChargeTime)
    return getChargeFractionBetween(static_cast<float>(MaxLockOnChargeTime), static_cast<float>(MinLockOnChargeTime));
  return 1.0f;
}

float ElementTrigger::getChargeFractionBetween(float maxHoldMs, float minHoldMs) const {
  if (maxHoldMs == minHoldMs)
    assertFailedMsg("Charging Multi Weapon can not have the same max and min hold times", "max!=min", __FILE__, __LINE__);
  if (buttonPhase != HELD) return 1.0f;
  // Equal limits would divide by zero: the charge counts as not started.
  if (maxHoldMs == minHoldMs) return 1.0f;
  const float r = (maxHoldMs - static_cast<float>(holdTime)) / (maxHoldMs - minHoldMs);
  if (r <= 0.0f) return 0.0f;
  if (r > 1.0f) return 1.0f;
  return r;
}
