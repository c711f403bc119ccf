// WinMain over game-flow doubles: each test scripts what the start-up and frame functions
// do and reads back the order in which WinMain called them.
#include "Fenwold/flow/GameFlow.h"
#include "WinCore/WinCore.h"

#include "platform/win32/Win32UserEvents.h"
#include "support/AssertCapture.h"
#include "support/ScratchDir.h"
#include "utility/LList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using testing_support::AssertCapture;
using testing_support::ScratchDir;

namespace {

// One test's settings and what the run left behind. The test writes the results and pass numbers
// before run(), the doubles at the end of the file read them, and the remaining fields are filled
// in during the run.
struct Script {
  bool preWindowResult = true;
  bool startupResult = true;
  // Passes are counted from 1, because GameFrame raises frames before it compares, so -1 matches
  // no pass.
  int failFrame = -1;   // GameFrame returns false on this pass
  int closeFrame = -1;  // the user closes the window during this pass
  bool leaveCallback = false;
  int frames = 0;
  std::vector<std::string> calls;
  WinCoreHandle callback{};
  // Sampled inside GameStartup, since WinMain has released these by the time a test can look.
  bool keyStacksDuringStartup = false;
  bool poolDuringStartup = false;
};
Script g_script;

void onActivate() { g_script.calls.push_back("activate"); }

class WinMainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetWinCore();
    g_script = Script{};
    // The folder belongs to this test's own dir. TearDown takes the setting back before dir is
    // destroyed, so no later code is left with a deleted folder.
    platform::setWindowLockFolder(dir.path().c_str());
    platform::resetThreadInput();
  }
  void TearDown() override { platform::setWindowLockFolder(nullptr); }

  // The address of g_script serves as a non-null instance handle without a real module behind it.
  static int run() { return WinMain(reinterpret_cast<HINSTANCE>(&g_script), nullptr, nullptr, SW_SHOWDEFAULT); }

  ScratchDir dir;
};

TEST_F(WinMainTest, RunsStartUpPassesAndShutDownUntilTheWindowIsClosed) {
  g_script.closeFrame = 3;
  EXPECT_EQ(run(), 0);
  // The third pass closes the window but still runs to its end, so three frames are listed.
  // "activate" comes from showWindow inside GameStartup, which is why it precedes the first frame.
  EXPECT_EQ(g_script.calls, (std::vector<std::string>{"PreWindowStartup", "GameStartup", "activate", "GameFrame",
                                                      "GameFrame", "GameFrame", "GameShutdown", "FinalShutdown"}));
  EXPECT_TRUE(g_script.keyStacksDuringStartup);
  EXPECT_TRUE(g_script.poolDuringStartup);
  // Everything WinMain owns is released.
  EXPECT_EQ(pElementMem, nullptr);
  EXPECT_EQ(WinCore.pWinKeyStack, nullptr);
  EXPECT_EQ(WinCore.pWinExtendedKeyStack, nullptr);
  EXPECT_EQ(WinCore.appName, nullptr);
  EXPECT_EQ(WinCore.MainWindowHandle, nullptr);
  // The class name is the name PreWindowStartup sets, so this finds a window that outlived
  // WinMain.
  EXPECT_EQ(FindWindowA("WinMainTest", nullptr), nullptr);
}

TEST_F(WinMainTest, FailedStartUpClosesTheWindowAndStillShutsDown) {
  g_script.startupResult = false;
  AssertCapture asserts;
  EXPECT_EQ(run(), 1);  // a failure scripts can tell from a normal end
  // There is no "activate" here because GameStartup shows the window only when it succeeds.
  EXPECT_EQ(g_script.calls,
            (std::vector<std::string>{"PreWindowStartup", "GameStartup", "GameShutdown", "FinalShutdown"}));
  EXPECT_EQ(asserts.count(), 0u);
}

TEST_F(WinMainTest, FailedFrameClosesTheWindowAndNoFurtherFrameRuns) {
  // closeFrame stays at -1, so it is the false result of pass 2 that has to end the loop.
  g_script.failFrame = 2;
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(g_script.frames, 2);
  EXPECT_EQ(g_script.calls.back(), "FinalShutdown");
}

TEST_F(WinMainTest, FailedPreWindowStartUpEndsAtOnce) {
  g_script.preWindowResult = false;
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(g_script.calls, (std::vector<std::string>{"PreWindowStartup"}));
  freeListElementPool();  // left to the process's end
}

TEST_F(WinMainTest, SecondInstanceOnlyRunsTheFinalShutDown) {
  // Stands for an instance already running: its class has the same name that PreWindowStartup
  // gives the application.
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = DefWindowProcA;
  windowClass.lpszClassName = "WinMainTest";
  RegisterClassA(&windowClass);
  HWND first = CreateWindowExA(0, "WinMainTest", "", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                               nullptr);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(g_script.calls, (std::vector<std::string>{"PreWindowStartup", "FinalShutdown"}));
  DestroyWindow(first);
  freeListElementPool();
  WinCore.setAppName(nullptr);
}

TEST_F(WinMainTest, CallbackLeftRegisteredIsReportedAndCleared) {
  g_script.closeFrame = 1;
  g_script.leaveCallback = true;
  AssertCapture asserts;
  EXPECT_EQ(run(), 0);
  // The text is that of the asserted condition, so rewording the condition in WinCore breaks this
  // check.
  EXPECT_TRUE(asserts.sawExpression("WinCore.WinCoreFunc[j][i] == NULL"));
  EXPECT_EQ(WinCore.WinCoreFunc[WINCORE_ACTIVATE][0], nullptr);
}

}  // namespace

// The game-flow doubles WinMain calls.

bool PreWindowStartup() {
  g_script.calls.push_back("PreWindowStartup");
  WinCore.setAppName("WinMainTest");
  WinCore.setIconId(101);
  WinCore.backgroundDefault = false;
  return g_script.preWindowResult;
}

bool GameStartup() {
  g_script.calls.push_back("GameStartup");
  g_script.keyStacksDuringStartup = WinCore.pWinKeyStack && WinCore.pWinExtendedKeyStack;
  g_script.poolDuringStartup = pElementMem != nullptr;
  // Registered before the window is shown, as showing it is what fires onActivate. It also happens
  // on a failing start-up, so GameShutdown has a handle to remove in both cases.
  g_script.callback = WinCore.registerCallback(WINCORE_ACTIVATE, onActivate);
  if (g_script.startupResult) WinCore.showWindow(true);
  return g_script.startupResult;
}

bool GameFrame() {
  g_script.calls.push_back("GameFrame");
  ++g_script.frames;
  if (g_script.frames == g_script.closeFrame) platform::nativeClose(WinCore.MainWindowHandle);
  if (g_script.frames > 50) platform::nativeClose(WinCore.MainWindowHandle);  // a broken test still ends
  return g_script.frames != g_script.failFrame;
}

void GameShutdown() {
  g_script.calls.push_back("GameShutdown");
  if (!g_script.leaveCallback) WinCore.removeCallback(g_script.callback);
}

void FinalShutdown() { g_script.calls.push_back("FinalShutdown"); }
