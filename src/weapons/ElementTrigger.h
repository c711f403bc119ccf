#pragma once
// ElementTrigger: turns the presses an element's owner makes, one a frame while it wants to
// fire, into the frames in which the element is asked to fire (at the press, repeatedly while
// held, or at the release of a press held long enough) and into a charge: a damage multiplier
// and a remainder for the charging sounds and the HUD.
//
// A frame's order: any number of press calls, one update, then getFireSignal. A press is
// recognised by update through lastPressTime equal to runningTime, which update advances
// only at its end.
#include <cstdint>

class ElementTrigger {
 public:
  enum ButtonPhase : std::int32_t { JUST_PRESSED = 0, HELD = 1, JUST_RELEASED = 2, IDLE = 3 };

  ElementTrigger() = default;

  // Back to idle with no hold time; the configuration and the fire signal stay.
  void reset();
  void press();
  void update(std::uint32_t frameTimeMs);
  std::int32_t getFireSignal() const { return fireSignal; }
  bool isHeld() const { return buttonPhase == JUST_PRESSED || buttonPhase == HELD; }
  float getChargeMultiplier() const;
  float getChargeRemainder() const;
  // 1.0 at or below the min hold time, falling to 0.0 at max, while the trigger is held;
  // 1.0 when it is not held or when max equals min (reported).
  float getChargeFractionBetween(float maxHoldMs, float minHoldMs) const;

  std::uint8_t releaseTrigger = 0;
  std::uint8_t pressTrigger = 1;
  std::uint8_t AutoRepeat = 0;
  std::uint32_t MaxLockOnChargeTime = 0;
  std::uint32_t MinLockOnChargeTime = 0;
  float MinChargeDamageMultiplier = 1.0f;
  float MaxChargeDamageMultiplier = 1.0f;
  std::int32_t buttonPhase = IDLE;
  std::int32_t fireSignal = 0;
  std::uint32_t lastPressTime = 0;
  std::uint32_t runningTime = 0;
  // An auto-repeat without its delay key repeats from the first held frame.
  std::uint32_t RepeatDelay = 0;
  std::uint32_t holdTime = 0;
};
