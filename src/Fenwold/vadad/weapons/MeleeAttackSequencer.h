#pragma once
// ===========================================================================================
// CMeleeAttackSequencer: the timeline of the melee weapon's combination of up to three
// blows. A press from idle starts the first blow; a second press more than attack2Delay
// after the first chains the second blow; a third press, while the button is held, more
// than attack3Delay after the second chains the third. Releasing the button drops a
// requested third blow back. Presses are taken at most one per update.
//
// States: 0 first blow, 1 second blow, 2 third blow, 3 idle, 4 return after the first blow.
// ===========================================================================================
#include <cstdint>

class CMechData;

class CMeleeAttackSequencer {
 public:
  enum State : std::int32_t { FIRST_BLOW = 0, SECOND_BLOW = 1, THIRD_BLOW = 2, IDLE = 3, RETURN = 4 };

  // The six melee times of the mech data.
  void setTimings(const CMechData& data);
  // An attack request.
  void press();
  // One frame: elapsed ms and whether the attack button is held.
  void advance(std::int32_t elapsedMs, bool buttonHeld);

  std::int32_t state = IDLE;
  std::int32_t stateTime = 0;
  std::int32_t clock = 0;
  std::int32_t combo = 0;
  std::int32_t requestTime = 0;
  std::int32_t lastPress = 0;
  std::int32_t attack2Delay = 0;
  std::int32_t attack3Delay = 0;
  std::int32_t attack1Duration = 0;
  std::int32_t attack1ReturnDuration = 0;
  std::int32_t attack2Duration = 0;
  std::int32_t attack3Duration = 0;
  std::uint8_t ready = 1;
  std::uint8_t held = 0;
};
