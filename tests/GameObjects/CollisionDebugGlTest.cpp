// The collision debug line drawn for real: on an EGL offscreen context through the GL back
// end, a pixel probe finds the red line where it was aimed.
#include "D3DCore8/D3DCore.h"
#include "GameObjects/CollisionDebugView.h"
#include "GlTestDevice.h"

using testing_support::GlDeviceTest;
using testing_support::near;
using testing_support::Rgba;

class CollisionDebugGlTest : public GlDeviceTest {
 protected:
  void SetUp() override {
    GlDeviceTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    saved = DXInterface.ID3DDevice;
    DXInterface.ID3DDevice = device;
    D3DCore.InvalidateStateCaches();
  }
  void TearDown() override {
    DXInterface.ID3DDevice = saved;
    D3DCore.InvalidateStateCaches();
    GlDeviceTest::TearDown();
  }
  IDirect3DDevice8* saved = nullptr;
};

TEST_F(CollisionDebugGlTest, TheRedLineLandsWhereItWasAimed) {
  // Identity view and projection: world x and y are clip coordinates.
  D3DMATRIX identity{};
  identity._11 = identity._22 = identity._33 = identity._44 = 1.0f;
  ASSERT_EQ(device->SetTransform(D3DTS_WORLD, &identity), D3D_OK);
  ASSERT_EQ(device->SetTransform(D3DTS_VIEW, &identity), D3D_OK);
  ASSERT_EQ(device->SetTransform(D3DTS_PROJECTION, &identity), D3D_OK);
  clear(0xFF000000);
  ASSERT_EQ(device->BeginScene(), D3D_OK);
  // From the left edge along +x, a little below the middle: a horizontal line across.
  renderDebugLine(Vector3(-1.0f, -0.25f, 0.5f), Vector3(1.0f, 0.0f, 0.0f), 0);
  ASSERT_EQ(device->EndScene(), D3D_OK);
  presentAndRead();
  // y = -0.25 is 5/8 of the way down the 64-pixel target.
  int redInRow = 0;
  for (UINT x = 0; x < kWidth; ++x)
    for (UINT y = 38; y <= 41; ++y)
      if (near(rgba(x, y), Rgba{255, 0, 0, 255})) {
        ++redInRow;
        break;
      }
  EXPECT_GT(redInRow, static_cast<int>(kWidth) - 4);
  // Nothing red far from it.
  for (UINT x = 0; x < kWidth; x += 7) EXPECT_TRUE(near(rgba(x, 10), Rgba{0, 0, 0, 255})) << x;
}
