// Rumble envelopes, the active list and the per-pad motor levels.
#include "Fenwold/vadad/Rumble.h"

#include "global/ProjectData.h"
#include "utility/Assert.h"
#include "utility/InputDevices.h"
#include "utility/Strings.h"
#include "utility/blockFile.h"

#include <algorithm>
#include <vector>

namespace {

// A static inside the function is built on first use, so the list exists however early an effect
// is added.
std::vector<CRumbleEffect*>& activeList() {
  static std::vector<CRumbleEffect*> s;
  return s;
}
bool g_paused = false;
TRumblePadLevels g_levels;

// Stage ends beyond the 16-bit range would wrap to negative times; they stop at its edge.
std::int16_t saturate16(std::int64_t ms) {
  return static_cast<std::int16_t>(std::clamp<std::int64_t>(ms, INT16_MIN, INT16_MAX));
}

// Up to the next whole step; a whole number of steps stays as it is.
std::int64_t roundUpToStep(std::int32_t ms, std::int32_t stepMs) {
  // A step of 0 or less would break the remainder below, so the time is left as it is.
  if (stepMs <= 0) return ms;
  const std::int64_t rest = ms % stepMs;
  if (rest == 0) return ms;
  // With steps of 33, 100 ms has a rest of 1 and becomes 100 - 1 + 33 = 132. A negative time has a
  // negative rest, so taking it away already rounds up: -50 becomes -33.
  return static_cast<std::int64_t>(ms) - rest + (ms > 0 ? stepMs : 0);
}

// The seven keys of one side; a key the block leaves out keeps the working value.
struct TEnvelopeKeys {
  std::int32_t PauseTime = 0, AttackTime = 0, SustainTime = 0, DecayTime = 0;
  float AttackSpeed = 0.0f, SustainSpeed = 0.0f, DecaySpeed = 0.0f;

  void read(const CBlock* side) {
    side->parseInt("PauseTime", &PauseTime);
    side->parseInt("AttackTime", &AttackTime);
    side->parseInt("SustainTime", &SustainTime);
    side->parseInt("DecayTime", &DecayTime);
    side->parseFloat("AttackSpeed", &AttackSpeed);
    side->parseFloat("SustainSpeed", &SustainSpeed);
    side->parseFloat("DecaySpeed", &DecaySpeed);
  }
  void setUp(CRumbleChannel& channel, std::int32_t stepMs) const {
    channel.setup(PauseTime, AttackTime, AttackSpeed, SustainTime, SustainSpeed, DecayTime, DecaySpeed, stepMs);
  }
};

void sendToPads(const TRumblePadLevels& levels) {
  for (int pad = 0; pad < RUMBLE_MAX_PADS; ++pad) joystickRumble(pad, levels.left[pad], levels.right[pad]);
}

}  // namespace

void CRumbleChannel::setup(std::int32_t pause, std::int32_t attackTime, float attackSpeed, std::int32_t sustainTime,
                           float sustainSpeed, std::int32_t decayTime, float decaySpeed, std::int32_t stepMs) {
  // Each end is counted from the start of the effect, so the stages add up, in 64 bits to avoid
  // overflow before the clamp. With steps of 33, a pause of 100 and an attack of 200 end the
  // attack at 100 + 231 = 331.
  const std::int64_t attack = static_cast<std::int64_t>(pause) + roundUpToStep(attackTime, stepMs);
  const std::int64_t sustain = attack + roundUpToStep(sustainTime, stepMs);
  const std::int64_t decay = sustain + roundUpToStep(decayTime, stepMs);
  pauseEnd = saturate16(pause);
  attackEnd = saturate16(attack);
  sustainEnd = saturate16(sustain);
  decayEnd = saturate16(decay);
  attackRate = attackSpeed;
  sustainLevel = sustainSpeed;
  decayRate = decaySpeed;
}

