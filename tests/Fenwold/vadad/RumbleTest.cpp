// Rumble envelopes, the per-pad levels and their way to the pads' motors.
#include "Fenwold/vadad/Rumble.h"

#include "global/ProjectData.h"
#include "platform/com/ComObject.h"
#include "platform/dinput/HeadlessInput.h"
#include "support/AssertCapture.h"
#include "utility/InputDevices.h"
#include "utility/blockFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace rumble_test {

namespace {

using testing_support::AssertCapture;

// Rumble keeps its active list, pause flag and last levels outside the objects under test, so each
// case starts and ends with a reset. The counts checked below, such as three active effects, hold
// only when no entry survives from an earlier case.
class RumbleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetProjData();
    rumble::reset();
    // Player p plays on pad p, so a player index and a pad number mean the same until a case
    // remaps one.
    for (int p = 0; p < 4; ++p) getProjData()->playerController[p] = p;
  }
  void TearDown() override {
    rumble::reset();
    resetProjData();
  }

  // An effect block with the given sides; each side a list of (key, value text).
  using Keys = std::vector<std::pair<const char*, const char*>>;
  // Values stay text, as in a parsed block file, so the reader's conversion to numbers is
  // exercised too. The block comes from new, and the callers pass it straight to addParameter.
  static CBlock* side(const char* name, const Keys& keys) {
    auto* block = new CBlock(name);
    for (const auto& [key, value] : keys) block->addParameter(new CActualParameter(key, value));
    return block;
  }
};

TEST_F(RumbleTest, StageEndsAreWholeFramesAndSaturate) {
  struct Case {
    int pause, attack, sustain, decay, step;
    int pauseEnd, attackEnd, sustainEnd, decayEnd;
  };
  // Each length except the pause is rounded up to a multiple of step and then added to the
  // previous end. In the second row, attack 1 becomes 30 (7 + 30 = 37), sustain 0 adds nothing,
  // and decay 61 becomes 90 (37 + 90 = 127). In the fourth, 2000 becomes 2010, and 32010 + 1020
  // would pass 32767.
  const Case cases[] = {
      {0, 100, 90, 30, 30, 0, 120, 210, 240},     // 100 up to 120; 90 and 30 are whole frames
      {7, 1, 0, 61, 30, 7, 37, 37, 127},          // the pause is not rounded
      {10, 100, 100, 100, 0, 10, 110, 210, 310},  // no frame length: no rounding
      {30000, 2000, 1000, 9000, 30, 30000, 32010, 32767, 32767},  // beyond 16 bits: held at the edge
      {40000, 0, 0, 0, 30, 32767, 32767, 32767, 32767},
  };
  for (const Case& c : cases) {
    CRumbleChannel channel;
    channel.setup(c.pause, c.attack, 1.0f, c.sustain, 0.5f, c.decay, 1.0f, c.step);
    EXPECT_EQ(channel.pauseEnd, c.pauseEnd);
    EXPECT_EQ(channel.attackEnd, c.attackEnd);
    EXPECT_EQ(channel.sustainEnd, c.sustainEnd);
    EXPECT_EQ(channel.decayEnd, c.decayEnd);
  }
}

TEST_F(RumbleTest, TheEnvelopeRisesHoldsAndFalls) {
  CRumbleChannel channel;
  EXPECT_EQ(channel.elapsed, RUMBLE_IDLE_ELAPSED);
  channel.update(30);
  EXPECT_EQ(channel.level, 0.0f);  // never started
  // Rates are per second and times in milliseconds. The ends fall at 300, 360 and 480; setup alone
  // does not start the envelope, restart does.
  channel.setup(0, 300, 2.0f, 60, 0.8f, 120, 4.0f, 30);
  channel.restart();
  struct Step {
    int dt;
    float level;
  };
  // Attack gives elapsed time x 2.0: 0.15 s is 0.3, and 300 ms still belongs to it with 0.6.
  // Sustain holds 0.8 up to and including 360. Decay counts back from its end: at 420, 60 ms are
  // left, so 0.06 x 4.0 = 0.24.
  const Step steps[] = {{150, 0.3f}, {150, 0.6f}, {30, 0.8f}, {30, 0.8f}, {60, 0.24f}, {60, 0.0f}, {500, 0.0f}};
  for (const Step& s : steps) {
    channel.update(s.dt);
    EXPECT_NEAR(channel.level, s.level, 1e-6f) << channel.elapsed;
  }
  // Weeks later it is still idle rather than wrapped back into its envelope.
  for (int i = 0; i < 50; ++i) channel.update(0x7FFFFFFF / 8);
  // The fifty steps add up to about 13.4 billion, some six times what an int holds, so the elapsed
  // count has to stop at its idle value instead of adding on.
  EXPECT_EQ(channel.elapsed, RUMBLE_IDLE_ELAPSED);
  EXPECT_EQ(channel.level, 0.0f);
}

