// The counting back end: the front's rules still hold (a draw without a vertex shader is
// refused), and accepted draws, clears and presents reach the counters.
#include "D3D8TestDevice.h"
#include "platform/d3d8/D3D8Counting.h"

#include <gtest/gtest.h>

namespace d3_d8_counting_test {

namespace {

TEST(D3D8Counting, CountsWhatTheFrontAcceptsAndNothingElse) {
  d3d8::CountingSystem counting;
  d3d8::installSystemBackEnd(&counting);
  IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
  ASSERT_NE(d3d, nullptr);
  D3DPRESENT_PARAMETERS p = testing_support::windowedParams();
  IDirect3DDevice8* device = nullptr;
  ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &device), D3D_OK);
  d3d8::CountingDevice* counts = counting.lastDevice();
  ASSERT_NE(counts, nullptr);

  const float triangle[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  ASSERT_EQ(device->BeginScene(), D3D_OK);
  EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, triangle, 12), D3DERR_INVALIDCALL);  // no shader yet
  ASSERT_EQ(device->SetVertexShader(D3DFVF_XYZ), D3D_OK);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, triangle, 12), D3D_OK);
  EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3D_OK);
  ASSERT_EQ(device->EndScene(), D3D_OK);
  EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  EXPECT_EQ(counts->draws, 3u);
  EXPECT_EQ(counts->primitives, 3u);
  EXPECT_EQ(counts->clears, 1u);
  EXPECT_EQ(counts->presents, 1u);

  EXPECT_EQ(device->Release(), 0u);
  EXPECT_EQ(counting.lastDevice(), nullptr);
  EXPECT_EQ(d3d->Release(), 0u);
  d3d8::installSystemBackEnd(nullptr);
  EXPECT_EQ(d3d8::liveObjectCount(), 0);
}

}  // namespace

}  // namespace d3_d8_counting_test
