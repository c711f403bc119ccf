// WinMain over game-flow doubles with the SDL window back end: what the user does to the
// SDL window reaches the main loop as it would on Windows.
#include "SdlFixture.h"

#include "Fenwold/flow/GameFlow.h"
#include "WinCore/WinCore.h"
#include "platform/win32/Win32Kernel.h"

#include <functional>
#include <thread>
#include <vector>

namespace {

struct Script {
  std::function<void(int)> onFrame;  // called with the pass number, from 1
  int frames = 0;
  std::vector<DWORD> frameTimes;
  std::vector<bool> minimised;
};
Script g_script;

HWND mainWindow() {
  HWND window = nullptr;
  WinCore::getHandles(&window, nullptr);
  return window;
}

}  // namespace

bool PreWindowStartup() {
  WinCore.setAppName("SdlMainLoopTest");
  return true;
}

bool GameStartup() {
  WinCore.showWindow(true);
  return true;
}

bool GameFrame() {
  ++g_script.frames;
  g_script.frameTimes.push_back(timeGetTime());
  g_script.minimised.push_back(WinCore.minimised);
  if (g_script.onFrame) g_script.onFrame(g_script.frames);
  return g_script.frames < 1000;  // a runaway loop still ends
}

void GameShutdown() {}
void FinalShutdown() {}

namespace {

class SdlMainLoopTest : public SdlTest {
 protected:
  void SetUp() override {
    SdlTest::SetUp();
    resetWinCore();
    g_script = Script{};
  }
  static int run() { return WinMain(reinterpret_cast<HINSTANCE>(&g_script), nullptr, nullptr, SW_SHOWDEFAULT); }
};

TEST_F(SdlMainLoopTest, ClosingTheWindowEndsTheMainLoopWithExitCodeZero) {
  g_script.onFrame = [](int frame) {
    if (frame == 2) pushWindowEvent(sdlId(mainWindow()), SDL_WINDOWEVENT_CLOSE);
  };
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(g_script.frames, 2);
}

TEST_F(SdlMainLoopTest, AMinimisedWindowPausesTheLoopUntilAMessageArrives) {
  std::thread restorer;
  DWORD restoredAt = 0;
  g_script.onFrame = [&](int frame) {
    const Uint32 id = sdlId(mainWindow());
    if (frame == 2) {
      pushWindowEvent(id, SDL_WINDOWEVENT_MINIMIZED);
      restorer = std::thread([id, &restoredAt] {
        Sleep(150);
        restoredAt = timeGetTime();
        pushWindowEvent(id, SDL_WINDOWEVENT_RESTORED);
      });
    }
    if (frame == 4) pushWindowEvent(id, SDL_WINDOWEVENT_CLOSE);
  };
  EXPECT_EQ(run(), 0);
  restorer.join();
  ASSERT_GE(g_script.frames, 4);
  EXPECT_TRUE(g_script.minimised[2]);   // pass 3 ran minimised ...
  EXPECT_FALSE(g_script.minimised[3]);  // ... and pass 4 only once the restore came
  EXPECT_GE(g_script.frameTimes[3], restoredAt);
}

}  // namespace
