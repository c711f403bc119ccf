// A scripted device loss: LOST, then NOTRESET, then OK.
#include "CoreFixture.h"
#include "InputProbe.h"

#include <string>
#include <vector>

using testing_support::AssertCapture;

namespace {

// A subsystem with a default-pool buffer of its own that it gives back in its release
// callback and makes again in its restore callback, as the effects' buffers do.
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
  laterparts::calls().push_back("kind0");
  ++registrant.releases;
  registrant.dynamicBuffersGoneAtRelease =
      D3DCore.DynamicIndexBuffer8.IB == nullptr && D3DCore.DynamicVertexBuffer8[0].VB == nullptr;
  registrant.debugHandleClearedAtRelease = D3DCore.DebugPrintVertexBuffer == -1;
  if (registrant.releaseInCallback) SafeRelease(&registrant.buffer);
}

void onRestore() {
  laterparts::calls().push_back("kind1");
  ++registrant.restores;
  registrant.lostFlagClearedAtRestore = !D3DCore.DeviceLost && !hostlink::deviceLost();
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
  }
  void TearDown() override {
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
    laterparts::calls().clear();
  }
  D3DCoreHandle handles[2];
};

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
  EXPECT_TRUE(hostlink::deviceLost());
  EXPECT_EQ(hostlink::hostLinkState().unacquires, 1);
  EXPECT_EQ(hostlink::hostLinkState().acquires, 0);
  EXPECT_EQ(hostlink::hostLinkState().erases, 0);  // full screen: no window picture

  // NOTRESET: Reset goes through only because nothing of the default pool is alive.
  EXPECT_TRUE(D3DCore.CheckDeviceState());
  EXPECT_EQ(registrant.releases, 1);
  EXPECT_EQ(registrant.restores, 1);
  EXPECT_FALSE(D3DCore.DeviceLost);
  EXPECT_FALSE(hostlink::deviceLost());
  EXPECT_EQ(hostlink::hostLinkState().unacquires, 1);
  EXPECT_EQ(hostlink::hostLinkState().acquires, 1);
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

  const std::vector<std::string> expected = {
      "releaseVertexListBuffers", "deleteVertexShaders", "deletePixelShaders", "kind0",
      "restorePixelShaders",      "restoreVertexShaders", "restoreVertexListBuffers", "kind1",
      "reloadPalettes",           "clearCurrentMaterial"};
  EXPECT_EQ(laterparts::calls(), expected);

  // OK: nothing more happens.
  EXPECT_TRUE(D3DCore.CheckDeviceState());
  EXPECT_EQ(registrant.releases, 1);
  EXPECT_EQ(registrant.restores, 1);
  EXPECT_EQ(asserts.count(), 0u);
}

TEST_F(DeviceLoss, TwoLostChecksReleaseOnlyOnce) {
  startDevice(true);
  device()->loseDevice(2);
  EXPECT_FALSE(D3DCore.CheckDeviceState());
  EXPECT_FALSE(D3DCore.CheckDeviceState());
  EXPECT_EQ(registrant.releases, 1);
  EXPECT_EQ(hostlink::hostLinkState().unacquires, 1);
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
  EXPECT_TRUE(hostlink::deviceLost());
  EXPECT_EQ(registrant.restores, 0);

  // Once the buffer is given back, the next check resets without releasing again.
  SafeRelease(&registrant.buffer);
  EXPECT_TRUE(D3DCore.CheckDeviceState());
  EXPECT_EQ(registrant.releases, 1);
  EXPECT_EQ(registrant.restores, 1);
  EXPECT_FALSE(D3DCore.DeviceLost);
}

TEST_F(DeviceLoss, WindowedLossPaintsTheWindowAndFollowsTheRebuiltDesktopDepthList) {
  startDevice(false);
  device()->loseDevice(1);
  EXPECT_FALSE(D3DCore.CheckDeviceState());
  EXPECT_EQ(hostlink::hostLinkState().erases, 1);
  EXPECT_TRUE(D3DCore.CheckDeviceState());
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
  ASSERT_TRUE(inputprobe::start());
  startDevice(true);
  const int keyboardBefore = inputprobe::keyboardAcquireRequests();
  const int mouseBefore = inputprobe::mouseAcquireRequests();

  device()->loseDevice(1);
  EXPECT_FALSE(D3DCore.CheckDeviceState());
  // An acquired device takes no acquire request: each one counted here shows that the
  // device had been given up. The mouse's failed read asks for it back by itself.
  EXPECT_EQ(inputprobe::keyboardAcquireRequests(), keyboardBefore);
  EXPECT_FALSE(inputprobe::mouseReads());
  EXPECT_EQ(inputprobe::mouseAcquireRequests(), mouseBefore + 1);

  EXPECT_TRUE(D3DCore.CheckDeviceState());
  EXPECT_EQ(inputprobe::keyboardAcquireRequests(), keyboardBefore + 1);
  EXPECT_TRUE(inputprobe::keyboardReads());
  inputprobe::stop();
}
