// Texture formats (DXT through the D3DX substitute, P8 through the palette), cube
// maps, address and filter modes, dynamic updates.
#include "GlTestDevice.h"

#include "platform/d3dx8/D3DX8.h"

#include <cmath>
#include <cstring>
#include <functional>

namespace gl_textures_test {

namespace {

using testing_support::GlDeviceTest;
using testing_support::near;
using testing_support::Rgba;

// Helpers for the usual sequence of a test: make a texture, clear, showTexture, drawFull,
// presentAndRead, then rgba(). Each test owns its textures and must unbind and release them,
// because TearDown expects the device's reference count to reach zero.
class GlTextureTest : public GlDeviceTest {
 protected:
  // Stage 0 shows the texture (its colour, or its alpha in all channels).
  void showTexture(IDirect3DBaseTexture8* texture, bool alpha = false) {
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetTexture(0, texture);
    // Takes the texture argument alone, so the vertex colour has no influence on the pixel.
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE | (alpha ? D3DTA_ALPHAREPLICATE : 0));
    // Point sampling gives the exact texel colour, with no blending at texel edges; tests that
    // need another filter set it after calling showTexture.
    device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
    device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
  }

  // Makes a one-level texture and calls fill once per row with a pointer to its start, stepping by
  // the locked pitch, which may be wider than the row. The caller releases the result. EXPECT is
  // used because ASSERT needs a function returning void.
  IDirect3DTexture8* makeTexture(D3DFORMAT format, UINT width, UINT height,
                                 const std::function<void(BYTE* row, UINT y)>& fill, DWORD usage = 0,
                                 D3DPOOL pool = D3DPOOL_MANAGED) {
    IDirect3DTexture8* t = nullptr;
    EXPECT_EQ(device->CreateTexture(width, height, 1, usage, format, pool, &t), D3D_OK);
    D3DLOCKED_RECT r;
    EXPECT_EQ(t->LockRect(0, &r, nullptr, 0), D3D_OK);
    for (UINT y = 0; y < height; ++y) fill(static_cast<BYTE*>(r.pBits) + y * r.Pitch, y);
    t->UnlockRect(0);
    return t;
  }

