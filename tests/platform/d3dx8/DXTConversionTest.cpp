/*
 * Drives D3DXLoadSurfaceFromSurface on a headless Direct3D 8 device: a test paints a source
 * picture, converts it into another surface and reads the locked result back. Compressed results
 * are decoded by squish, independently of the code under test, and judged by mean and worst
 * channel error, while the 16-bit result is checked on one exact texel. The fixture builds a
 * device per test, and tests must release their surfaces and textures before TearDown checks the
 * reference counts. The error-name test at the end needs no device.
 */
#include "platform/d3d8/D3D8Headless.h"
#include "platform/d3dx8/D3DX8.h"
#include "platform/d3dx8/DXErr8.h"

#include <gtest/gtest.h>
#include <squish.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace dxt_conversion_test {

namespace {

class DXTConversion : public ::testing::Test {
 protected:
  void SetUp() override {
    // The headless state is reached through a global accessor, so it is reset before a device is
    // built on it.
    d3d8::headless().restoreDefaults();
    d3d = Direct3DCreate8(D3D_SDK_VERSION);
    D3DPRESENT_PARAMETERS p{};
    p.BackBufferWidth = 64;
    p.BackBufferHeight = 64;
    p.BackBufferFormat = D3DFMT_X8R8G8B8;
    p.SwapEffect = D3DSWAPEFFECT_DISCARD;
    p.Windowed = TRUE;
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &device), D3D_OK);
  }
  void TearDown() override {
    // The device goes before the object that created it, and both counts must be exactly 0. A
    // surface or texture that still holds the device therefore fails the test here.
    EXPECT_EQ(device->Release(), 0u);
    EXPECT_EQ(d3d->Release(), 0u);
  }

  // A smooth A8R8G8B8 picture with an alpha ramp (opaque when asked).
  IDirect3DSurface8* source(UINT size, bool opaque) {
    IDirect3DSurface8* s = nullptr;
    EXPECT_EQ(device->CreateImageSurface(size, size, D3DFMT_A8R8G8B8, &s), D3D_OK);
    D3DLOCKED_RECT lr{};
    EXPECT_EQ(s->LockRect(&lr, nullptr, 0), D3D_OK);
    for (UINT y = 0; y < size; ++y)
      for (UINT x = 0; x < size; ++x) {
        // The ramp runs from 0 in the first column to 255 in the last, e.g. 7 * 255 / 7 at size 8.
        // Unless the picture is opaque, size must be at least 2, or this divides by zero.
        const DWORD a = opaque ? 255 : (x * 255) / (size - 1);
        // At size 64 each channel peaks at 252, so the masks never wrap. A larger picture would
        // jump from 252 back to 0, and such hard edges compress badly enough to upset the error
        // limits.
        const DWORD r = (x * 4) & 0xFF, g = (y * 4) & 0xFF, b = ((x + y) * 2) & 0xFF;
        reinterpret_cast<DWORD*>(static_cast<BYTE*>(lr.pBits) + y * lr.Pitch)[x] = D3DCOLOR_ARGB(a, r, g, b);
      }
    s->UnlockRect();
    return s;
  }

  IDirect3D8* d3d = nullptr;
  IDirect3DDevice8* device = nullptr;
};

