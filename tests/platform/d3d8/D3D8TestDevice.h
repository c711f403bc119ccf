#pragma once
// A headless device for the tests of the Direct3D 8 substitute and its users.
#include "platform/d3d8/D3D8.h"
#include "platform/d3d8/D3D8Headless.h"

#include <gtest/gtest.h>

namespace testing_support {

inline D3DPRESENT_PARAMETERS windowedParams(UINT width = 640, UINT height = 480) {
  D3DPRESENT_PARAMETERS p{};
  p.BackBufferWidth = width;
  p.BackBufferHeight = height;
  p.BackBufferFormat = D3DFMT_X8R8G8B8;  // the headless desktop format
  p.BackBufferCount = 1;
  p.SwapEffect = D3DSWAPEFFECT_DISCARD;
  p.Windowed = TRUE;
  p.EnableAutoDepthStencil = TRUE;
  p.AutoDepthStencilFormat = D3DFMT_D24S8;
  return p;
}

// Makes the interface and a device; checks at the end that everything was given back.
class HeadlessDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    d3d8::headless().restoreDefaults();
    d3d = Direct3DCreate8(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    D3DPRESENT_PARAMETERS p = windowedParams();
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, behaviour(), &p, &device), D3D_OK);
    backEnd = d3d8::headless().lastDevice();
  }
  void TearDown() override {
    if (device) {
      EXPECT_EQ(device->Release(), 0u);
    }
    if (d3d) {
      EXPECT_EQ(d3d->Release(), 0u);
    }
    EXPECT_EQ(d3d8::liveObjectCount(), 0);
    d3d8::headless().restoreDefaults();
  }
  virtual DWORD behaviour() const { return D3DCREATE_HARDWARE_VERTEXPROCESSING; }

  IDirect3D8* d3d = nullptr;
  IDirect3DDevice8* device = nullptr;
  d3d8::HeadlessDevice* backEnd = nullptr;
};

}  // namespace testing_support
