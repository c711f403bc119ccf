// Deterministic replay: the sample level played for a number of steps from a timed pad
// script on the headless input back end while the steps are recorded to a demo, then played
// back from that demo twice, each run from a fresh start. Every run must take the same steps
// and give the same world digest after each of them, and log the same digest lines.
#include "Fenwold/DemoFile.h"
#include "Fenwold/GameLogic.h"
#include "Fenwold/InGameFrame.h"
#include "Fenwold/WorldDigest.h"
#include "GameManagement/GameObjectManager.h"
#include "LevelLoadFixture.h"
#include "platform/com/ComObject.h"
#include "platform/crt/Crt.h"
#include "platform/dinput/HeadlessInput.h"
#include "platform/win32/Win32Clock.h"
#include "utility/InputDevices.h"
#include "utility/InputSetup.h"
#include "utility/Log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t STEPS = 120;

struct RunResult {
  std::vector<std::uint64_t> digests;  // after each step
  std::vector<std::string> loggedDigests;
  std::vector<std::uint64_t> inputs;  // player 0's pressed and held masks after each step
  std::uint32_t steps = 0;
};

class ReplayTest : public LevelLoadTest {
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

  // The pad script: stick and buttons change at fixed steps.
  static void script(std::uint32_t step) {
    switch (step) {
      case 5: input().setPadButton(0, 0, true); break;
      case 9: input().setPadButton(0, 0, false); break;
      case 20: input().setPadAxis(0, 0, platform::dinput::kAxisRawMax); break;
      case 45: input().setPadAxis(0, 0, 0); input().setPadButton(0, 3, true); break;
      case 70: input().setPadButton(0, 3, false); break;
      default: break;
    }
  }

  // One run from a fresh start: load, step, unload.
  RunResult run(bool record) {
    RunResult result;
    platform::VirtualClock clock{5000};
    platform::setClock(&clock);
    resetInGameFrameState();
    input().reset();
    input().attachPad("Pad 1", "Test pad", 8, 16, 1);
    const bool use[MAX_JOYSTICKS] = {true};
    const HWND window = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x2000));
    EXPECT_TRUE(inputInit(window, use));
    keepLogInMemory(true);

    CGlobal* proj = getProjData();
    proj->variableUpdate = 0;
    MakeDemoFileName();
    proj->recordDemo = record ? 1 : 0;
    proj->playDemo = record ? 0 : 1;
    crt::srand(0);  // as the level-load state seeds it: the level's animals stand where they stood
    EXPECT_TRUE(LoadLevel());
    proj->variableUpdate = 0;
    proj->realClock.start();
    CGameLogic* logic = proj->getGameLogic();
    for (std::uint32_t step = 0; step < STEPS; ++step) {
      if (record) script(step);
      const std::uint32_t before = logic->stepsRun;
      if (!InGameFrame()) break;
      if (logic->stepsRun == before) continue;
      ++result.steps;
      result.digests.push_back(worldDigest(*logic->theObjectManager));
      const CInputMap& map = logic->players[0].inputMap;
      result.inputs.push_back((static_cast<std::uint64_t>(map.m_held0) << 32) | map.m_pressed0);
    }
    UnloadLevel();

    std::istringstream log(memoryLogContents());
    for (std::string line; std::getline(log, line);) {
      const auto at = line.find("world digest ");
      if (at != std::string::npos) result.loggedDigests.push_back(line.substr(at));
    }
    keepLogInMemory(false);
    resetLog();
    inputShutdown();
    input().reset();
    platform::dinput::setInputBackend(nullptr);
    platform::resetClock();
    return result;
  }

  // A fresh level state between the runs, keeping the recorded demo.
  void restart() {
    LevelLoadTest::TearDown();
    LevelLoadTest::SetUp();
  }
};

TEST_F(ReplayTest, ARecordedRunReplaysWithTheSameDigestsEveryStep) {
  const RunResult recorded = run(true);
  ASSERT_NE(getProjData()->demoFileName[0], '\0');
  // The fresh start copies the game folder again, whose own demo has the same name.
  std::string demoPath = getProjData()->demoFileName;
  std::replace(demoPath.begin(), demoPath.end(), '\\', '/');
  const std::string recording = dir.readFile(demoPath);
  ASSERT_FALSE(recording.empty());
  ASSERT_EQ(recorded.steps, STEPS);
  // The script reached the game: the pad's presses show in player 0's map.
  EXPECT_NE(std::count_if(recorded.inputs.begin(), recorded.inputs.end(), [](std::uint64_t v) { return v != 0; }), 0);
  // The unload logs the level's last digest (earlier lines may have rolled out of the log).
  ASSERT_FALSE(recorded.loggedDigests.empty());
  char last[64];
  std::snprintf(last, sizeof last, "world digest %016llx at step %u",
                static_cast<unsigned long long>(recorded.digests.back()), STEPS);
  EXPECT_EQ(recorded.loggedDigests.back().substr(0, std::strlen(last)), last);

  for (int replay = 0; replay < 2; ++replay) {
    SCOPED_TRACE(replay);
    restart();
    dir.writeFile(demoPath, recording);
    const RunResult replayed = run(false);
    EXPECT_EQ(replayed.steps, recorded.steps);
    EXPECT_EQ(replayed.digests, recorded.digests);
    EXPECT_EQ(replayed.inputs, recorded.inputs);
    ASSERT_FALSE(replayed.loggedDigests.empty());
    EXPECT_EQ(replayed.loggedDigests.back(), recorded.loggedDigests.back());
  }
}

}  // namespace
