// A scripted device loss: LOST, then NOTRESET, then OK; seen by the device's users, the
// window and the keyboard and mouse.
#include "CoreFixture.h"
#include "InputProbe.h"
#include "utility/InputDevices.h"

#include <string>
#include <vector>

namespace device_loss_test {

using inputprobe::keyboardAcquired;
using inputprobe::mouseAcquired;
using testing_support::AssertCapture;

namespace {

// A subsystem with a default-pool buffer of its own that it gives back in its release
// callback and makes again in its restore callback, as the effects' buffers do.
// The callbacks in the order they ran.
std::vector<std::string> callbackLog;

struct Registrant {
  IDirect3DVertexBuffer8* buffer = nullptr;
  bool releaseInCallback = true;
  int releases = 0, restores = 0;
  // What the device wrapper had done by the time each callback ran.
  bool dynamicBuffersGoneAtRelease = false;
  bool debugHandleClearedAtRelease = false;
  bool lostFlagClearedAtRestore = false;
  bool dynamicBuffersBackAtRestore = false;
  bool debugHandleBackAtRestore = false;
  DWORD forcedStateAtRestore = 0;
} registrant;

void makeBuffer() {
  const HRESULT hr = D3DCore.CreateVertexBuffer(1024, D3DUSAGE_WRITEONLY, D3DFVF_XYZ, D3DPOOL_DEFAULT,
                                                &registrant.buffer);
  ASSERT_EQ(hr, D3D_OK);
}

void onRelease() {
  callbackLog.push_back("kind0");
  ++registrant.releases;
  registrant.dynamicBuffersGoneAtRelease =
      D3DCore.DynamicIndexBuffer8.IB == nullptr && D3DCore.DynamicVertexBuffer8[0].VB == nullptr;
  registrant.debugHandleClearedAtRelease = D3DCore.DebugPrintVertexBuffer == -1;
  if (registrant.releaseInCallback) SafeRelease(&registrant.buffer);
}

void onRestore() {
  callbackLog.push_back("kind1");
  ++registrant.restores;
  registrant.lostFlagClearedAtRestore = !D3DCore.DeviceLost && !WinCore.deviceLost;
  registrant.dynamicBuffersBackAtRestore =
      D3DCore.DynamicIndexBuffer8.IB != nullptr && D3DCore.DynamicVertexBuffer8[0].VB != nullptr;
  registrant.debugHandleBackAtRestore = D3DCore.DebugPrintVertexBuffer >= 0;
  DXInterface.ID3DDevice->GetRenderState(D3DRS_ALPHABLENDENABLE, &registrant.forcedStateAtRestore);
  makeBuffer();
}

class DeviceLoss : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    registrant = Registrant{};
    ASSERT_TRUE(inputprobe::start(window));
  }
  void TearDown() override {
    inputprobe::stop();
    SafeRelease(&registrant.buffer);
    CoreTest::TearDown();
  }
  void startDevice(bool fullScreen) {
    ASSERT_TRUE(start());
    ASSERT_TRUE(createDevice(800, 600, 32, fullScreen));
    makeBuffer();
    D3DCore.AddCallback(&handles[0], D3DCORE_RELEASE, onRelease);
    D3DCore.AddCallback(&handles[1], D3DCORE_RESTORE, onRestore);
    // A forced state survives the reset; the render defaults save it.
    D3DCore.ForceRenderState(D3DRS_ALPHABLENDENABLE, 1);
    D3DCore.SaveRenderStates();
    callbackLog.clear();
  }
  std::vector<platform::DrawOp> drawn() const { return platform::headlessWindowBackend().drawing(window); }

  D3DCoreHandle handles[2];
};

