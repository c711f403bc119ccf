// Drawing fewer passes leaves the same world: the sample level played from a timed pad
// script (the twin-stick style: walk, turn, cycle the weapon, fire) on the headless input
// back end, once drawing every pass and once with skipFrames 2 and 3. The world digest after
// every step must be the same in all three runs.
#include "Fenwold/flow/GameLogic.h"
#include "Fenwold/flow/InGameFrame.h"
#include "Fenwold/flow/SettingsFiles.h"
#include "Fenwold/flow/WorldDigest.h"
#include "GameManagement/GameObjectManager.h"
#include "LevelLoadFixture.h"
#include "platform/com/ComObject.h"
#include "platform/crt/Crt.h"
#include "platform/dinput/HeadlessInput.h"
#include "platform/win32/Win32Clock.h"
#include "utility/InputDevices.h"
#include "utility/InputSetup.h"
#include "utility/iniManager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace skip_frames_test {

namespace {

constexpr std::uint32_t STEPS = 150;

class SkipFramesTest : public LevelLoadTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    LevelLoadTest::SetUp();
  }
  void TearDown() override {
    LevelLoadTest::TearDown();
    CoUninitialize();
  }

  static platform::dinput::HeadlessInput& input() { return platform::dinput::headlessInput(); }

  // Left stick up walks (axis 1), right stick aside turns (axis 3), button 3 cycles the
  // weapon, button 5 fires; the pickups spin and the shots fly throughout.
  static void script(std::uint32_t step) {
    switch (step) {
      case 5: input().setPadAxis(0, 1, platform::dinput::kAxisRawMin); break;
      case 20: input().setPadAxis(0, 3, platform::dinput::kAxisRawMax); input().setPadButton(0, 3, true); break;
      case 25: input().setPadButton(0, 3, false); break;
      case 60: input().setPadAxis(0, 3, 0); input().setPadButton(0, 5, true); break;
      case 100: input().setPadButton(0, 5, false); break;
      case 120: input().setPadAxis(0, 1, 0); break;
      default: break;
    }
  }

  // The digests after every step of one run drawing every skip-th pass.
  std::vector<std::uint64_t> run(std::int32_t skip) {
    std::vector<std::uint64_t> digests;
    platform::VirtualClock clock{5000};
    platform::setClock(&clock);
    resetInGameFrameState();
    input().reset();
    input().attachPad("Pad 1", "Test pad", 8, 16, 1);
    const bool use[MAX_JOYSTICKS] = {true};
    EXPECT_TRUE(inputInit(reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x2000)), use));
    CGlobal* proj = getProjData();
    CIniManager settings;
    settings.registerItem("FrontEnd", "BypassFrontEnd", &proj->BypassFrontEnd, INITYPE_INT);
    EXPECT_TRUE(settings.load("data\\gamevars.ini"));
    moduleSettings().skipFrames = skip;
    crt::srand(0);
    EXPECT_TRUE(LoadLevel());
    proj->variableUpdate = 0;
    proj->realClock.start();
    CGameLogic* logic = proj->getGameLogic();
    for (std::uint32_t pass = 0; digests.size() < STEPS && pass < 2 * STEPS; ++pass) {
      script(static_cast<std::uint32_t>(digests.size()));
      const std::uint32_t before = logic->stepsRun;
      if (!InGameFrame()) break;
      if (logic->stepsRun != before) digests.push_back(worldDigest(*logic->theObjectManager));
    }
    UnloadLevel();
    inputShutdown();
    input().reset();
    platform::dinput::setInputBackend(nullptr);
    platform::resetClock();
    return digests;
  }

  void restart() {
    LevelLoadTest::TearDown();
    LevelLoadTest::SetUp();
  }
};

TEST_F(SkipFramesTest, EverySkipFramesGivesTheSameDigestAfterEveryStep) {
  const std::vector<std::uint64_t> everyPass = run(1);
  ASSERT_EQ(everyPass.size(), STEPS);
  for (std::int32_t skip : {2, 3}) {
    SCOPED_TRACE(skip);
    restart();
    const std::vector<std::uint64_t> skipping = run(skip);
    ASSERT_EQ(skipping.size(), STEPS);
    for (std::uint32_t i = 0; i < STEPS; ++i)
      ASSERT_EQ(skipping[i], everyPass[i]) << "the world differs from step " << i + 1;
  }
}

}  // namespace

}  // namespace skip_frames_test
