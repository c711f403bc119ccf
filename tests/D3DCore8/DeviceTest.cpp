// Start-up, device choice and creation, display-mode changes.
#include "CoreFixture.h"
#include "D3DCore8/EnumLookup.h"
#include "platform/crt/Crt.h"
#include "platform/crt/RandSequence.h"
#include "utility/VisualRandom.h"

#include <algorithm>
#include <cstring>

namespace device_test {

using testing_support::AssertCapture;

namespace {
// File-level counters, because the callbacks are plain functions that take no argument. They keep
// their values from test to test, so a test that reads them sets both to 0 first.
int releases = 0, restores = 0;
void countRelease() { ++releases; }
void countRestore() { ++restores; }
}  // namespace

// Follows one full-screen start from enumeration to release: the records the wrapper selected, the
// parameters it handed to Direct3D, the state of the window, and the buffers it made along the
// way.
TEST_F(CoreTest, StartUpSelectsAdapterZeroDeviceZeroAndTheRequestedMode) {
  AssertCapture asserts;
  ASSERT_TRUE(start());
  ASSERT_TRUE(createDevice(800, 600, 32, true));
  EXPECT_EQ(asserts.count(), 0u);

  Device* first = DXSetup.Adapters.Head->Devices.Head;
  EXPECT_EQ(D3DCore.CurrentAdapter, DXSetup.Adapters.Head);
  EXPECT_EQ(D3DCore.CurrentDevice, first);
  ASSERT_NE(D3DCore.CurrentMode, nullptr);
  EXPECT_EQ(D3DCore.CurrentMode->Width, 800u);
  EXPECT_EQ(D3DCore.CurrentMode->Height, 600u);
  EXPECT_EQ(D3DCore.CurrentModeType->Depth, 32u);
  // createDevice asks for rate 0, the default refresh, and that is a listed entry of its own, so
  // the pointer is set here. In a window it is null.
  EXPECT_EQ(D3DCore.CurrentRefreshRate->Rate, 0u);
  EXPECT_EQ(D3DCore.ActualZFormat, D3DCore.CurrentModeType->ZBuffers.Head);
  EXPECT_TRUE(D3DCore.DeviceActive);
  EXPECT_TRUE(D3DCore.FullScreen);
  EXPECT_EQ(D3DCore.BehaviourFlags, static_cast<std::uint32_t>(D3DCREATE_HARDWARE_VERTEXPROCESSING));

  const D3DPRESENT_PARAMETERS& pp = D3DCore.PresentParams;
  EXPECT_EQ(pp.BackBufferWidth, 800u);
  EXPECT_EQ(pp.BackBufferHeight, 600u);
  EXPECT_EQ(pp.BackBufferFormat, D3DFMT_X8R8G8B8);
  EXPECT_EQ(pp.BackBufferCount, 1u);
  EXPECT_EQ(pp.SwapEffect, D3DSWAPEFFECT_DISCARD);
  EXPECT_FALSE(pp.Windowed);
  EXPECT_EQ(pp.AutoDepthStencilFormat, D3DCore.ActualZFormat->Format);
  EXPECT_EQ(pp.FullScreen_PresentationInterval, D3DPRESENT_INTERVAL_IMMEDIATE);
  EXPECT_EQ(pp.hDeviceWindow, window);
  EXPECT_EQ(device()->params().BackBufferWidth, 800u);

  EXPECT_EQ(D3DCore.LastViewPort.Width, 800u);
  EXPECT_EQ(D3DCore.LastViewPort.Height, 600u);
  // Full screen: the window keeps its size, is brought to the front and hides the cursor.
  EXPECT_TRUE(WinCore.fullScreen);
  EXPECT_FALSE(WinCore.cursorVisible);
  // Creating a full-screen device leaves the client area at its 320 x 240; a later mode change
  // does resize it.
  EXPECT_EQ(clientSize(), (std::pair<LONG, LONG>(WinCore::WINDOW_WIDTH, WinCore::WINDOW_HEIGHT)));
  EXPECT_EQ(GetForegroundWindow(), window);
  EXPECT_EQ(GetActiveWindow(), window);
  EXPECT_TRUE(WinCore.active);
  // The cursor is switched by the window procedure when it handles WM_SETCURSOR. SendMessageA runs
  // that procedure before it returns, so the back end can be asked right away.
  SendMessageA(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window), 0);
  EXPECT_FALSE(platform::headlessWindowBackend().cursorVisible());
  EXPECT_EQ(D3DCore.CurrentPalette, 0);
  // The debug text's buffer and the index buffer exist in the default pool.
  ASSERT_GE(D3DCore.DebugPrintVertexBuffer, 0);
  EXPECT_NE(D3DCore.DynamicVertexBuffer8[D3DCore.DebugPrintVertexBuffer].VB, nullptr);
  EXPECT_STREQ(D3DCore.DynamicVertexBuffer8[D3DCore.DebugPrintVertexBuffer].Name, "XYZRHW+TEX1");
  // Four floats for XYZRHW (16 bytes) and two for one texture coordinate pair (8 bytes) make 24.
  EXPECT_EQ(D3DCore.DynamicVertexBuffer8[D3DCore.DebugPrintVertexBuffer].VertexSize, 24u);
  EXPECT_NE(D3DCore.DynamicIndexBuffer8.IB, nullptr);

