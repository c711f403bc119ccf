#pragma once
// A device wrapper started on the headless Direct3D adapter, in a scratch folder.
#include "D3DCore8/D3DCore.h"
#include "D3DCore8/LaterParts.h"
#include "platform/crt/Crt.h"
#include "platform/d3d8/D3D8Headless.h"
#include "support/AssertCapture.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>

class CoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    d3d8::headless().restoreDefaults();
    dir.writeFile("data/4CC.txt", "3\nDXT1\nDXT3\nDXT5\n");
    hostlink::hostLinkState() = hostlink::StandInState{};
    hostlink::hostLinkState().window = reinterpret_cast<HWND>(0x1234);
    laterparts::calls().clear();
  }

  void TearDown() override {
    for (int kind = 0; kind < D3DCORE_CALLBACK_KINDS; ++kind)
      for (int i = 0; i < MAXD3DCOREFUNCS; ++i) D3DCore.D3DCoreFunc[kind][i] = nullptr;
    D3DCore.ReleaseDevice();
    if (D3DCore.Initialised) D3DCore.Shutdown();
    D3DCore.FreeDynamicVertexBuffers();
    d3d8::headless().restoreDefaults();
    EXPECT_EQ(d3d8::liveObjectCount(), 0);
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
};