  // Stretches the texture over the whole target. Coordinates above 1 run past its edge: u1 = 2
  // shows the range 0..2, which the address mode then resolves.
  void drawFull(float u1 = 1.0f, float v1 = 1.0f) {
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    drawQuad(0, 0, kWidth, kHeight, 0xFFFFFFFF, 0.5f, u1, v1);
    ASSERT_EQ(device->EndScene(), D3D_OK);
  }
};

// Scales a channel of the given width so that its largest value becomes 255: 20 in 5 bits gives 20
// * 255 / 31 = 164.5, rounded to 165, and 40 in 6 bits gives 162.
int expand(unsigned value, unsigned bits) { return static_cast<int>(std::lround(value * 255.0 / ((1u << bits) - 1))); }

TEST_F(GlTextureTest, EveryUncompressedFormatReadsAsItsColourAndAlpha) {
  struct Case {
    D3DFORMAT format;
    DWORD texel;
    Rgba want;
  };
  // Rows for the X formats leave the unused bits clear and still expect alpha 255. The two
  // A1R5G5B5 rows cover both values of the alpha bit. In 0x8F40 each 4-bit digit is repeated:
  // alpha 8 becomes 0x88, red F becomes 0xFF and green 4 becomes 0x44.
  const Case cases[] = {
      {D3DFMT_A8R8G8B8, 0x80FF4020, {255, 0x40, 0x20, 0x80}},
      {D3DFMT_X8R8G8B8, 0x00FF4020, {255, 0x40, 0x20, 255}},
      {D3DFMT_R5G6B5, (20u << 11) | (40u << 5) | 10u, {expand(20, 5), expand(40, 6), expand(10, 5), 255}},
      {D3DFMT_X1R5G5B5, (31u << 10) | (10u << 5) | 3u, {255, expand(10, 5), expand(3, 5), 255}},
      {D3DFMT_A1R5G5B5, (31u << 10) | (10u << 5) | 3u, {255, expand(10, 5), expand(3, 5), 0}},
      {D3DFMT_A1R5G5B5, 0x8000u | (1u << 10), {expand(1, 5), 0, 0, 255}},
      {D3DFMT_A4R4G4B4, 0x8F40u, {255, 0x44, 0, 0x88}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    // The 16-bit formats keep their texel in the low half of the DWORD, which is what a two-byte
    // memcpy takes on a little-endian machine.
    const UINT bytes = c.format == D3DFMT_A8R8G8B8 || c.format == D3DFMT_X8R8G8B8 ? 4 : 2;
    IDirect3DTexture8* t = makeTexture(c.format, 4, 4, [&](BYTE* row, UINT) {
      for (UINT x = 0; x < 4; ++x) std::memcpy(row + x * bytes, &c.texel, bytes);
    });
    // The second pass shows alpha as grey, because near() compares only red, green and blue.
    for (bool alpha : {false, true}) {
      clear(0xFF000000);
      showTexture(t, alpha);
      drawFull();
      presentAndRead();
      const Rgba got = rgba(10, 10);
      if (alpha)
        EXPECT_TRUE(near(got, {c.want.a, c.want.a, c.want.a, 255}, 1));
      else
        EXPECT_TRUE(near(got, c.want, 1));
    }
    device->SetTexture(0, nullptr);
    t->Release();
  }
}

// DXT packs blocks of 4 x 4 texels, and the colour edge at x = 4 falls between two blocks, so
// every block holds one colour. Columns 10 and 50 of the target land in texels 1 and 6, one on
// each side.
TEST_F(GlTextureTest, DxtTexturesFromTheD3dxSubstitute) {
  IDirect3DSurface8* source = nullptr;
  ASSERT_EQ(device->CreateImageSurface(8, 8, D3DFMT_A8R8G8B8, &source), D3D_OK);
  D3DLOCKED_RECT r;
  ASSERT_EQ(source->LockRect(&r, nullptr, 0), D3D_OK);
  // Left half magenta with alpha 0x88, right half opaque green: colours DXT stores exactly.
  for (UINT y = 0; y < 8; ++y)
    for (UINT x = 0; x < 8; ++x)
      reinterpret_cast<DWORD*>(static_cast<BYTE*>(r.pBits) + y * r.Pitch)[x] = x < 4 ? 0x88FF00FF : 0xFF00FF00;
  source->UnlockRect();
  for (D3DFORMAT format : {D3DFMT_DXT1, D3DFMT_DXT3, D3DFMT_DXT5}) {
    SCOPED_TRACE(format);
    IDirect3DTexture8* t = nullptr;
    ASSERT_EQ(device->CreateTexture(8, 8, 1, 0, format, D3DPOOL_MANAGED, &t), D3D_OK);
    IDirect3DSurface8* level = nullptr;
    t->GetSurfaceLevel(0, &level);
    ASSERT_EQ(D3DXLoadSurfaceFromSurface(level, nullptr, nullptr, source, nullptr, nullptr, D3DX_FILTER_NONE, 0), D3D_OK);
    // GetSurfaceLevel added a reference; if it were kept, the texture would outlive its own
    // Release below.
    level->Release();
    for (bool alpha : {false, true}) {
      clear(0xFF000000);
      showTexture(t, alpha);
      drawFull();
      presentAndRead();
      // 0x88 is 8 * 17, so the four alpha bits of DXT3 hold it exactly.
      const int leftAlpha = format == D3DFMT_DXT1 ? 255 : 0x88;  // DXT1 keeps one bit: 0x88 reads as opaque
      if (alpha) {
        EXPECT_TRUE(near(rgba(10, 10), {leftAlpha, leftAlpha, leftAlpha, 255}, 1));
        EXPECT_TRUE(near(rgba(50, 10), {255, 255, 255, 255}, 1));
      } else {
        EXPECT_TRUE(near(rgba(10, 10), {255, 0, 255, 255}, 1));
        EXPECT_TRUE(near(rgba(50, 10), {0, 255, 0, 255}, 1));
      }
    }
    device->SetTexture(0, nullptr);
    t->Release();
  }
  source->Release();
}

TEST_F(GlTextureTest, PalettedTextureFollowsThePaletteWithoutReupload) {
  IDirect3DTexture8* t = makeTexture(D3DFMT_P8, 4, 4, [](BYTE* row, UINT) {
    row[0] = row[1] = 3;
    row[2] = row[3] = 200;
  });
  PALETTEENTRY a[256] = {}, b[256] = {};
  a[3] = {255, 0, 0, 255};
  a[200] = {0, 0, 255, 255};
  b[3] = {0, 255, 0, 255};
  b[200] = {255, 255, 0, 128};
  ASSERT_EQ(device->SetPaletteEntries(0, a), D3D_OK);
  ASSERT_EQ(device->SetPaletteEntries(1, b), D3D_OK);
  showTexture(t);
  ASSERT_EQ(device->SetCurrentTexturePalette(0), D3D_OK);
  clear(0xFF000000);
  drawFull();
  presentAndRead();
  EXPECT_TRUE(near(rgba(5, 5), {255, 0, 0, 255}, 0));
  EXPECT_TRUE(near(rgba(50, 5), {0, 0, 255, 255}, 0));
  // Read after the first picture, so the upload of the texel indices is already counted. The
  // second picture may add none, although it shows new colours for the same indices.
  const int uploads = backEnd->uploadCount();
  ASSERT_EQ(device->SetCurrentTexturePalette(1), D3D_OK);
  clear(0xFF000000);
  drawFull();
  presentAndRead();
  EXPECT_TRUE(near(rgba(5, 5), {0, 255, 0, 255}, 0));
  EXPECT_TRUE(near(rgba(50, 5), {255, 255, 0, 255}, 0));
  EXPECT_EQ(backEnd->uploadCount(), uploads);  // only a different palette bound
  device->SetTexture(0, nullptr);
  t->Release();
}

TEST_F(GlTextureTest, DynamicTextureUploadsOnlyWhatChanged) {
  // Dynamic textures cannot live in the managed pool in Direct3D 8, hence the default pool here.
  IDirect3DTexture8* t = makeTexture(
      D3DFMT_A8R8G8B8, 4, 4,
      [](BYTE* row, UINT) {
        for (UINT x = 0; x < 4; ++x) reinterpret_cast<DWORD*>(row)[x] = 0xFFFF0000;
      },
      D3DUSAGE_DYNAMIC, D3DPOOL_DEFAULT);
  showTexture(t);
  clear(0xFF000000);
  drawFull();
  presentAndRead();
  EXPECT_TRUE(near(rgba(60, 60), {255, 0, 0, 255}, 0));
  // Rewrite the bottom-right texel only, as a video texture does every frame.
  const RECT corner{3, 3, 4, 4};
  D3DLOCKED_RECT r;
  ASSERT_EQ(t->LockRect(0, &r, &corner, 0), D3D_OK);
  *static_cast<DWORD*>(r.pBits) = 0xFF00FF00;
  t->UnlockRect(0);
  // Read after the unlock and before the draw: the expected increase by one requires the upload to
  // happen in the frame that follows, not inside UnlockRect.
  const int uploads = backEnd->uploadCount();
  clear(0xFF000000);
  drawFull();
  presentAndRead();
  EXPECT_EQ(backEnd->uploadCount(), uploads + 1);
  EXPECT_TRUE(near(rgba(60, 60), {0, 255, 0, 255}, 0));
  EXPECT_TRUE(near(rgba(40, 40), {255, 0, 0, 255}, 0));
  device->SetTexture(0, nullptr);
  t->Release();
}

TEST_F(GlTextureTest, AddressModesAndFilters) {
  // 2 x 1: red, blue.
  IDirect3DTexture8* t = makeTexture(D3DFMT_X8R8G8B8, 2, 1, [](BYTE* row, UINT) {
    reinterpret_cast<DWORD*>(row)[0] = 0xFFFF0000;
    reinterpret_cast<DWORD*>(row)[1] = 0xFF0000FF;
  });
  showTexture(t);
  const Rgba red{255, 0, 0, 255}, blue{0, 0, 255, 255}, border{0, 255, 0, 255};
  struct Case {
    DWORD mode;
    Rgba at[4];  // u = 0.25, 0.75, 1.25, 1.75 (pixels 8, 24, 40, 56 with u running 0..2)
  };
  // Pixel 40 samples u = 1.27. WRAP takes it as 0.27, red; MIRROR folds it to 0.73, blue; CLAMP
  // stays on the last texel, blue; BORDER returns the border colour.
  const Case cases[] = {
      {D3DTADDRESS_WRAP, {red, blue, red, blue}},
      {D3DTADDRESS_MIRROR, {red, blue, blue, red}},
      {D3DTADDRESS_CLAMP, {red, blue, blue, blue}},
      {D3DTADDRESS_BORDER, {red, blue, border, border}},
  };
  device->SetTextureStageState(0, D3DTSS_BORDERCOLOR, 0xFF00FF00);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    device->SetTextureStageState(0, D3DTSS_ADDRESSU, c.mode);
    clear(0xFF000000);
    drawFull(2.0f, 1.0f);
    presentAndRead();
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(near(rgba(8 + 16 * i, 5), c.at[i], 0)) << i;
  }
  // Linear magnification blends the two texels halfway between their centres.
  device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
  device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
  clear(0xFF000000);
  drawFull();
  presentAndRead();
  // Pixel 31's centre sits at u = 31.5 / 64 in GL terms once shifted: about half way.
  const Rgba mid = rgba(31, 5);
  // 31.5 / 64 * 2 - 0.5 gives blue a weight of 0.48, so red comes to about 131.5 and blue to about
  // 123.5.
  EXPECT_NEAR(mid.r, 128, 12);
  EXPECT_NEAR(mid.b, 128, 12);
  EXPECT_TRUE(near(rgba(2, 5), red, 0));
  device->SetTexture(0, nullptr);
  t->Release();
}

TEST_F(GlTextureTest, CubeMapFacesInDirect3dOrder) {
  IDirect3DCubeTexture8* cube = nullptr;
  ASSERT_EQ(device->CreateCubeTexture(4, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &cube), D3D_OK);
  // One colour per face in the order of D3DCUBEMAP_FACES: +X, -X, +Y, -Y, +Z, -Z. The directions
  // below have to keep the same order.
  const DWORD colours[6] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFF00FFFF, 0xFFFF00FF};
  for (UINT face = 0; face < 6; ++face) {
    D3DLOCKED_RECT r;
    ASSERT_EQ(cube->LockRect(static_cast<D3DCUBEMAP_FACES>(face), 0, &r, nullptr, 0), D3D_OK);
    for (UINT y = 0; y < 4; ++y)
      for (UINT x = 0; x < 4; ++x) reinterpret_cast<DWORD*>(static_cast<BYTE*>(r.pBits) + y * r.Pitch)[x] = colours[face];
    cube->UnlockRect(static_cast<D3DCUBEMAP_FACES>(face), 0);
  }
  showTexture(cube);
  struct CubeVertex {
    float x, y, z, rhw;
    float s, t, r;
  };
  const float directions[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  // drawQuad cannot serve here, because its vertices have 2D coordinates. D3DFVF_TEXCOORDSIZE3(0)
  // makes set 0 three floats wide, matching s, t, r in CubeVertex.
  device->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_TEX1 | D3DFVF_TEXCOORDSIZE3(0));
  clear(0xFF000000);
  ASSERT_EQ(device->BeginScene(), D3D_OK);
  for (int face = 0; face < 6; ++face) {
    const float x0 = static_cast<float>(face * 10), x1 = x0 + 8;
    const float* d = directions[face];
    // All four corners carry the same direction, so the whole quad samples one point in the middle
    // of its face.
    const CubeVertex v[4] = {{x0, 0, 0.5f, 1, d[0], d[1], d[2]},
                             {x1, 0, 0.5f, 1, d[0], d[1], d[2]},
                             {x0, 8, 0.5f, 1, d[0], d[1], d[2]},
                             {x1, 8, 0.5f, 1, d[0], d[1], d[2]}};
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(CubeVertex)), D3D_OK);
  }
  ASSERT_EQ(device->EndScene(), D3D_OK);
  presentAndRead();
  for (int face = 0; face < 6; ++face)
    EXPECT_TRUE(near(rgba(face * 10 + 4, 4), testing_support::unpack(colours[face]), 0)) << face;
  device->SetTexture(0, nullptr);
  cube->Release();
}

}  // namespace