  // The window's full-screen flag has to go with the device, or the window core would go on acting
  // as if it were full screen.
  D3DCore.ReleaseDevice();
  EXPECT_FALSE(WinCore.fullScreen);
}

// In a window the 640 x 480 mode gives just the size. Format and depth come from the desktop's own
// record, which is why CurrentModeType points at DesktopMode and not into the mode list.
TEST_F(CoreTest, WindowedDeviceUsesTheDesktopAndNoRefreshRate) {
  ASSERT_TRUE(start());
  ASSERT_TRUE(createDevice(640, 480, 32, false));
  Device* first = DXSetup.Adapters.Head->Devices.Head;
  EXPECT_FALSE(D3DCore.FullScreen);
  EXPECT_EQ(D3DCore.CurrentRefreshRate, nullptr);
  EXPECT_EQ(D3DCore.CurrentModeType, &first->DesktopMode);
  EXPECT_TRUE(D3DCore.PresentParams.Windowed);
  EXPECT_EQ(D3DCore.PresentParams.BackBufferFormat, first->DesktopMode.Format);
  // Direct3D 8 accepts a windowed device only with refresh rate 0 and the default presentation
  // interval.
  EXPECT_EQ(D3DCore.PresentParams.FullScreen_RefreshRateInHz, 0u);
  EXPECT_EQ(D3DCore.PresentParams.FullScreen_PresentationInterval, D3DPRESENT_INTERVAL_DEFAULT);
  // The window's client area takes the mode's size; the cursor stays over it.
  EXPECT_EQ(clientSize(), (std::pair<LONG, LONG>(640, 480)));
  EXPECT_FALSE(WinCore.fullScreen);
  EXPECT_TRUE(WinCore.cursorVisible);
  EXPECT_EQ(GetForegroundWindow(), window);
  SendMessageA(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window), 0);
  EXPECT_TRUE(platform::headlessWindowBackend().cursorVisible());
}

TEST_F(CoreTest, WindowActivationRestartsTheFrameCount) {
  ASSERT_TRUE(start());
  // Init registers these two window callbacks and Shutdown takes them out again. closeWindow in
  // the fixture expects the window core's slots to be empty at the end of a test.
  EXPECT_NE(WinCore.WinCoreFunc[WINCORE_ACTIVATE][0], nullptr);
  EXPECT_NE(WinCore.WinCoreFunc[WINCORE_DEACTIVATE][0], nullptr);
  ASSERT_TRUE(createDevice(800, 600, 32, true));
  // Any value but 0 will do: losing activation must leave it alone, and gaining it must set it
  // back to 0.
  D3DCore.FrameCount = 7;
  platform::nativeActivate(window, false);
  // The activation is acted on when the messages are processed, so this call has to come before
  // the checks.
  WinCore.processMessages(true);
  EXPECT_FALSE(WinCore.active);
  EXPECT_EQ(D3DCore.FrameCount, 7u);
  platform::nativeActivate(window, true);
  WinCore.processMessages(true);
  EXPECT_TRUE(WinCore.active);
  EXPECT_EQ(D3DCore.FrameCount, 0u);

  D3DCore.ReleaseDevice();
  D3DCore.Shutdown();
  EXPECT_EQ(WinCore.WinCoreFunc[WINCORE_ACTIVATE][0], nullptr);
  EXPECT_EQ(WinCore.WinCoreFunc[WINCORE_DEACTIVATE][0], nullptr);
}