// The lost-device picture on a client area of width x height: black, with a white cross.
void expectLostPicture(const std::vector<platform::DrawOp>& ops, LONG width, LONG height) {
  ASSERT_EQ(ops.size(), 3u);
  EXPECT_EQ(ops[0].kind, platform::DrawOp::FILL);
  EXPECT_EQ(ops[0].colour, RGB(0, 0, 0));
  EXPECT_EQ(ops[0].rect.left, 0);
  EXPECT_EQ(ops[0].rect.top, 0);
  EXPECT_EQ(ops[0].rect.right, width);
  EXPECT_EQ(ops[0].rect.bottom, height);
  struct Line {
    LONG x0, y0, x1, y1;
  } lines[] = {{0, 0, width, height}, {width - 1, 0, -1, height}};
  for (int i = 0; i < 2; ++i) {
    const platform::DrawOp& op = ops[1 + i];
    EXPECT_EQ(op.kind, platform::DrawOp::LINE);
    EXPECT_EQ(op.colour, RGB(255, 255, 255));
    EXPECT_EQ(op.from.x, lines[i].x0);
    EXPECT_EQ(op.from.y, lines[i].y0);
    EXPECT_EQ(op.to.x, lines[i].x1);
    EXPECT_EQ(op.to.y, lines[i].y1);
  }
}

}  // namespace

TEST_F(DeviceLoss, LostNotResetOkReleasesOnceAndRestoresInOrder) {
  startDevice(true);
  AssertCapture asserts;
  device()->loseDevice(1);

  // LOST: released once, input given up, the window told.
  EXPECT_FALSE(D3DCore.CheckDeviceState());
  EXPECT_EQ(registrant.releases, 1);
  EXPECT_EQ(registrant.restores, 0);
  EXPECT_TRUE(registrant.dynamicBuffersGoneAtRelease);
  EXPECT_TRUE(registrant.debugHandleClearedAtRelease);
  EXPECT_TRUE(D3DCore.DeviceLost);
  EXPECT_TRUE(WinCore.deviceLost);
  EXPECT_TRUE(drawn().empty());  // full screen: no window picture

  // NOTRESET: Reset goes through only because nothing of the default pool is alive.
  EXPECT_TRUE(D3DCore.CheckDeviceState());
  EXPECT_EQ(registrant.releases, 1);
  EXPECT_EQ(registrant.restores, 1);
  EXPECT_FALSE(D3DCore.DeviceLost);
  EXPECT_FALSE(WinCore.deviceLost);
  EXPECT_TRUE(registrant.lostFlagClearedAtRestore);
  EXPECT_TRUE(registrant.dynamicBuffersBackAtRestore);
  EXPECT_TRUE(registrant.debugHandleBackAtRestore);
  // The forced states come back after the kind-1 callbacks.
  EXPECT_EQ(registrant.forcedStateAtRestore, 0u);
  DWORD alpha = 0;
  DXInterface.ID3DDevice->GetRenderState(D3DRS_ALPHABLENDENABLE, &alpha);
  EXPECT_EQ(alpha, 1u);
  EXPECT_EQ(D3DCore.CurrentPalette, 0);
  EXPECT_NE(registrant.buffer, nullptr);

  const std::vector<std::string> expected = {"kind0", "kind1"};
  EXPECT_EQ(callbackLog, expected);
  EXPECT_EQ(D3DCore.LastPassStates, nullptr);

  // OK: nothing more happens.
  EXPECT_TRUE(D3DCore.CheckDeviceState());
  EXPECT_EQ(registrant.releases, 1);
  EXPECT_EQ(registrant.restores, 1);
  EXPECT_EQ(asserts.count(), 0u);
}

TEST_F(DeviceLoss, TwoLostChecksReleaseGiveUpTheInputAndPaintOnlyOnce) {
  startDevice(false);
  platform::headlessWindowBackend().clearDrawing();
  device()->loseDevice(2);
  EXPECT_FALSE(D3DCore.CheckDeviceState());
  EXPECT_FALSE(keyboardAcquired());
  // Meanwhile the window is activated again, and the keyboard with it.
  keyboardAcquire();
  EXPECT_FALSE(D3DCore.CheckDeviceState());
  EXPECT_EQ(registrant.releases, 1);
  EXPECT_TRUE(keyboardAcquired());
  EXPECT_FALSE(mouseAcquired());
  expectLostPicture(drawn(), 800, 600);
  EXPECT_TRUE(D3DCore.CheckDeviceState());
  EXPECT_EQ(registrant.releases, 1);
  EXPECT_EQ(registrant.restores, 1);
}