TEST_F(RumbleTest, ReadingTakesLeftValuesForKeysTheRightSideLeavesOut) {
  // The longest frame time is the rounding step for values read from a block: attack 100 becomes
  // 120 and, after the pause of 5, ends at 125; decay 10 becomes 30.
  getProjData()->maxFrameTime = 30;
  CBlock block("MechLandRumble");
  block.addParameter(side("LeftRumble", {{"PauseTime", "5"}, {"AttackTime", "100"}, {"AttackSpeed", "2.5"},
                                         {"SustainTime", "90"}, {"SustainSpeed", "0.5"}, {"DecayTime", "10"},
                                         {"DecaySpeed", "1.5"}}));
  // Only two keys are given. The pause of 5, the attack rate and the decay rate must come from the
  // left side, while attack 40 becomes 60 and ends at 65.
  block.addParameter(side("RightRumble", {{"AttackTime", "40"}, {"SustainSpeed", "0.25"}}));
  CRumbleEffect effect;
  EXPECT_NE(ReadRumbleEffect(&effect, &block, 2), 0);
  EXPECT_EQ(effect.playerIndex, 2);
  EXPECT_EQ(effect.left.attackEnd, 125);
  EXPECT_EQ(effect.left.decayEnd, 125 + 90 + 30);
  EXPECT_EQ(effect.right.pauseEnd, 5);
  EXPECT_EQ(effect.right.attackEnd, 65);
  EXPECT_EQ(effect.right.attackRate, 2.5f);
  EXPECT_EQ(effect.right.sustainLevel, 0.25f);
  EXPECT_EQ(effect.right.decayRate, 1.5f);

  // Without a right side: 0, the left side set up; keys missing everywhere are 0.
  CBlock leftOnly("JetBoostRumble");
  leftOnly.addParameter(side("LeftRumble", {{"AttackTime", "60"}}));
  CRumbleEffect other;
  EXPECT_EQ(ReadRumbleEffect(&other, &leftOnly, 0), 0);
  EXPECT_EQ(other.left.attackEnd, 60);
  EXPECT_EQ(other.left.attackRate, 0.0f);
  // The fallback to left values needs a right side to exist; without one, the right channel stays
  // at zero instead of copying the left.
  EXPECT_EQ(other.right.decayEnd, 0);

  AssertCapture capture;
  // Index 4 is one past the last pad. The check may be captured as an expression or as a message,
  // so either form passes.
  ReadRumbleEffect(&other, &leftOnly, 4);
  EXPECT_TRUE(capture.sawExpression("GamePadID >=0 && GamePadID <4") ||
              capture.sawMessage("GamePadID >=0 && GamePadID <4"));
}

TEST_F(RumbleTest, EachPadGetsTheStrongestEffectNotTheSum) {
  getProjData()->playerController[1] = 3;  // player 1 plays on pad 3
  CRumbleEffect a, b, c, idle;
  a.playerIndex = 0;
  b.playerIndex = 0;
  c.playerIndex = 1;
  idle.playerIndex = 0;
  // No attack and a sustain of 1000 make the level constant from the first update, and the updates
  // before the stop total only 60 ms, so no envelope runs out midway.
  a.left.setup(0, 0, 0.0f, 1000, 0.4f, 0, 0.0f, 0);
  a.right.setup(0, 0, 0.0f, 1000, 0.1f, 0, 0.0f, 0);
  b.left.setup(0, 0, 0.0f, 1000, 0.3f, 0, 0.0f, 0);
  b.right.setup(0, 0, 0.0f, 1000, 0.7f, 0, 0.0f, 0);
  c.left.setup(0, 0, 0.0f, 1000, 0.9f, 0, 0.0f, 0);
  // This effect is listed but not started. At full level it would win pad 0 if idle effects
  // counted.
  idle.left.setup(0, 0, 0.0f, 1000, 1.0f, 0, 0.0f, 0);
  for (CRumbleEffect* e : {&a, &b, &c, &idle}) addActiveRumble(e);
  a.start();
  b.start();
  c.start();
  updateRumble(30);
  const TRumblePadLevels& levels = lastRumbleLevels();
  // The sides are compared separately: left is the larger of 0.4 and 0.3, right the larger of 0.1
  // and 0.7. Sums would give 0.7 and 0.8.
  EXPECT_EQ(levels.left[0], 0.4f);
  EXPECT_EQ(levels.right[0], 0.7f);
  EXPECT_EQ(levels.left[3], 0.9f);
  EXPECT_EQ(levels.left[1], 0.0f);

  // A player without a pad is reported and left out; the others go on.
  getProjData()->playerController[1] = 0x7FFF;
  AssertCapture capture;
  updateRumble(30);
  EXPECT_EQ(capture.count(), 1u);
  // Levels are rebuilt on each update, so pad 3 falls to 0 instead of keeping the 0.9 from the
  // update before.
  EXPECT_EQ(lastRumbleLevels().left[3], 0.0f);
  EXPECT_EQ(lastRumbleLevels().left[0], 0.4f);

  // Removal takes the first entry only; stopping all makes them idle but keeps them listed.
  addActiveRumble(&a);
  removeActiveRumble(&a);
  removeActiveRumble(&a);
  removeActiveRumble(&a);  // absent: nothing
  // Adding a again made five entries, since duplicates are accepted; two removals took both of its
  // entries, and the third found none.
  EXPECT_EQ(rumble::activeCount(), 3);
  stopAllRumbles();
  updateRumble(30);
  EXPECT_EQ(lastRumbleLevels().left[0], 0.0f);
  EXPECT_EQ(b.left.elapsed, RUMBLE_IDLE_ELAPSED);
  EXPECT_EQ(rumble::activeCount(), 3);
}