// Mean and largest per-channel difference between the source and the decoded blocks.
void compare(IDirect3DSurface8* src, IDirect3DSurface8* dst, D3DFORMAT format, double* mean, int* worst) {
  D3DSURFACE_DESC d{};
  dst->GetDesc(&d);
  D3DLOCKED_RECT sl{}, dl{};
  src->LockRect(&sl, nullptr, D3DLOCK_READONLY);
  dst->LockRect(&dl, nullptr, D3DLOCK_READONLY);
  // Partial blocks are dropped by this division, so width and height must be multiples of 4.
  const int blocksWide = static_cast<int>(d.Width / 4);
  // A 4x4 block takes 8 bytes in DXT1 and 16 in the other two, so a row of a 64-wide level is 16
  // blocks, 128 or 256 bytes.
  const int blockBytes = format == D3DFMT_DXT1 ? 8 : 16;
  std::vector<std::uint8_t> blocks;
  for (UINT by = 0; by < d.Height / 4; ++by) {
    // The pitch of a compressed surface spans a row of blocks, not of texels. Rows are packed
    // tightly because the decoder is given no pitch.
    const auto* row = static_cast<const std::uint8_t*>(dl.pBits) + by * dl.Pitch;
    blocks.insert(blocks.end(), row, row + blocksWide * blockBytes);
  }
  std::vector<std::uint8_t> rgba(d.Width * d.Height * 4);
  const int flags = format == D3DFMT_DXT1 ? squish::kDxt1 : format == D3DFMT_DXT3 ? squish::kDxt3 : squish::kDxt5;
  squish::DecompressImage(rgba.data(), static_cast<int>(d.Width), static_cast<int>(d.Height), blocks.data(), flags);
  double total = 0;
  *worst = 0;
  for (UINT y = 0; y < d.Height; ++y)
    for (UINT x = 0; x < d.Width; ++x) {
      const DWORD s = reinterpret_cast<const DWORD*>(static_cast<const BYTE*>(sl.pBits) + y * sl.Pitch)[x];
      const std::uint8_t* p = &rgba[(y * d.Width + x) * 4];
      // squish writes bytes in the order R, G, B, A, so the A8R8G8B8 source is unpacked into that
      // order.
      const int want[4] = {static_cast<int>((s >> 16) & 0xFF), static_cast<int>((s >> 8) & 0xFF),
                           static_cast<int>(s & 0xFF), static_cast<int>(s >> 24)};
      for (int k = 0; k < 4; ++k) {
        const int diff = std::abs(want[k] - p[k]);
        total += diff;
        if (diff > *worst) *worst = diff;
      }
    }
  *mean = total / (d.Width * d.Height * 4.0);
  src->UnlockRect();
  dst->UnlockRect();
}

}  // namespace

TEST_F(DXTConversion, CompressedLevelsDecodeCloseToTheirSource) {
  const struct {
    D3DFORMAT format;
    bool opaque;
    int worstAllowed;  // 4-bit alpha of DXT3 is coarse; colours keep 5:6:5 endpoints
  } cases[] = {{D3DFMT_DXT1, true, 24}, {D3DFMT_DXT3, false, 24}, {D3DFMT_DXT5, false, 24}};
  for (const auto& c : cases) {
    SCOPED_TRACE(DXGetErrorString8(static_cast<HRESULT>(c.format)));
    IDirect3DSurface8* src = source(64, c.opaque);
    IDirect3DTexture8* tex = nullptr;
    ASSERT_EQ(device->CreateTexture(64, 64, 1, 0, c.format, D3DPOOL_MANAGED, &tex), D3D_OK);
    IDirect3DSurface8* level = nullptr;
    ASSERT_EQ(tex->GetSurfaceLevel(0, &level), D3D_OK);
    ASSERT_EQ(D3DXLoadSurfaceFromSurface(level, nullptr, nullptr, src, nullptr, nullptr, D3DX_FILTER_NONE, 0), D3D_OK);
    double mean = 0;
    int worst = 0;
    compare(src, level, c.format, &mean, &worst);
    // The mean covers 64 * 64 * 4 = 16384 samples, so one block wrong by 100 everywhere adds only
    // about 0.4. The limit on the worst sample catches that case.
    EXPECT_LT(mean, 3.0);
    EXPECT_LE(worst, c.worstAllowed);
    level->Release();
    tex->Release();
    src->Release();
  }
}