TEST_F(DeviceLoss, ABufferKeptThroughTheLossMakesTheResetFailAndTheDeviceStaysLost) {
  startDevice(true);
  registrant.releaseInCallback = false;
  device()->loseDevice(0);
  AssertCapture asserts;
  EXPECT_FALSE(D3DCore.CheckDeviceState());
  EXPECT_TRUE(asserts.sawExpression("false"));
  EXPECT_TRUE(D3DCore.DeviceLost);
  EXPECT_TRUE(WinCore.deviceLost);
  EXPECT_EQ(registrant.restores, 0);

  // Once the buffer is given back, the next check resets without releasing again.
  SafeRelease(&registrant.buffer);
  EXPECT_TRUE(D3DCore.CheckDeviceState());
  EXPECT_EQ(registrant.releases, 1);
  EXPECT_EQ(registrant.restores, 1);
  EXPECT_FALSE(D3DCore.DeviceLost);
  EXPECT_FALSE(WinCore.deviceLost);
}

TEST_F(DeviceLoss, WindowedLossPaintsTheWindowAndFollowsTheRebuiltDesktopDepthList) {
  startDevice(false);
  platform::headlessWindowBackend().clearDrawing();
  device()->loseDevice(1);
  EXPECT_FALSE(D3DCore.CheckDeviceState());
  EXPECT_TRUE(WinCore.deviceLost);
  expectLostPicture(drawn(), 800, 600);
  EXPECT_TRUE(D3DCore.CheckDeviceState());
  EXPECT_FALSE(WinCore.deviceLost);
  Device* first = DXSetup.Adapters.Head->Devices.Head;
  // The desktop's depth records were made anew: nothing points at the old ones.
  EXPECT_EQ(D3DCore.ActualZFormat, first->DesktopMode.ZBuffers.Head);
  EXPECT_EQ(D3DCore.ZBufferSearchList, first->DesktopMode.ZBuffers.Head);
  EXPECT_EQ(D3DCore.PresentParams.AutoDepthStencilFormat, first->DesktopMode.ZBuffers.Head->Format);
  D3DCore::OverlayLine lines[32];
  EXPECT_GT(D3DCore.BuildStatsOverlay(lines, 32), 0);
  EXPECT_EQ(registrant.restores, 1);
}

TEST_F(DeviceLoss, StateCachesDoNotTrustStatesFromBeforeTheReset) {
  startDevice(true);
  D3DCore.SetRenderState(D3DRS_ZWRITEENABLE, 0);
  device()->loseDevice(0);
  EXPECT_TRUE(D3DCore.CheckDeviceState());
  // The reset put the device's default back; the same value must reach it again.
  DWORD value = 99;
  DXInterface.ID3DDevice->GetRenderState(D3DRS_ZWRITEENABLE, &value);
  EXPECT_EQ(value, 1u);
  D3DCore.SetRenderState(D3DRS_ZWRITEENABLE, 0);
  DXInterface.ID3DDevice->GetRenderState(D3DRS_ZWRITEENABLE, &value);
  EXPECT_EQ(value, 0u);
}

TEST_F(DeviceLoss, KeyboardAndMouseAreGivenUpWhileLostAndTakenBackAfterTheReset) {
  startDevice(true);
  device()->loseDevice(2);
  EXPECT_FALSE(D3DCore.CheckDeviceState());
  EXPECT_FALSE(keyboardAcquired());
  EXPECT_FALSE(mouseAcquired());
  EXPECT_FALSE(D3DCore.CheckDeviceState());  // lost still: nothing is taken back yet
  EXPECT_FALSE(keyboardAcquired());
  EXPECT_FALSE(mouseAcquired());

  EXPECT_TRUE(D3DCore.CheckDeviceState());
  EXPECT_TRUE(keyboardAcquired());
  EXPECT_TRUE(mouseAcquired());
}

TEST_F(DeviceLoss, ADesktopThatCannotBeRenderedToKeepsTheWindowedDeviceLost) {
  startDevice(false);
  platform::headlessWindowBackend().clearDrawing();
  d3d8::headless().adapters[0].depthFormats.clear();
  device()->loseDevice(0);  // straight to NOTRESET
  EXPECT_FALSE(D3DCore.CheckDeviceState());
  EXPECT_TRUE(D3DCore.DeviceLost);
  EXPECT_TRUE(WinCore.deviceLost);
  EXPECT_EQ(registrant.releases, 1);
  EXPECT_FALSE(keyboardAcquired());
  expectLostPicture(drawn(), 800, 600);
  EXPECT_FALSE(D3DCore.CheckDeviceState());
  EXPECT_EQ(drawn().size(), 3u);  // painted when it went, not at every check
}

