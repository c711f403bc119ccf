// The collision debug display drawn for real: on an EGL offscreen context through the GL
// back end, pixel probes find the red line where it was aimed and a cylinder's three axes in
// their colours.
#include "D3DCore8/D3DCore.h"
#include "GameObjects/CollisionCylinder.h"
#include "GameObjects/CollisionDebugView.h"
#include "GlTestDevice.h"
#include "global/ProjectData.h"
#include "support/AssertCapture.h"

namespace collision_debug_gl_test {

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

namespace {
// Whether any pixel within one of (x, y) has the colour.
template <typename Probe>
bool seenAround(Probe probe, int x, int y, Rgba want) {
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx)
      if (near(probe(x + dx, y + dy), want)) return true;
  return false;
}
}  // namespace

// World x, y and z land on the screen along +x, +y and down-left, so that each of the three
// 500-unit axis lines shows; half a pixel's offset keeps the lines on pixel centres.
TEST_F(CollisionDebugGlTest, ACylindersAxesAreRedGreenAndBlueAlongItsRows) {
  const float a = 1.0f / 600.0f, half = 1.0f / 64.0f;
  D3DMATRIX identity{};
  identity._11 = identity._22 = identity._33 = identity._44 = 1.0f;
  D3DMATRIX projection{};
  projection._11 = a;
  projection._22 = a;
  projection._31 = -0.6f * a;
  projection._32 = -0.6f * a;
  projection._41 = half;
  projection._42 = half;
  projection._43 = 0.5f;
  projection._44 = 1.0f;
  ASSERT_EQ(device->SetTransform(D3DTS_VIEW, &identity), D3D_OK);
  ASSERT_EQ(device->SetTransform(D3DTS_PROJECTION, &projection), D3D_OK);
  getProjData()->setDebugViewer(Vector3(-100, 0, 0), Vector3(1, 0, 0));
  Vector3 owner(0, 0, 0);
  CCollisionCylinder c;
  c.position = &owner;  // the identity frame: rows x, y, z
  c.radius = 20;
  c.height = 100;
  clear(0xFF000000);
  ASSERT_EQ(device->BeginScene(), D3D_OK);
  {
    testing_support::AssertCapture asserts;  // no debug model loaded: reported, the axes still drawn
    c.renderDebug();
  }
  ASSERT_EQ(device->EndScene(), D3D_OK);
  presentAndRead();
  resetProjData();
  // Clip (u, v) is pixel ((u + 1) x 32, (1 - v) x 32); the offset puts the origin on (32.5, 31.5).
  auto probe = [this](int x, int y) {
    return x < 0 || y < 0 || x >= static_cast<int>(kWidth) || y >= static_cast<int>(kHeight)
               ? Rgba{0, 0, 0, 255}
               : rgba(static_cast<UINT>(x), static_cast<UINT>(y));
  };
  const Rgba red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255}, black{0, 0, 0, 255};
  // Halfway along each axis (250 units): x to clip (0.43, 0.02), y to (0.02, 0.43), z to (-0.23, -0.23).
  EXPECT_TRUE(seenAround(probe, 46, 31, red));
  EXPECT_TRUE(seenAround(probe, 32, 18, green));
  EXPECT_TRUE(seenAround(probe, 25, 39, blue));
  // Each colour only along its own axis.
  EXPECT_FALSE(seenAround(probe, 46, 31, green) || seenAround(probe, 46, 31, blue));
  EXPECT_FALSE(seenAround(probe, 32, 18, red) || seenAround(probe, 25, 39, red));
  // The lines end at 500 units (clip 0.85): nothing further out along x or y.
  EXPECT_TRUE(near(probe(61, 31), black));
  EXPECT_TRUE(near(probe(32, 2), black));
}

}  // namespace collision_debug_gl_test