namespace {

TEST_F(GlTextureTest, MaxMipLevelAndLodPickTheFirstLevelSampled) {
  // 4 x 4 with three levels: red, green, blue. Drawn at 64 x 64 the largest level is used.
  IDirect3DTexture8* t = nullptr;
  ASSERT_EQ(device->CreateTexture(4, 4, 3, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
  const DWORD colours[3] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
  for (UINT level = 0; level < 3; ++level) {
    D3DSURFACE_DESC desc;
    t->GetLevelDesc(level, &desc);
    D3DLOCKED_RECT r;
    ASSERT_EQ(t->LockRect(level, &r, nullptr, 0), D3D_OK);
    for (UINT y = 0; y < desc.Height; ++y)
      for (UINT x = 0; x < desc.Width; ++x)
        reinterpret_cast<DWORD*>(static_cast<BYTE*>(r.pBits) + y * r.Pitch)[x] = colours[level];
    t->UnlockRect(level);
  }
  showTexture(t);
  device->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_POINT);
  struct Case {
    DWORD maxMipLevel, lod;
    Rgba want;
  };
  // MAXMIPLEVEL and the LOD each move the first level on their own. 7 is past the three levels and
  // ends at the last one, blue.
  const Case cases[] = {{0, 0, {255, 0, 0, 255}}, {1, 0, {0, 255, 0, 255}}, {0, 2, {0, 0, 255, 255}},
                        {7, 0, {0, 0, 255, 255}}};
  for (const Case& c : cases) {
    device->SetTextureStageState(0, D3DTSS_MAXMIPLEVEL, c.maxMipLevel);
    t->SetLOD(c.lod);
    clear(0xFF000000);
    drawFull();
    presentAndRead();
    EXPECT_TRUE(near(rgba(20, 20), c.want, 0)) << c.maxMipLevel << " " << c.lod;
  }
  // Only the LOD changes between two draws of one scene.
  device->SetTextureStageState(0, D3DTSS_MAXMIPLEVEL, 0);
  t->SetLOD(0);
  clear(0xFF000000);
  ASSERT_EQ(device->BeginScene(), D3D_OK);
  drawQuad(0, 0, 32, 64, 0xFFFFFFFF);
  // No SetTexture or stage state call follows, so the back end has to notice the new LOD at the
  // draw itself; missing it would paint the right half red.
  t->SetLOD(1);
  drawQuad(32, 0, 64, 64, 0xFFFFFFFF);
  ASSERT_EQ(device->EndScene(), D3D_OK);
  presentAndRead();
  EXPECT_TRUE(near(rgba(10, 10), {255, 0, 0, 255}, 0));
  EXPECT_TRUE(near(rgba(50, 10), {0, 255, 0, 255}, 0));
  device->SetTexture(0, nullptr);
  t->Release();
}

// Draws that differ in their texture alone bind only the new texture; a texture of another
// kind (paletted after flat) needs another program and binds everything again.
TEST_F(GlTextureTest, ADrawThatChangesOnlyItsTextureBindsTheNewOne) {
  auto solid = [this](DWORD colour) {
    return makeTexture(D3DFMT_A8R8G8B8, 4, 4, [colour](BYTE* row, UINT) {
      for (UINT x = 0; x < 4; ++x) reinterpret_cast<DWORD*>(row)[x] = colour;
    });
  };
  IDirect3DTexture8* red = solid(0xFFFF0000);
  IDirect3DTexture8* green = solid(0xFF00FF00);
  IDirect3DTexture8* paletted = makeTexture(D3DFMT_P8, 4, 4, [](BYTE* row, UINT) { std::memset(row, 7, 4); });
  PALETTEENTRY palette[256] = {};
  palette[7] = {0, 0, 255, 255};
  ASSERT_EQ(device->SetPaletteEntries(0, palette), D3D_OK);
  ASSERT_EQ(device->SetCurrentTexturePalette(0), D3D_OK);
  showTexture(red);
  clear(0xFF000000);
  ASSERT_EQ(device->BeginScene(), D3D_OK);
  drawQuad(0, 0, 4, 4, 0xFFFFFFFF);  // the state bound before the draws counted below
  // Both counters are taken after the first draw, so its own binding work is not counted.
  const int bindings = backEnd->bindingsMade();
  const int rebound = backEnd->texturesRebound();
  IDirect3DTexture8* const order[] = {green, red, paletted, green, red};
  const Rgba want[] = {{0, 255, 0, 255}, {255, 0, 0, 255}, {0, 0, 255, 255}, {0, 255, 0, 255}, {255, 0, 0, 255}};
  for (int i = 0; i < 5; ++i) {
    device->SetTexture(0, order[i]);
    // Five strips 12 pixels wide, starting at row 8 to stay clear of the first quad; the probes
    // read the middle of each.
    drawQuad(i * 12.0f, 8, i * 12.0f + 12, 64, 0xFFFFFFFF);
  }
  ASSERT_EQ(device->EndScene(), D3D_OK);
  presentAndRead();
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(near(rgba(i * 12 + 6, 30), want[i], 0)) << i;
  EXPECT_EQ(backEnd->bindingsMade() - bindings, 2);  // the paletted texture and the flat one after it
  // The first green, the red after it and the final red each follow a flat texture. The paletted
  // one and the green after it change kind and count as bindings instead.
  EXPECT_EQ(backEnd->texturesRebound() - rebound, 3);
  device->SetTexture(0, nullptr);
  red->Release();
  green->Release();
  paletted->Release();
}

}  // namespace

}  // namespace gl_textures_test