TEST_F(DeviceLoss, AnotherFailureReleasesOnceUntilTheResourcesAreRestored) {
  startDevice(true);
  AssertCapture asserts;
  device()->failCooperativeLevel(3, D3DERR_DRIVERINTERNALERROR);
  // Neither lost nor waiting for a reset: the frame goes on, without releasing again.
  for (int check = 0; check < 3; ++check) EXPECT_TRUE(D3DCore.CheckDeviceState());
  EXPECT_EQ(registrant.releases, 1);
  EXPECT_FALSE(D3DCore.DeviceLost);
  EXPECT_FALSE(WinCore.deviceLost);
  EXPECT_EQ(D3DCore.DynamicIndexBuffer8.IB, nullptr);

  // A mode change finds them released already and brings them back.
  const std::int32_t mode = D3DCore.FindMode(0, 0, 800, 600);
  D3DCore.ChangeDisplayMode(0, 0, mode, D3DCore.FindModeDepth(0, 0, mode, 32), 0);
  EXPECT_EQ(registrant.releases, 1);
  EXPECT_EQ(registrant.restores, 1);
  EXPECT_NE(D3DCore.DynamicIndexBuffer8.IB, nullptr);

  // Restored resources are released again by the next failure, and by a loss after it
  // only once.
  device()->failCooperativeLevel(1, D3DERR_DRIVERINTERNALERROR);
  EXPECT_TRUE(D3DCore.CheckDeviceState());
  device()->loseDevice(1);
  EXPECT_FALSE(D3DCore.CheckDeviceState());
  EXPECT_EQ(registrant.releases, 2);
  EXPECT_TRUE(D3DCore.CheckDeviceState());
  EXPECT_EQ(registrant.restores, 2);
  EXPECT_EQ(asserts.count(), 0u);
}

TEST_F(DeviceLoss, ABufferAskedForWhileLostIsMadeByTheRestore) {
  startDevice(true);
  AssertCapture asserts;
  device()->loseDevice(1);
  EXPECT_FALSE(D3DCore.CheckDeviceState());

  // A new vertex format during loading: the record is kept, its buffer waits.
  const std::int32_t handle = D3DCore.GetDynamicVB(D3DFVF_XYZ | D3DFVF_DIFFUSE);
  ASSERT_GE(handle, 0);
  DynamicVB* vb = D3DCore.DynamicVBFor(handle);
  ASSERT_NE(vb, nullptr);
  EXPECT_EQ(vb->VB, nullptr);
  EXPECT_EQ(vb->Lock(3), nullptr) << "nothing to write into while lost";
  EXPECT_EQ(D3DCore.GetDynamicVB(D3DFVF_XYZ | D3DFVF_DIFFUSE), handle);

  // The Reset goes through and the restore makes the buffer with the others.
  EXPECT_TRUE(D3DCore.CheckDeviceState());
  EXPECT_FALSE(D3DCore.DeviceLost);
  EXPECT_EQ(registrant.restores, 1);
  ASSERT_NE(vb->VB, nullptr);
  EXPECT_EQ(vb->MaxVertices, 12000u);
  EXPECT_STREQ(vb->Name, "XYZ+DIFFUSE");
  ASSERT_NE(vb->Lock(3), nullptr);
  vb->Unlock();
  EXPECT_EQ(asserts.count(), 0u);
}