TEST_F(DXTConversion, PlainFormatsConvertChannelByChannel) {
  IDirect3DSurface8* src = source(8, false);
  IDirect3DSurface8* dst = nullptr;
  ASSERT_EQ(device->CreateImageSurface(8, 8, D3DFMT_A4R4G4B4, &dst), D3D_OK);
  ASSERT_EQ(D3DXLoadSurfaceFromSurface(dst, nullptr, nullptr, src, nullptr, nullptr, D3DX_FILTER_NONE, 0), D3D_OK);
  D3DLOCKED_RECT lr{};
  dst->LockRect(&lr, nullptr, D3DLOCK_READONLY);
  // Pitch is in bytes, so row 7 is found before the cast to WORD. Texel (7, 7) has full alpha and
  // 28 in each colour: 28 >> 4 is 1, whereas rounding 28 * 15 / 255 = 1.65 would give 2, so the
  // test pins truncation.
  const WORD last = reinterpret_cast<const WORD*>(static_cast<const BYTE*>(lr.pBits) + 7 * lr.Pitch)[7];
  EXPECT_EQ(last, 0xF111);  // a 255, r 28, g 28, b 28 -> f, 1, 1, 1
  dst->UnlockRect();
  dst->Release();
  src->Release();
}

TEST_F(DXTConversion, SizesMustMatchAndSurfacesBeUnlocked) {
  IDirect3DSurface8* src = source(16, true);
  IDirect3DSurface8* dst = nullptr;
  ASSERT_EQ(device->CreateImageSurface(8, 8, D3DFMT_DXT1, &dst), D3D_OK);
  // Null rectangles mean whole surfaces, and 16x16 does not fit 8x8 without scaling.
  EXPECT_EQ(D3DXLoadSurfaceFromSurface(dst, nullptr, nullptr, src, nullptr, nullptr, D3DX_FILTER_NONE, 0),
            D3DERR_INVALIDCALL);
  // Right and bottom are exclusive, so this quarter is 8x8 and matches the destination.
  RECT part{8, 8, 16, 16};
  EXPECT_EQ(D3DXLoadSurfaceFromSurface(dst, nullptr, nullptr, src, nullptr, &part, D3DX_FILTER_NONE, 0), D3D_OK);
  D3DLOCKED_RECT lr{};
  // The call that has just succeeded is repeated with only the lock added, so the lock alone
  // explains the refusal.
  dst->LockRect(&lr, nullptr, 0);
  EXPECT_EQ(D3DXLoadSurfaceFromSurface(dst, nullptr, nullptr, src, nullptr, &part, D3DX_FILTER_NONE, 0),
            D3DERR_INVALIDCALL);
  dst->UnlockRect();
  // Unlocked again and with equal sizes, the filter is the only thing left to refuse.
  EXPECT_EQ(D3DXLoadSurfaceFromSurface(dst, nullptr, nullptr, src, nullptr, &part, D3DX_FILTER_LINEAR, 0),
            D3DERR_INVALIDCALL);
  dst->Release();
  src->Release();
}

TEST(DXErrorNames, NamesTheCodesTheGameReports) {
  EXPECT_STREQ(DXGetErrorString8(D3D_OK), "D3D_OK");
  EXPECT_STREQ(DXGetErrorString8(D3DERR_DEVICELOST), "D3DERR_DEVICELOST");
  EXPECT_STREQ(DXGetErrorString8(D3DERR_DEVICENOTRESET), "D3DERR_DEVICENOTRESET");
  EXPECT_STREQ(DXGetErrorString8(D3DERR_OUTOFVIDEOMEMORY), "D3DERR_OUTOFVIDEOMEMORY");
  EXPECT_STREQ(DXGetErrorString8(E_OUTOFMEMORY), "E_OUTOFMEMORY");
  // An unlisted code yields a fixed text rather than null.
  EXPECT_STREQ(DXGetErrorString8(static_cast<HRESULT>(0x12345678)), "Unknown");
}

}  // namespace dxt_conversion_test