TEST_F(CoreTest, StartWithoutAWindowIsReported) {
  // The result of start() is not looked at, just the report. The fixture still destroys the
  // window, because it keeps the handle in a member of its own.
  WinCore.MainWindowHandle = nullptr;
  AssertCapture asserts;
  start();
  EXPECT_TRUE(asserts.sawExpression("WinCore.MainWindowHandle != NULL"));
}

TEST_F(CoreTest, CreationFallsBackOverTheDepthFormatsInListOrder) {
  ASSERT_TRUE(start());
  // One refusal uses up the first depth format, so the device must come out with the second. The
  // presentation parameters and ActualZFormat have to name that second one too, since later resets
  // build on them.
  d3d8::headless().faults.createDeviceFailures = 1;
  ASSERT_TRUE(createDevice(800, 600, 32, true));
  ZBuffer* firstZ = D3DCore.CurrentModeType->ZBuffers.Head;
  ASSERT_NE(firstZ->Next, nullptr);
  EXPECT_EQ(D3DCore.ActualZFormat, firstZ->Next);
  EXPECT_EQ(D3DCore.PresentParams.AutoDepthStencilFormat, firstZ->Next->Format);
  EXPECT_EQ(device()->params().AutoDepthStencilFormat, firstZ->Next->Format);
}

TEST_F(CoreTest, CreationRefusedOnEveryDepthFormatReportsTheLastError) {
  ASSERT_TRUE(start());
  // More refusals than there are depth formats, so the whole list is tried and fails. One report
  // is expected for the whole walk, not one for each format.
  d3d8::headless().faults.createDeviceFailures = 100;
  d3d8::headless().faults.createDeviceError = D3DERR_OUTOFVIDEOMEMORY;
  AssertCapture asserts;
  EXPECT_FALSE(createDevice(800, 600, 32, true));
  EXPECT_FALSE(D3DCore.DeviceActive);
  EXPECT_EQ(DXInterface.ID3DDevice, nullptr);
  ASSERT_EQ(asserts.count(), 1u);
  const std::string& message = asserts.failures()[0].message;
  // rfind with position 0 matches at the start of the text only. 8876017C is
  // D3DERR_OUTOFVIDEOMEMORY in hexadecimal, the error injected above.
  EXPECT_EQ(message.rfind("DX ERROR: 8876017C\n", 0), 0u) << message;
}

// Antialiasing saved for full screen must not keep a windowed start from making its device.
TEST_F(CoreTest, AntialiasingTheWindowCannotTakeIsDroppedAtCreation) {
  ASSERT_TRUE(start());
  // The look-ups are done by hand because the fixture's createDevice selects D3DMULTISAMPLE_NONE.
  const std::int32_t mode = D3DCore.FindMode(0, 0, 800, 600);
  const std::int32_t format = D3DCore.FindModeDepth(0, 0, mode, 32);
  const std::int32_t refresh = D3DCore.FindRefreshRate(0, 0, mode, format, 0);
  ASSERT_TRUE(mode >= 0 && format >= 0 && refresh >= 0);
  const Mode* listed = enumeratedMode(0, 0, mode);
  const ModeType* type = listed ? nth(listed->ModeTypes, format) : nullptr;
  // The full-screen mode has to support four samples, otherwise the first case could not keep them
  // and the second would prove nothing about windows.
  ASSERT_TRUE(type != nullptr && type->MultiSampleOK[D3DMULTISAMPLE_4_SAMPLES]);
  struct Case {
    bool fullScreen;
    D3DMULTISAMPLE_TYPE made;
  };
  for (const Case c : {Case{true, D3DMULTISAMPLE_4_SAMPLES}, Case{false, D3DMULTISAMPLE_NONE}}) {
    SCOPED_TRACE(c.fullScreen ? "full screen" : "window");
    AssertCapture asserts;
    // Both cases ask for four samples. Full screen keeps them, while the window drops to none
    // without a report, and RequestedMultiSample is lowered as well, so the refused type is not
    // asked for again.
    D3DCore.SelectDevice(0, 0, mode, format, refresh, 0, c.fullScreen, 0, 0, D3DMULTISAMPLE_4_SAMPLES);
    ASSERT_TRUE(D3DCore.CreateDevice(true, false, 1));
    EXPECT_EQ(asserts.count(), 0u);
    EXPECT_EQ(device()->params().MultiSampleType, c.made);
    EXPECT_EQ(D3DCore.PresentParams.MultiSampleType, c.made);
    EXPECT_EQ(D3DCore.RequestedMultiSample, c.made);
    // The device has to go before the next case selects and creates another.
    D3DCore.ReleaseDevice();
  }
}