TEST_F(DeviceLoss, AfterAnotherFailureABufferAskedForAndAModeChangeLeaveNothingBehind) {
  startDevice(true);
  AssertCapture asserts;
  device()->failCooperativeLevel(1, D3DERR_DRIVERINTERNALERROR);
  EXPECT_TRUE(D3DCore.CheckDeviceState());
  EXPECT_EQ(registrant.releases, 1);
  const int alive = d3d8::liveObjectCount();

  const std::int32_t handle = D3DCore.GetDynamicVB(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
  ASSERT_GE(handle, 0);
  EXPECT_EQ(D3DCore.DynamicVBFor(handle)->VB, nullptr);
  EXPECT_EQ(d3d8::liveObjectCount(), alive);

  const std::int32_t mode = D3DCore.FindMode(0, 0, 1024, 768);
  D3DCore.ChangeDisplayMode(0, 0, mode, D3DCore.FindModeDepth(0, 0, mode, 32), 0);
  EXPECT_FALSE(D3DCore.DeviceLost);
  EXPECT_EQ(device()->width(), 1024u);
  EXPECT_EQ(registrant.restores, 1);
  EXPECT_NE(D3DCore.DynamicVBFor(handle)->VB, nullptr);
  EXPECT_NE(D3DCore.DynamicIndexBuffer8.IB, nullptr);
  // Every dynamic buffer and the registrant's buffer once, nothing more.
  EXPECT_EQ(d3d8::liveObjectCount(), alive + static_cast<int>(D3DCore.TotalDynamicVertexBuffers8) + 2);

  // The next loss releases everything again, and its Reset is not refused.
  device()->loseDevice(0);
  EXPECT_TRUE(D3DCore.CheckDeviceState());
  EXPECT_EQ(registrant.restores, 2);
  EXPECT_EQ(asserts.count(), 0u);
}

TEST_F(DeviceLoss, ADesktopFormatChangedWhileLostIsFollowedByTheReset) {
  startDevice(false);
  AssertCapture asserts;
  device()->loseDevice(1);
  EXPECT_FALSE(D3DCore.CheckDeviceState());
  d3d8::headless().adapters[0].desktop.Format = D3DFMT_R5G6B5;

  EXPECT_TRUE(D3DCore.CheckDeviceState());
  EXPECT_FALSE(D3DCore.DeviceLost);
  EXPECT_EQ(registrant.restores, 1);
  EXPECT_EQ(D3DCore.PresentParams.BackBufferFormat, D3DFMT_R5G6B5);
  EXPECT_EQ(device()->params().BackBufferFormat, D3DFMT_R5G6B5);
  D3DDISPLAYMODE shown{};
  ASSERT_EQ(DXInterface.ID3DDevice->GetDisplayMode(&shown), D3D_OK);
  EXPECT_EQ(shown.Format, D3DFMT_R5G6B5);
  EXPECT_EQ(asserts.count(), 0u);
}

TEST_F(DeviceLoss, AFailedModeChangeResetLeavesTheDeviceLostUntilALaterResetRestoresIt) {
  startDevice(true);
  AssertCapture asserts;
  d3d8::headless().faults.resetFailures = 1;
  const std::int32_t mode = D3DCore.FindMode(0, 0, 1024, 768);
  D3DCore.ChangeDisplayMode(0, 0, mode, D3DCore.FindModeDepth(0, 0, mode, 32), 0);
  EXPECT_TRUE(asserts.sawExpression("Err == D3D_OK"));
  // Lost as the device is: nothing was made on it, nothing is drawn.
  EXPECT_TRUE(D3DCore.DeviceLost);
  EXPECT_TRUE(WinCore.deviceLost);
  EXPECT_EQ(registrant.releases, 1);
  EXPECT_EQ(registrant.restores, 0);
  EXPECT_EQ(D3DCore.DynamicIndexBuffer8.IB, nullptr);
  EXPECT_EQ(DXInterface.ID3DDevice->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);

  // The next frame start resets: the resources come back once, in the new mode.
  D3DCore.BeginScene(true, false);
  EXPECT_TRUE(D3DCore.BegunScene);
  D3DCore.EndScene(false);
  EXPECT_FALSE(D3DCore.DeviceLost);
  EXPECT_EQ(registrant.releases, 1);
  EXPECT_EQ(registrant.restores, 1);
  EXPECT_EQ(device()->width(), 1024u);
  D3DVIEWPORT8 viewport{};
  ASSERT_EQ(DXInterface.ID3DDevice->GetViewport(&viewport), D3D_OK);
  EXPECT_EQ(viewport.Width, 1024u);
  EXPECT_EQ(viewport.Height, 768u);
  EXPECT_NE(D3DCore.DynamicIndexBuffer8.IB, nullptr);
  EXPECT_EQ(asserts.count(), 1u) << "the failed Reset only";
}

}  // namespace device_loss_test