void CRumbleChannel::update(std::int32_t dt) {
  // An idle channel stays idle however long the game runs.
  elapsed = static_cast<std::int32_t>(
      std::min<std::int64_t>(static_cast<std::int64_t>(elapsed) + dt, RUMBLE_IDLE_ELAPSED));
  const std::int32_t t = elapsed;
  level = 0.0f;
  // The ends are tested in rising order and each belongs to the stage it closes. An idle channel
  // lies past all of them, as no 16-bit end reaches 100000, and so keeps level 0.
  if (t <= pauseEnd) return;
  if (t <= attackEnd) {
    // 200 ms into the attack at a rate of 2 the level is 0.4. Nothing ties the ramp's end to the
    // sustain level, so the level can jump there.
    level = static_cast<float>(t - pauseEnd) * attackRate * 0.001f;
  } else if (t <= sustainEnd) {
    level = sustainLevel;
  } else if (t <= decayEnd) {
    // Counted back from the end, so the ramp always reaches 0 at decayEnd: 250 ms before it, a
    // rate of 2 gives 0.5.
    level = static_cast<float>(decayEnd - t) * 0.001f * decayRate;
  }
}

// The player index is stored even when it is reported as out of range; updateRumble tests it
// again. A block with only a LeftRumble sets up the left channel but still returns 0.
std::int32_t ReadRumbleEffect(CRumbleEffect* effect, const CBlock* block, std::int32_t playerIndex) {
  ASSERT_TEXT(playerIndex >= 0 && playerIndex < RUMBLE_MAX_PADS, "GamePadID >=0 && GamePadID <4");
  if (!effect) return 0;
  effect->playerIndex = playerIndex;
  if (!block) return 0;
  const std::int32_t stepMs = getProjData()->maxFrameTime;
  TEnvelopeKeys keys;
  CBlock* side = nullptr;
  if (block->findSubBlock("LeftRumble", &side)) {
    keys.read(side);
    keys.setUp(effect->left, stepMs);
  }
  if (!block->findSubBlock("RightRumble", &side)) return 0;
  keys.read(side);
  keys.setUp(effect->right, stepMs);
  return 1;
}

// Duplicates are not filtered: an effect added twice advances twice per update and takes two
// removals.
void addActiveRumble(CRumbleEffect* effect) {
  if (effect) activeList().push_back(effect);
}

void removeActiveRumble(CRumbleEffect* effect) {
  auto& list = activeList();
  auto it = std::find(list.begin(), list.end(), effect);
  if (it != list.end()) list.erase(it);
}

void pauseRumble() {
  if (!g_paused) sendToPads(TRumblePadLevels{});  // the motors must not run on through the menu
  g_paused = true;
}

// Sends nothing itself; the motors start again with the next updateRumble.
void resumeRumble() { g_paused = false; }

// Only the envelopes change here. The motors fall silent when the next unpaused update sends the
// new levels.
void stopAllRumbles() {
  for (CRumbleEffect* effect : activeList()) {
    effect->left.makeIdle();
    effect->right.makeIdle();
  }
}

void updateRumble(std::int32_t dt) {
  if (g_paused) return;
  TRumblePadLevels levels;
  const CGlobal* projData = getProjData();
  for (CRumbleEffect* effect : activeList()) {
    // Advanced before the pad is looked up, so an effect without a valid pad still plays out its
    // time.
    effect->left.update(dt);
    effect->right.update(dt);
    const std::int32_t player = effect->playerIndex;
    const std::int32_t pad =
        player >= 0 && player < RUMBLE_MAX_PADS ? projData->playerController[player] : -1;
    if (pad < 0 || pad >= RUMBLE_MAX_PADS) {
      ASSERT_TEXT(0, concatStrings("GamePadID >=0 && GamePadID <4 (player ", intToString(player), ", pad ",
                                   intToString(pad), ")"));
      continue;
    }
    // The maximum, not the sum: effects of 0.3 and 0.7 on one pad give 0.7.
    levels.left[pad] = std::max(levels.left[pad], effect->left.level);
    levels.right[pad] = std::max(levels.right[pad], effect->right.level);
  }
  g_levels = levels;
  // All four pads are written, those without an effect with 0, which is what stops a motor once
  // its effect is over.
  sendToPads(levels);
}

const TRumblePadLevels& lastRumbleLevels() { return g_levels; }

namespace rumble {
void reset() {
  activeList().clear();
  g_paused = false;
  g_levels = TRumblePadLevels{};
}
std::int32_t activeCount() { return static_cast<std::int32_t>(activeList().size()); }
}  // namespace rumble
