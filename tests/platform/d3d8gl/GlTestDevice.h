#pragma once
// A Direct3D 8 device drawing through the GL back end on an EGL offscreen context, and
// reading its pictures back through Present and GetFrontBuffer. Tests skip (with the
// reason) only where EGL cannot make a context.
#include "platform/d3d8/D3D8.h"
#include "platform/d3d8gl/GlContext.h"
#include "platform/d3d8gl/GlSystem.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace testing_support {

struct Rgba {
  int r, g, b, a;
};

inline Rgba unpack(std::uint32_t argb) {
  return Rgba{static_cast<int>((argb >> 16) & 0xFF), static_cast<int>((argb >> 8) & 0xFF),
              static_cast<int>(argb & 0xFF), static_cast<int>(argb >> 24)};
}

// Pre-transformed vertex with a colour and one 2D texture coordinate.
struct ScreenVertex {
  float x, y, z, rhw;
  DWORD colour;
  float u, v;
};
constexpr DWORD kScreenFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

class GlDeviceTest : public ::testing::Test {
 protected:
  static constexpr UINT kWidth = 64;
  static constexpr UINT kHeight = 64;

  void SetUp() override {
    std::string whyNot;
    d3d8gl::GlPlatform* platform = d3d8gl::offscreenPlatform(&whyNot);
    if (platform == nullptr) GTEST_SKIP() << "EGL cannot make an OpenGL context here: " << whyNot;
    system_ = std::make_unique<d3d8gl::GlSystem>(*platform);
    d3d8::installSystemBackEnd(system_.get());
    d3d = Direct3DCreate8(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    openDevice();
  }

  // Releases the device and makes a new one with the same parameters, as a new run would.
  void reopen() {
    if (front_) front_->Release();
    front_ = nullptr;
    ASSERT_EQ(device->Release(), 0u);
    device = nullptr;
    openDevice();
  }

  void openDevice() {
    D3DPRESENT_PARAMETERS p = params();
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &device), D3D_OK);
    backEnd = system_->lastDevice();
    D3DDISPLAYMODE desktop;
    d3d->GetAdapterDisplayMode(0, &desktop);
    ASSERT_EQ(device->CreateImageSurface(desktop.Width, desktop.Height, D3DFMT_A8R8G8B8, &front_), D3D_OK);
    frontWidth_ = desktop.Width;
  }

  void TearDown() override {
    if (front_) front_->Release();
    if (device) {
      EXPECT_EQ(device->Release(), 0u);
    }
    if (d3d) {
      EXPECT_EQ(d3d->Release(), 0u);
    }
    d3d8::installSystemBackEnd(nullptr);
    system_.reset();
  }

  virtual D3DPRESENT_PARAMETERS params() const {
    D3DPRESENT_PARAMETERS p{};
    p.BackBufferWidth = kWidth;
    p.BackBufferHeight = kHeight;
    p.BackBufferFormat = D3DFMT_X8R8G8B8;
    p.BackBufferCount = 1;
    p.SwapEffect = D3DSWAPEFFECT_DISCARD;
    p.Windowed = TRUE;
    p.EnableAutoDepthStencil = TRUE;
    p.AutoDepthStencilFormat = D3DFMT_D24S8;
    return p;
  }

  // Presents and reads the front buffer; pixels()[y * kWidth + x] afterwards.
  void presentAndRead() {
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    ASSERT_EQ(device->GetFrontBuffer(front_), D3D_OK);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(front_->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    pixels_.assign(kWidth * kHeight, 0);
    for (UINT y = 0; y < kHeight; ++y)
      std::memcpy(&pixels_[y * kWidth], static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch, kWidth * 4);
    front_->UnlockRect();
  }

  std::uint32_t pixel(UINT x, UINT y) const { return pixels_[y * kWidth + x]; }
  Rgba rgba(UINT x, UINT y) const { return unpack(pixel(x, y)); }

  // Draws one pre-transformed quad covering [x0, x1) x [y0, y1) with texture coordinates 0..1.
  void drawQuad(float x0, float y0, float x1, float y1, DWORD colour, float z = 0.5f, float u1 = 1.0f,
                float v1 = 1.0f) {
    const ScreenVertex v[4] = {{x0, y0, z, 1, colour, 0, 0},
                               {x1, y0, z, 1, colour, u1, 0},
                               {x0, y1, z, 1, colour, 0, v1},
                               {x1, y1, z, 1, colour, u1, v1}};
    ASSERT_EQ(device->SetVertexShader(kScreenFvf), D3D_OK);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(ScreenVertex)), D3D_OK);
  }

  void clear(D3DCOLOR colour) {
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, colour, 1.0f, 0), D3D_OK);
  }

  IDirect3D8* d3d = nullptr;
  IDirect3DDevice8* device = nullptr;
  d3d8gl::GlDevice* backEnd = nullptr;

 private:
  std::unique_ptr<d3d8gl::GlSystem> system_;
  IDirect3DSurface8* front_ = nullptr;
  UINT frontWidth_ = 0;
  std::vector<std::uint32_t> pixels_;
};

// Colours within `tolerance` levels per channel.
inline ::testing::AssertionResult near(Rgba got, Rgba want, int tolerance = 3) {
  auto d = [](int a, int b) { return a > b ? a - b : b - a; };
  if (d(got.r, want.r) <= tolerance && d(got.g, want.g) <= tolerance && d(got.b, want.b) <= tolerance)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got (" << got.r << ", " << got.g << ", " << got.b << ") want (" << want.r
                                       << ", " << want.g << ", " << want.b << ")";
}

}  // namespace testing_support
