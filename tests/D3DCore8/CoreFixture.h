#pragma once
// A device wrapper started on the headless Direct3D adapter, in a scratch folder, with
// the program's window open on the headless window back end as the window core opens it.
#include "D3DCore8/D3DCore.h"
#include "platform/crt/Crt.h"
#include "platform/d3d8/D3D8Headless.h"
#include "platform/win32/HeadlessWindowBackend.h"
#include "platform/win32/Win32UserEvents.h"
#include "support/AssertCapture.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

class CoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    d3d8::headless().restoreDefaults();
    dir.writeFile("data/4CC.txt", "3\nDXT1\nDXT3\nDXT5\n");
    openWindow();
  }

  void TearDown() override {
    for (int kind = 0; kind < D3DCORE_CALLBACK_KINDS; ++kind)
      for (int i = 0; i < MAXD3DCOREFUNCS; ++i) D3DCore.D3DCoreFunc[kind][i] = nullptr;
    // As the front end's game link leaves a game: the formats go while their buffers live.
    D3DCore.ResetDebugPrintBuffer();
    if (D3DCore.DeviceActive && !D3DCore.DeviceLost && !D3DCore.ResourcesReleased) D3DCore.FreeDynamicVertexBuffers();
    D3DCore.ReleaseDevice();
    if (D3DCore.Initialised) D3DCore.Shutdown();
    D3DCore.FreeDynamicVertexBuffers();
    d3d8::headless().restoreDefaults();
    EXPECT_EQ(d3d8::liveObjectCount(), 0);
    closeWindow();
  }

  // A fresh window core record and its hidden 320 x 240 window at 200, 200. The lock
  // folder keeps the window's class private to this test's scratch folder.
  void openWindow() {
    resetWinCore();
    WinCore.setAppName("Quarnel");
    platform::setWindowLockFolder(dir.path().c_str());
    platform::resetThreadInput();
    platform::headlessWindowBackend().clearDrawing();
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = WinCore::windowProc;
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    windowClass.lpszClassName = "D3DCoreTest";
    RegisterClassA(&windowClass);  // refused after the first test of the process; the class stays
    RECT frame{WinCore::WINDOW_LEFT, WinCore::WINDOW_TOP, WinCore::WINDOW_LEFT + WinCore::WINDOW_WIDTH,
               WinCore::WINDOW_TOP + WinCore::WINDOW_HEIGHT};
    AdjustWindowRect(&frame, WinCore::WINDOW_STYLE, FALSE);
    window = CreateWindowExA(0, "D3DCoreTest", "D3DCoreTest", WinCore::WINDOW_STYLE, frame.left, frame.top,
                             frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    WinCore.MainWindowHandle = window;
  }

  void closeWindow() {
    // The wrapper gives back every window callback it registered.
    for (auto& kind : WinCore.WinCoreFunc)
      for (WinCoreCallback slot : kind) EXPECT_EQ(slot, nullptr);
    if (IsWindow(window)) DestroyWindow(window);
    WinCore.MainWindowHandle = nullptr;
    WinCore.setAppName(nullptr);
    platform::resetThreadInput();
    platform::setWindowLockFolder(nullptr);
  }

  // The window's client size, as the platform reports it.
  std::pair<LONG, LONG> clientSize() const {
    RECT client{};
    GetClientRect(window, &client);
    return {client.right - client.left, client.bottom - client.top};
  }

  // Characters the window procedure has taken from the queue.
  static std::uint32_t charsTaken() {
    std::uint32_t total = 0;
    for (std::uint32_t count : WinCore.charCounts) total += count;
    return total;
  }

  // Loads Direct3D and starts the wrapper (enumeration with the game's filter).
  bool start() {
    DXSetup.SetEnumFilter(gameEnumFilter());
    if (!DXSetup.LoadD3D()) return false;
    return D3DCore.Init();
  }

  // Start-up's choice: adapter 0, device 0, the mode by size and depth, default refresh,
  // the first depth buffer; windowed when asked or when a look-up fails.
  bool createDevice(std::uint32_t width, std::uint32_t height, std::uint32_t depth, bool fullScreen) {
    const std::int32_t mode = D3DCore.FindMode(0, 0, width, height);
    const std::int32_t format = mode >= 0 ? D3DCore.FindModeDepth(0, 0, mode, depth) : -1;
    const std::int32_t refresh = format >= 0 ? D3DCore.FindRefreshRate(0, 0, mode, format, 0) : -1;
    const bool full = fullScreen && mode >= 0 && format >= 0 && refresh >= 0;
    D3DCore.SelectDevice(0, 0, mode >= 0 ? mode : 0, format, refresh, 0, full, 0, 0, D3DMULTISAMPLE_NONE);
    if (!D3DCore.CreateDevice(true, false, 1)) return false;
    D3DCore.InvalidateStateCaches();
    return true;
  }

  d3d8::HeadlessDevice* device() { return d3d8::headless().lastDevice(); }

  testing_support::ScratchDir dir;
  HWND window = nullptr;
};