TEST_F(CoreTest, ModeLookUpsAndTheModeCountLimit) {
  ASSERT_TRUE(start());
  EXPECT_EQ(D3DCore.FindMode(0, 0, 641, 480), -1);
  const std::int32_t mode = D3DCore.FindMode(0, 0, 1024, 768);
  ASSERT_GE(mode, 0);
  std::uint32_t w = 0, h = 0;
  D3DCore.GetModeSize(0, 0, mode, &w, &h);
  EXPECT_EQ(w, 1024u);
  EXPECT_EQ(h, 768u);
  EXPECT_GE(D3DCore.FindModeDepth(0, 0, mode, 16), 0);
  // Depth counts all bits of a pixel, so X8R8G8B8 is found under 32 and a search for 24 fails.
  EXPECT_EQ(D3DCore.FindModeDepth(0, 0, mode, 24), -1);
  EXPECT_EQ(D3DCore.FindRefreshRate(0, 0, mode, 0, 0), 0);
  EXPECT_EQ(D3DCore.FindRefreshRate(0, 0, mode, 0, 59), -1);

  // 1600 x 1200 is counted under the limit; 1600 x 1280 and 1920 x 1200 are not.
  d3d8::AdapterDescription& a = d3d8::headless().adapters[0];
  // The mode list is built by enumeration, so the wrapper is shut down and started again to pick
  // up the added modes.
  D3DCore.Shutdown();
  // 1600 x 1280 is too high and 1920 x 1200 too wide, which tests the two limits apart. Four
  // entries are added, but the two formats of a size share one mode, so the limited count is lower
  // by 2, not 4.
  for (auto [width, height] : {std::pair<UINT, UINT>{1600, 1280}, {1920, 1200}})
    for (D3DFORMAT f : {D3DFMT_R5G6B5, D3DFMT_X8R8G8B8}) a.modes.push_back({width, height, 0, f});
  ASSERT_TRUE(start());
  const std::int32_t all = D3DCore.GetModeCount(0, 0, false);
  EXPECT_EQ(D3DCore.GetModeCount(0, 0, true), all - 2);
  EXPECT_GE(D3DCore.FindMode(0, 0, 1600, 1200), 0);
}

