#pragma once
// ===========================================================================================
// Game-pad rumble: an effect is a pair of envelopes, one per motor (left and right), each a
// silent pause, an attack ramp, a held level and a decay ramp. The player machine owns twelve
// effects read from its mech configuration file and weapons read their own; game events
// restart an effect, and once per rendered frame every active effect advances and each pad's
// motors get the strongest left and right level of the effects that drive it.
//
//   ReadRumbleEffect(&landing, block, playerIndex);   // LeftRumble / RightRumble blocks
//   addActiveRumble(&landing);
//   landing.start();                                  // on the event
//   updateRumble(frameMs);                            // in-game frame, once per frame
//
// The active list does not own its effects: their owners remove them before they go.
// ===========================================================================================
#include <cstdint>

class CBlock;

constexpr std::int32_t RUMBLE_MAX_PADS = 4;
// Elapsed time of an effect that is not playing: beyond every stage end.
constexpr std::int32_t RUMBLE_IDLE_ELAPSED = 100000;

// One motor's envelope. Stage ends are milliseconds after the start, as 16-bit values.
class CRumbleChannel {
 public:
  // Silent until started: every field zero but elapsed.
  CRumbleChannel() = default;

  // Durations rounded up to whole steps of stepMs (the pause is not); the ends saturate at
  // 32767 ms rather than wrap.
  void setup(std::int32_t pause, std::int32_t attackTime, float attackSpeed, std::int32_t sustainTime,
             float sustainSpeed, std::int32_t decayTime, float decaySpeed, std::int32_t stepMs);
  // Advances by dt milliseconds and works out the level.
  void update(std::int32_t dt);
  void restart() { elapsed = 0; }
  void makeIdle() {
    elapsed = RUMBLE_IDLE_ELAPSED;
    level = 0.0f;
  }

  std::int16_t pauseEnd = 0;
  float attackRate = 0.0f;  // level gained per second
  std::int16_t attackEnd = 0;
  float decayRate = 0.0f;  // level lost per second
  std::int16_t decayEnd = 0;
  float sustainLevel = 0.0f;
  std::int16_t sustainEnd = 0;
  float level = 0.0f;
  std::int32_t elapsed = RUMBLE_IDLE_ELAPSED;
};

class CRumbleEffect {
 public:
  // Both envelopes play again from their beginning.
  void start() {
    left.restart();
    right.restart();
  }

  CRumbleChannel left, right;
  std::int32_t playerIndex = 0;  // the player record whose pad it drives
};

// Reads the LeftRumble block and then the RightRumble block (keys PauseTime, AttackTime,
// SustainTime, DecayTime in ms, AttackSpeed, SustainSpeed, DecaySpeed) into the effect for
// the player 0..3. A key the right block leaves out takes the left block's value; a key
// missing from both is 0. Non-zero when the right channel was set up.
std::int32_t ReadRumbleEffect(CRumbleEffect* effect, const CBlock* block, std::int32_t playerIndex);

void addActiveRumble(CRumbleEffect* effect);
// Removes the first entry of the effect; an absent effect changes nothing.
void removeActiveRumble(CRumbleEffect* effect);
// The front end's pause: levels hold still and the motors stop until resumed.
void pauseRumble();
void resumeRumble();
// Sets every active effect idle (the list stays as it is): a level's end.
void stopAllRumbles();

// The strongest level of each pad's motors in the last update.
struct TRumblePadLevels {
  float left[RUMBLE_MAX_PADS] = {};
  float right[RUMBLE_MAX_PADS] = {};
};
// Advances every active effect by dt ms, works out each pad's levels and hands them to the
// pads' motors. An effect whose player has no pad 0..3 is reported and left out.
void updateRumble(std::int32_t dt);
const TRumblePadLevels& lastRumbleLevels();

namespace rumble {
// Empty list, no pause, no levels (fixtures).
void reset();
std::int32_t activeCount();
}  // namespace rumble