TEST_F(RumbleTest, PauseHoldsTheEnvelopesAndStopsTheMotors) {
  ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
  auto& input = platform::dinput::headlessInput();
  input.reset();
  input.attachPad("Pad 1", "Test pad");
  input.attachPad("Pad 2", "Test pad");
  JoystickList list;
  const HWND window = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x2000));
  ASSERT_TRUE(joystickEnumerate(window, list));
  const bool use[MAX_JOYSTICKS] = {true, true, false, false};
  ASSERT_TRUE(joystickInit(window, list, use, nullptr));
  // Player 0 is moved to pad 1, so a mix-up of player and pad numbers would show on pad 0.
  getProjData()->playerController[0] = 1;

  CRumbleEffect effect;
  effect.left.setup(0, 300, 2.0f, 0, 0.0f, 0, 0.0f, 30);
  effect.right.setup(0, 0, 0.0f, 600, 1.5f, 0, 0.0f, 30);  // beyond full: the motor takes 1
  addActiveRumble(&effect);
  effect.start();
  updateRumble(150);
  EXPECT_NEAR(input.padRumble(1).left, 0.3f, 1e-6f);
  EXPECT_EQ(input.padRumble(1).right, 1.0f);
  EXPECT_EQ(input.padRumble(0).left, 0.0f);
  // A pad with nothing to play is still sent its zero levels once per update.
  EXPECT_EQ(input.padRumble(0).calls, 1);

  pauseRumble();
  EXPECT_EQ(input.padRumble(1).left, 0.0f);
  EXPECT_EQ(input.padRumble(1).right, 0.0f);
  // The count is taken after the pause because pausing itself sends the motors a zero.
  const int calls = input.padRumble(1).calls;
  updateRumble(1000);
  // Had the 1000 ms counted, the attack would be long over. Elapsed stays at 150, so the 30 ms
  // after resuming give 0.18 s x 2.0 = 0.36.
  EXPECT_EQ(effect.left.elapsed, 150);
  EXPECT_EQ(input.padRumble(1).calls, calls);
  resumeRumble();
  updateRumble(30);
  EXPECT_NEAR(lastRumbleLevels().left[1], 0.36f, 1e-6f);
  EXPECT_NEAR(input.padRumble(1).left, 0.36f, 1e-6f);

  // The joysticks are shut down while the headless input and COM still exist, the reverse of the
  // order in which they were set up.
  joystickShutdown();
  input.reset();
  CoUninitialize();
}

#ifdef QUARNEL_PYTHON3
// The script prints three lines per envelope: the settings, the frame times and the level expected
// after each frame.
TEST_F(RumbleTest, EnvelopesOverRandomSettingsMatchThePythonModel) {
  const std::string command = std::string(QUARNEL_PYTHON3) + " " + QUARNEL_RUMBLE_ORACLE + " 85 60";
  std::FILE* pipe = popen(command.c_str(), "r");
  ASSERT_TRUE(pipe);
  std::string text;
  char buffer[8192];
  while (std::fgets(buffer, sizeof buffer, pipe)) text += buffer;
  ASSERT_EQ(pclose(pipe), 0);
  std::istringstream lines(text);
  std::string setup, frames, levels;
  int compared = 0;
  while (std::getline(lines, setup) && std::getline(lines, frames) && std::getline(lines, levels)) {
    std::istringstream s(setup), f(frames), l(levels);
    int pause, attack, sustain, decay, step;
    std::string as, ss, ds;
    s >> pause >> attack >> as >> sustain >> ss >> decay >> ds >> step;
    CRumbleChannel channel;
    // Rates and expected levels both go from text through strtof, so the comparison below can be
    // exact instead of within a tolerance.
    channel.setup(pause, attack, std::strtof(as.c_str(), nullptr), sustain, std::strtof(ss.c_str(), nullptr), decay,
                  std::strtof(ds.c_str(), nullptr), step);
    channel.restart();
    int dt;
    std::string expected;
    while (f >> dt && l >> expected) {
      channel.update(dt);
      EXPECT_EQ(channel.level, std::strtof(expected.c_str(), nullptr)) << setup << " at " << channel.elapsed;
      ++compared;
    }
  }
  // Without this floor, empty or cut-off output would compare nothing and still pass.
  EXPECT_GT(compared, 600);
}
#endif

}  // namespace

}  // namespace rumble_test