TEST_F(CoreTest, BadIndicesAreReportedWithTheTextsOfTheirLists) {
  ASSERT_TRUE(start());
  // A row has one bad index and valid ones before it, so the checks ahead of it pass and its own
  // text is the one reported. The texts are the asserted expressions as spelled in the code, so
  // renaming a variable there breaks this table. The last row asks for a window, where the depth
  // index is checked against the desktop's list instead of the mode's.
  const struct {
    std::int32_t adapter, device, mode, format, refresh, zbuf;
    bool fullScreen;
    const char* text;
  } cases[] = {
      {1, 0, 0, 0, 0, 0, true, "RAdapter >= 0 && RAdapter < DXSetup.Adapters.Objects"},
      {-1, 0, 0, 0, 0, 0, true, "RAdapter >= 0 && RAdapter < DXSetup.Adapters.Objects"},
      {0, 1, 0, 0, 0, 0, true, "RDevice >= 0 && RDevice < Adapter->Devices.Objects"},
      {0, 0, 999, 0, 0, 0, true, "RMode >= 0 && RMode < Device->Modes.Objects"},
      {0, 0, 0, 2, 0, 0, true, "RFormat >= 0 && RFormat < Mode->ModeTypes.Objects"},
      {0, 0, 0, 0, 9, 0, true, "RRefresh >= 0 && RRefresh < ModeType->RefreshRates.Objects"},
      {0, 0, 0, 0, 0, 99, true, "RZBuf >= 0 && RZBuf < ModeType->ZBuffers.Objects"},
      {0, 0, 0, 0, 0, -1, false, "RZBuf >= 0 && RZBuf < Device->DesktopMode.ZBuffers.Objects"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    AssertCapture asserts;
    D3DCore.SelectDevice(c.adapter, c.device, c.mode, c.format, c.refresh, c.zbuf, c.fullScreen, 0, 0,
                         D3DMULTISAMPLE_NONE);
    EXPECT_TRUE(asserts.sawExpression(c.text));
  }

  AssertCapture asserts;
  D3DCore.GetModeSize(0, 0, 999, nullptr, nullptr);
  EXPECT_TRUE(asserts.sawExpression("Index < Device->Modes.Objects"));
  // ChangeDisplayMode and SetPresentInterval are tried on a live device. createDevice makes a
  // selection of its own, so nothing from the rejected ones above is needed.
  ASSERT_TRUE(createDevice(640, 480, 32, true));
  D3DCore.ChangeDisplayMode(0, 0, 999, 0, 0);
  EXPECT_TRUE(asserts.sawExpression("RMode < Device->Modes.Objects"));
  D3DCore.SetPresentInterval(true, 5, 0, 0, D3DMULTISAMPLE_NONE);
  EXPECT_TRUE(asserts.sawExpression("Interval >= 1 && Interval <= 4"));
  // D3DCore is shared by the tests of the process, so a valid interval is set again before
  // leaving.
  D3DCore.SetPresentInterval(false, 1, 0, 0, D3DMULTISAMPLE_NONE);
}

TEST_F(CoreTest, FadeRampAndRandomTables) {
  // The ramp is read before start(), so it does not depend on this test's Init.
  EXPECT_EQ(D3DCore.FactorLookup[0], 0);
  EXPECT_EQ(D3DCore.FactorLookup[255], 255);
  EXPECT_TRUE(std::is_sorted(std::begin(D3DCore.FactorLookup), std::end(D3DCore.FactorLookup)));
  EXPECT_NEAR(D3DCore.FactorLookup[128], 128, 2);

  // The tables are pictures only: they come from the visual generator and leave the game's
  // sequence where it was.
  seedVisualRand(7);
  crt::srand(3);
  ASSERT_TRUE(start());
  crt::RandSequence game(3), visual(7);
  // The first number of a fresh sequence with seed 3: had Init drawn even one from the game's
  // generator, crt::rand() would be further on.
  EXPECT_EQ(crt::rand(), game.next());
  for (int i = 0; i < RANDOM_TABLE_SIZE; ++i) {
    // An index takes five draws in a fixed order, one for the float and then one for each of the
    // four byte tables. Filling table by table would give other values. The factor is about
    // 1/32767, so a draw of 16384 becomes roughly 0.5.
    const int r = visual.next();
    EXPECT_FLOAT_EQ(D3DCore.RandomFloats[i], static_cast<float>(r) * 3.051851e-5f);
    for (int t = 0; t < 4; ++t) ASSERT_EQ(D3DCore.RandomBytes[t][i], visual.next() & 0xFF);
  }
}

TEST_F(CoreTest, ShutdownReportsCallbacksLeftRegistered) {
  ASSERT_TRUE(start());
  ASSERT_TRUE(createDevice(800, 600, 32, true));
  D3DCoreHandle handle;
  // Left registered on purpose; the function is a placeholder and its counter is not read here.
  D3DCore.AddCallback(&handle, D3DCORE_OVERLAY, countRelease);
  D3DCore.ReleaseDevice();
  AssertCapture asserts;
  // The leftover is reported, yet Shutdown still empties the slot and gives back its window
  // callbacks. A slot left filled would call into a subsystem that may be gone.
  D3DCore.Shutdown();
  EXPECT_TRUE(asserts.sawExpression("D3DCore.D3DCoreFunc[j][i] == NULL"));
  EXPECT_EQ(D3DCore.D3DCoreFunc[D3DCORE_OVERLAY][0], nullptr);
  EXPECT_EQ(WinCore.WinCoreFunc[WINCORE_ACTIVATE][0], nullptr);
  EXPECT_EQ(WinCore.WinCoreFunc[WINCORE_DEACTIVATE][0], nullptr);
}

TEST_F(CoreTest, ModeChangeToTheCurrentModeStillReleasesResetsAndRestores) {
  ASSERT_TRUE(start());
  ASSERT_TRUE(createDevice(800, 600, 32, true));
  releases = restores = 0;
  D3DCoreHandle r0, r1;
  // The handles are not removed by the test. TearDown clears the callback table before it calls
  // Shutdown, which would report them otherwise.
  D3DCore.AddCallback(&r0, D3DCORE_RELEASE, countRelease);
  D3DCore.AddCallback(&r1, D3DCORE_RESTORE, countRestore);
  const std::int32_t mode = D3DCore.FindMode(0, 0, 800, 600);
  const std::int32_t format = D3DCore.FindModeDepth(0, 0, mode, 32);
  AssertCapture asserts;
  // Asking for the mode already in use is no shortcut: default-pool resources are released, the
  // device is reset and they are restored, once each.
  EXPECT_EQ(D3DCore.ChangeDisplayMode(0, 0, mode, format, 0), D3DMULTISAMPLE_NONE);
  EXPECT_EQ(asserts.count(), 0u);
  EXPECT_EQ(releases, 1);
  EXPECT_EQ(restores, 1);

  const std::int32_t bigger = D3DCore.FindMode(0, 0, 1024, 768);
  D3DCore.ChangeDisplayMode(0, 0, bigger, D3DCore.FindModeDepth(0, 0, bigger, 32), 0);
  EXPECT_EQ(asserts.count(), 0u);
  EXPECT_EQ(D3DCore.GetScreenWidth(), 1024u);
  EXPECT_EQ(device()->width(), 1024u);
  EXPECT_EQ(D3DCore.LastViewPort.Height, 768u);
  // Here the client area does follow the mode, although the device is full screen and creation
  // left it at 320 x 240.
  EXPECT_EQ(clientSize(), (std::pair<LONG, LONG>(1024, 768)));
  EXPECT_NE(D3DCore.DynamicIndexBuffer8.IB, nullptr);
}

TEST_F(CoreTest, ModeChangeWithoutAUsableDepthFormatIsRefusedAndKeepsTheMode) {
  // Only a 16-bit depth format: a 32-bit back buffer has nothing to reset with.
  d3d8::headless().adapters[0].depthFormats = {D3DFMT_D16};
  ASSERT_TRUE(start());
  ASSERT_TRUE(createDevice(800, 600, 16, true));
  releases = restores = 0;
  D3DCoreHandle r0, r1;
  D3DCore.AddCallback(&r0, D3DCORE_RELEASE, countRelease);
  D3DCore.AddCallback(&r1, D3DCORE_RESTORE, countRestore);
  Mode* before = D3DCore.CurrentMode;
  ZBuffer* depthBefore = D3DCore.ActualZFormat;

  const std::int32_t mode = D3DCore.FindMode(0, 0, 1024, 768);
  const std::int32_t format = D3DCore.FindModeDepth(0, 0, mode, 32);
  // The 32-bit mode itself is listed; what it lacks is a depth buffer to go with it. That makes
  // the refusal below come from the depth search and not from a bad index.
  ASSERT_GE(format, 0);
  AssertCapture asserts;
  EXPECT_EQ(D3DCore.ChangeDisplayMode(0, 0, mode, format, 0), D3DMULTISAMPLE_NONE);
  EXPECT_TRUE(asserts.sawExpression("ActualZFormat != NULL"));
  EXPECT_EQ(D3DCore.CurrentMode, before);
  EXPECT_EQ(D3DCore.ActualZFormat, depthBefore);
  EXPECT_EQ(D3DCore.PresentParams.BackBufferWidth, 800u);
  // The refusal has to come before the release callbacks run. The old device stays in use, and
  // releasing its buffers without a reset would leave it without them.
  EXPECT_EQ(releases, 0);
  EXPECT_EQ(restores, 0);
  EXPECT_EQ(device()->width(), 800u);
  EXPECT_TRUE(D3DCore.CheckDeviceState());
}

TEST_F(CoreTest, FailedResetWalksTheMultisampleTypeDown) {
  d3d8::headless().adapters[0].multiSampleTypes = {D3DMULTISAMPLE_2_SAMPLES};
  ASSERT_TRUE(start());
  ASSERT_TRUE(createDevice(800, 600, 32, true));
  const std::int32_t mode = D3DCore.FindMode(0, 0, 800, 600);
  const std::int32_t format = D3DCore.FindModeDepth(0, 0, mode, 32);
  // This just records the wish, with no check against the adapter. The reset inside
  // ChangeDisplayMode is what finds out whether it is taken.
  D3DCore.ResetDeviceOptions(D3DMULTISAMPLE_4_SAMPLES);
  EXPECT_EQ(D3DCore.PresentParams.MultiSampleType, D3DMULTISAMPLE_4_SAMPLES);
  // 4 and 3 samples are refused; 2 is taken.
  EXPECT_EQ(D3DCore.ChangeDisplayMode(0, 0, mode, format, -1), D3DMULTISAMPLE_2_SAMPLES);
  EXPECT_EQ(D3DCore.RequestedMultiSample, D3DMULTISAMPLE_2_SAMPLES);
  // A positive step goes straight to none.
  D3DCore.ResetDeviceOptions(D3DMULTISAMPLE_4_SAMPLES);
  // Two samples would be accepted here too, but a positive step does not try them.
  EXPECT_EQ(D3DCore.ChangeDisplayMode(0, 0, mode, format, 1), D3DMULTISAMPLE_NONE);
}

TEST_F(CoreTest, WindowedPresentSettingsKeepTheDefaultInterval) {
  ASSERT_TRUE(start());
  ASSERT_TRUE(createDevice(640, 480, 32, false));
  // Cleared first, so the option seen below can come from SetPresentInterval alone.
  D3DCore.CurrentViewportInfo = ViewportInfo{};
  D3DCore.SetPresentInterval(true, 2, 1, 0, D3DMULTISAMPLE_NONE);
  EXPECT_EQ(D3DCore.PresentParams.FullScreen_PresentationInterval, D3DPRESENT_INTERVAL_DEFAULT);
  // The interval is remembered for full screen but kept out of the windowed parameters.
  EXPECT_EQ(D3DCore.Interval, 2u);
  EXPECT_EQ(D3DCore.DisplayOption, 1);
  // The HUD's record sees the option at once, before any viewport is set again.
  EXPECT_EQ(D3DCore.CurrentViewportInfo.DisplayOption, 1);
  D3DCore.SetPresentInterval(true, 2, 0, 0, D3DMULTISAMPLE_NONE);
  EXPECT_EQ(D3DCore.CurrentViewportInfo.DisplayOption, 0);
  const std::int32_t mode = D3DCore.FindMode(0, 0, 640, 480);
  AssertCapture asserts;
  // The reset uses the parameters set above. Direct3D 8 refuses a windowed reset with any interval
  // but the default, so a leaked interval of 2 would show up as a report.
  D3DCore.ChangeDisplayMode(0, 0, mode, 0, 0);
  EXPECT_EQ(asserts.count(), 0u);
}

TEST_F(CoreTest, WindowedRequestOnADesktopWithoutDepthExitsWithCodeOne) {
  ASSERT_TRUE(start());
  Device* first = DXSetup.Adapters.Head->Devices.Head;
  first->DesktopMode.ZBuffers.DeleteAll();
  // GoogleTest runs the statement in a child process, so the exit does not end the test run. The
  // empty pattern accepts any error output. The desktop list was emptied before this, in the
  // parent as well, and stays so until the next enumeration.
  EXPECT_EXIT(D3DCore.SelectDevice(0, 0, 0, 0, 0, 0, false, 0, 0, D3DMULTISAMPLE_NONE),
              ::testing::ExitedWithCode(1), "");
}

}  // namespace device_test
