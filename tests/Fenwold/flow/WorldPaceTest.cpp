// The sample level's pace through the real in-game frame on a virtual clock: every unit moves
// at most its data's top speed per logic step, and the world a logic step leaves does not
// depend on how many passes of the frame ran for it.
#include "Fenwold/flow/GameLogic.h"
#include "Fenwold/flow/InGameFrame.h"
#include "Fenwold/flow/WorldDigest.h"
#include "GameManagement/GameObjectManager.h"
#include "LevelLoadFixture.h"
#include "UnitWatch.h"
#include "platform/crt/Crt.h"
#include "platform/win32/Win32Clock.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

namespace world_pace_test {

namespace {

using testing_support::AssertCapture;
using unit_watch::UnitSample;

constexpr std::uint32_t STEP_MS = 33;

class WorldPaceTest : public LevelLoadTest {
 protected:
  void SetUp() override {
    LevelLoadTest::SetUp();
    platform::setClock(&clock);
  }
  void TearDown() override {
    platform::resetClock();
    resetInGameFrameState();
    LevelLoadTest::TearDown();
  }

  // A fresh load of the level, the frame's variable update on at its default step.
  void load() {
    resetInGameFrameState();
    crt::srand(1);  // the roaming units' places are drawn with rand()
    ASSERT_TRUE(LoadLevel());
    proj = getProjData();
    proj->variableUpdate = 1;
    proj->variableUpdateTime = STEP_MS;
    proj->realClock.start();
  }

  // Runs the frame until `steps` more logic steps have run, `passes` passes for each: the
  // real clock moves 1 ms a pass and the rest of the step on the step's last pass. Calls
  // `afterStep` once after every logic step with the steps run so far.
  template <typename AfterStep>
  void play(std::uint32_t steps, std::uint32_t passes, AfterStep afterStep) {
    const std::uint32_t end = inGameFrameState().stepsRun + steps;
    std::uint32_t seen = inGameFrameState().stepsRun;
    while (seen < end) {
      for (std::uint32_t pass = 1; pass <= passes; ++pass) {
        clock.advance(pass < passes ? 1 : STEP_MS - (passes - 1));
        ASSERT_TRUE(InGameFrame());
        const std::uint32_t now = inGameFrameState().stepsRun;
        ASSERT_LE(now, seen + 1) << "one pass ran two steps";
        if (now != seen) {
          seen = now;
          afterStep(seen);
        }
      }
    }
  }

  platform::VirtualClock clock{5000};
  CGlobal* proj = nullptr;
};

struct PaceRun {
  std::uint64_t digest = 0;
  std::vector<std::string> tooFast;  // one line per unit step beyond the unit's top speed
  std::uint32_t unitSteps = 0;
};

constexpr std::uint32_t DIGEST_STEP = 150;

}  // namespace

// One, three and twenty passes a logic step: the same world at the same step, and no unit
// faster than its data lets it be in any step.
TEST_F(WorldPaceTest, UnitsKeepTheirSpeedAndTheWorldItsStateWhateverThePassRate) {
  AssertCapture asserts;
  std::map<std::uint32_t, PaceRun> runs;
  for (std::uint32_t passes : {1u, 3u, 20u}) {
    SCOPED_TRACE(passes);
    load();
    if (HasFatalFailure()) return;
    PaceRun& run = runs[passes];
    CGameObjectManager* objects = proj->getGameLogic()->theObjectManager;
    std::map<std::uint32_t, UnitSample> last = unit_watch::sampleUnits(*objects);
    play(DIGEST_STEP, passes, [&](std::uint32_t step) {
      std::map<std::uint32_t, UnitSample> now = unit_watch::sampleUnits(*objects);
      for (const auto& [handle, sample] : now) {
        auto before = last.find(handle);
        // A flyer past its flight area is put back on the wall that turns it: a bounce, not speed.
        if (before == last.end() || sample.knockedBack || before->second.knockedBack || sample.beyondFlightArea ||
            before->second.beyondFlightArea)
          continue;
        ++run.unitSteps;
        const float moved = unit_watch::flatDistance(sample.position, before->second.position);
        if (moved > sample.topSpeedPerStep * 1.01f + 0.01f) {
          std::ostringstream line;
          line << sample.name << " moved " << moved << " in step " << step << " (top speed "
               << sample.topSpeedPerStep << " a step)";
          run.tooFast.push_back(line.str());
        }
      }
      last = std::move(now);
      if (step == DIGEST_STEP) run.digest = worldDigest(*objects);
    });
    if (HasFatalFailure()) return;
    EXPECT_GT(run.unitSteps, 1000u);
    for (std::size_t i = 0; i < run.tooFast.size() && i < 10; ++i) ADD_FAILURE() << run.tooFast[i];
    EXPECT_TRUE(run.tooFast.empty()) << run.tooFast.size() << " unit steps too fast";
    UnloadLevel();
  }
  EXPECT_EQ(runs[3].digest, runs[1].digest);
  EXPECT_EQ(runs[20].digest, runs[1].digest);
  for (const auto& f : asserts.failures()) ADD_FAILURE() << f.expression << " " << f.message;
}

}  // namespace world_pace_test
