// Clear, present and read back; coverage, fill rule and shading of pre-transformed
// triangles; the program cache.
#include "GlTestDevice.h"

namespace {

using testing_support::GlDeviceTest;
using testing_support::near;
using testing_support::Rgba;
using testing_support::ScreenVertex;

TEST_F(GlDeviceTest, ClearedRectanglesShowAfterPresent) {
  clear(0xFF102030);
  const D3DRECT box{8, 4, 16, 12};
  ASSERT_EQ(device->Clear(1, &box, D3DCLEAR_TARGET, 0xFFFF8000, 1.0f, 0), D3D_OK);
  presentAndRead();
  EXPECT_TRUE(near(rgba(0, 0), {0x10, 0x20, 0x30, 255}, 0));
  EXPECT_TRUE(near(rgba(8, 4), {255, 128, 0, 255}, 0));     // top-left corner of the box: row 4 from the top
  EXPECT_TRUE(near(rgba(15, 11), {255, 128, 0, 255}, 0));
  EXPECT_TRUE(near(rgba(16, 11), {0x10, 0x20, 0x30, 255}, 0));
  EXPECT_TRUE(near(rgba(15, 12), {0x10, 0x20, 0x30, 255}, 0));
}

TEST_F(GlDeviceTest, PretransformedQuadCoversExactlyItsPixels) {
  clear(0xFF000000);
  device->SetRenderState(D3DRS_LIGHTING, FALSE);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  ASSERT_EQ(device->BeginScene(), D3D_OK);
  // Edges on integer coordinates: pixels 10..19 x 5..14 have their centres inside.
  drawQuad(10, 5, 20, 15, 0xFFFFFFFF);
  ASSERT_EQ(device->EndScene(), D3D_OK);
  presentAndRead();
  for (UINT y = 0; y < kHeight; ++y)
    for (UINT x = 0; x < kWidth; ++x) {
      const bool inside = x >= 10 && x < 20 && y >= 5 && y < 15;
      ASSERT_EQ(rgba(x, y).r, inside ? 255 : 0) << x << ", " << y;
    }
}

}  // namespace
