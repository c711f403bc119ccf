// Clear, present and read back; coverage, fill rule and shading of pre-transformed
// triangles; the program cache.
#include "GlTestDevice.h"

#include "platform/d3d8gl/RendererChoice.h"
#include "platform/d3dx8/D3DX8.h"

#include <functional>

namespace gl_basics_test {

namespace {

using testing_support::GlDeviceTest;
using testing_support::near;
using testing_support::Rgba;
using testing_support::kScreenFvf;
using testing_support::ScreenVertex;

// The whole target is cleared first and then one rectangle, so a clear that ignored its rectangle,
// shifted it or flipped it vertically would put the orange on pixels checked for the background
// colour.
TEST_F(GlDeviceTest, ClearedRectanglesShowAfterPresent) {
  clear(0xFF102030);
  // D3DRECT holds left, top, right and bottom, with the last two exclusive: this box is columns 8
  // to 15 and rows 4 to 11.
  const D3DRECT box{8, 4, 16, 12};
  ASSERT_EQ(device->Clear(1, &box, D3DCLEAR_TARGET, 0xFFFF8000, 1.0f, 0), D3D_OK);
  presentAndRead();
  EXPECT_TRUE(near(rgba(0, 0), {0x10, 0x20, 0x30, 255}, 0));
  EXPECT_TRUE(near(rgba(8, 4), {255, 128, 0, 255}, 0));     // top-left corner of the box: row 4 from the top
  EXPECT_TRUE(near(rgba(15, 11), {255, 128, 0, 255}, 0));
  // These two pixels lie one step past the right and bottom edges. They must keep the first
  // clear's colour, which pins both edges as exclusive.
  EXPECT_TRUE(near(rgba(16, 11), {0x10, 0x20, 0x30, 255}, 0));
  EXPECT_TRUE(near(rgba(15, 12), {0x10, 0x20, 0x30, 255}, 0));
}

// Draws one white quad on black and checks the whole image, so a pixel too many fails as surely as
// one too few. An error of half a pixel in mapping Direct3D 8 positions to the target would move
// an edge by a row or column.
TEST_F(GlDeviceTest, PretransformedQuadCoversExactlyItsPixels) {
  clear(0xFF000000);
  device->SetRenderState(D3DRS_LIGHTING, FALSE);
  // Stage 0 passes its second argument through unchanged, and that argument is the vertex colour,
  // so white vertices must give exactly 255.
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  ASSERT_EQ(device->BeginScene(), D3D_OK);
  // Edges on integer coordinates: pixels 10..19 x 5..14 have their centres inside.
  drawQuad(10, 5, 20, 15, 0xFFFFFFFF);
  ASSERT_EQ(device->EndScene(), D3D_OK);
  presentAndRead();
  for (UINT y = 0; y < kHeight; ++y)
    for (UINT x = 0; x < kWidth; ++x) {
      // Left and top edges belong to the quad, right and bottom edges do not: x = 10 is drawn and
      // x = 20 is not. The ASSERT below ends the test at the first wrong pixel instead of
      // reporting thousands.
      const bool inside = x >= 10 && x < 20 && y >= 5 && y < 15;
      ASSERT_EQ(rgba(x, y).r, inside ? 255 : 0) << x << ", " << y;
    }
}

}  // namespace

namespace {

// Lighting off, stage 0 shows the vertex colour.
void vertexColourOnly(IDirect3DDevice8* device) {
  // Pre-transformed vertices carry their own colour, so lighting has nothing to add. Only the
  // colour operation is set here; a test that depends on vertex alpha must set the alpha operation
  // too, as AlphaTestAndBlend does.
  device->SetRenderState(D3DRS_LIGHTING, FALSE);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
}

// Additive blending turns coverage into a count: a pixel missed by both triangles at a shared edge
// reads 0, one drawn once reads 0x40 and one drawn twice reads 0x80. Only the middle value is
// accepted inside the shapes.
TEST_F(GlDeviceTest, TrianglesSharingAnEdgeDrawEachPixelOnce) {
  clear(0xFF000000);
  vertexColourOnly(device);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  // With culling off, winding cannot hide a triangle, so a hole can only come from the fill rule.
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  // Low enough that two layers add up to 0x80 without saturating; with 0xFF a double hit would
  // look the same as a single one.
  const DWORD c = 0xFF404040;
  // Two triangles split along a diagonal through pixel centres, and a fan of four
  // around a centre point on a pixel centre.
  const ScreenVertex v[] = {{4, 4, 0.5f, 1, c, 0, 0},   {28, 4, 0.5f, 1, c, 0, 0},  {4, 28, 0.5f, 1, c, 0, 0},
                            {28, 4, 0.5f, 1, c, 0, 0},  {28, 28, 0.5f, 1, c, 0, 0}, {4, 28, 0.5f, 1, c, 0, 0},
                            {46, 46, 0.5f, 1, c, 0, 0}, {36, 36, 0.5f, 1, c, 0, 0}, {56, 36, 0.5f, 1, c, 0, 0},
                            {56, 56, 0.5f, 1, c, 0, 0}, {36, 56, 0.5f, 1, c, 0, 0}, {36, 36, 0.5f, 1, c, 0, 0}};
  device->SetVertexShader(testing_support::kScreenFvf);
  ASSERT_EQ(device->BeginScene(), D3D_OK);
  ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, v, sizeof(ScreenVertex)), D3D_OK);
  // The fan starts at vertex 6, its centre, followed by five rim points. The last rim point
  // repeats the first to close the square, so six vertices make four triangles.
  ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 4, v + 6, sizeof(ScreenVertex)), D3D_OK);
  ASSERT_EQ(device->EndScene(), D3D_OK);
  presentAndRead();
  for (UINT y = 0; y < kHeight; ++y)
    for (UINT x = 0; x < kWidth; ++x) {
      // The two shapes cover pixels 4 to 27 and 36 to 55 both ways. The shared diagonals run
      // through pixel centres inside these squares, where ownership of a pixel is a tie that the
      // fill rule has to settle.
      const bool inside = (x >= 4 && x < 28 && y >= 4 && y < 28) || (x >= 36 && x < 56 && y >= 36 && y < 56);
      ASSERT_EQ(rgba(x, y).r, inside ? 0x40 : 0) << x << ", " << y;
    }
}

// One large triangle has red at the top left, green at the top right and blue at the bottom left.
// It is drawn once in each shade mode and sampled at a pixel where the three colours have
// different weights, so swapped vertices would show.
TEST_F(GlDeviceTest, GouraudInterpolatesAndFlatTakesTheFirstVertex) {
  vertexColourOnly(device);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  const ScreenVertex v[] = {{0, 0, 0.5f, 1, 0xFFFF0000, 0, 0},
                            {64, 0, 0.5f, 1, 0xFF00FF00, 0, 0},
                            {0, 64, 0.5f, 1, 0xFF0000FF, 0, 0}};
  device->SetVertexShader(testing_support::kScreenFvf);
  for (DWORD mode : {D3DSHADE_GOURAUD, D3DSHADE_FLAT}) {
    // Clearing on each pass keeps the Gouraud image from standing in for the flat one, and resets
    // the depth before a second triangle at the same depth.
    clear(0xFF000000);
    device->SetRenderState(D3DRS_SHADEMODE, mode);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof(ScreenVertex)), D3D_OK);
    ASSERT_EQ(device->EndScene(), D3D_OK);
    presentAndRead();
    // Pixel (16, 8): barycentric weights from its centre (16, 8).
    const double wg = 16.0 / 64, wb = 8.0 / 64, wr = 1 - wg - wb;
    // The weights are 0.625 for red, 0.25 for green and 0.125 for blue, which round to 159, 64 and
    // 32. Flat shading must give the first vertex's pure red at the same pixel. OpenGL takes the
    // last vertex by default, so the back end has to account for the difference.
    if (mode == D3DSHADE_GOURAUD)
      EXPECT_TRUE(near(rgba(16, 8), {static_cast<int>(wr * 255 + 0.5), static_cast<int>(wg * 255 + 0.5),
                                     static_cast<int>(wb * 255 + 0.5), 255}));
    else
      EXPECT_TRUE(near(rgba(16, 8), {255, 0, 0, 255}, 0));
  }
}

// Uses the back end's compile counter to tell apart changes that need a new program from those
// that only alter vertex data or uniforms.
TEST_F(GlDeviceTest, DrawingTheSameStateAgainCompilesNothing) {
  vertexColourOnly(device);
  ASSERT_EQ(device->BeginScene(), D3D_OK);
  drawQuad(0, 0, 8, 8, 0xFFFFFFFF);
  // Counted after the first draw, because that draw may have to compile. Later checks are relative
  // to this number, so they do not depend on how many programs the first draw took.
  const int compiled = backEnd->programsCompiled();
  EXPECT_GE(compiled, 1);
  drawQuad(8, 8, 16, 16, 0xFF00FF00);
  // Only positions and colours differ from the first quad. They are vertex data, so no program may
  // be added.
  EXPECT_EQ(backEnd->programsCompiled(), compiled);
  device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);  // changes the pixel program
  drawQuad(8, 8, 16, 16, 0xFF00FF00);
  EXPECT_EQ(backEnd->programsCompiled(), compiled + 1);
  // Turning the alpha test off returns to the first draw's state. The count must stay at compiled
  // + 1, which shows that the earlier program was kept and found again after another one had been
  // used.
  device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
  device->SetRenderState(D3DRS_TEXTUREFACTOR, 0x12345678);  // a uniform only
  drawQuad(8, 8, 16, 16, 0xFF00FF00);
  EXPECT_EQ(backEnd->programsCompiled(), compiled + 1);
  ASSERT_EQ(device->EndScene(), D3D_OK);
}

// Two quads sit in one vertex buffer, and drawing the second needs only another start vertex. The
// binding counter must therefore stand still until the buffer's contents change.
TEST_F(GlDeviceTest, DrawsInAnUnchangedStateReuseTheirBindings) {
  vertexColourOnly(device);
  struct Vertex {
    float x, y, z, rhw;
    DWORD colour;
    float u, v;
  };
  IDirect3DVertexBuffer8* vb = nullptr;
  ASSERT_EQ(device->CreateVertexBuffer(8 * sizeof(Vertex), 0, testing_support::kScreenFvf, D3DPOOL_MANAGED, &vb), D3D_OK);
  Vertex* v = nullptr;
  ASSERT_EQ(vb->Lock(0, 0, reinterpret_cast<BYTE**>(&v), 0), D3D_OK);
  // Quad 0 is red at x 0 to 16 and quad 1 is green at x 32 to 48. Each has its corners in strip
  // order: top left, top right, bottom left, bottom right.
  for (int q = 0; q < 2; ++q) {
    const float x = q * 32.0f;
    const DWORD c = q ? 0xFF00FF00 : 0xFFFF0000;
    v[q * 4 + 0] = {x, 0, 0.5f, 1, c, 0, 0};
    v[q * 4 + 1] = {x + 16, 0, 0.5f, 1, c, 0, 0};
    v[q * 4 + 2] = {x, 16, 0.5f, 1, c, 0, 0};
    v[q * 4 + 3] = {x + 16, 16, 0.5f, 1, c, 0, 0};
  }
  vb->Unlock();
  device->SetStreamSource(0, vb, sizeof(Vertex));
  device->SetVertexShader(testing_support::kScreenFvf);
  clear(0xFF000000);
  ASSERT_EQ(device->BeginScene(), D3D_OK);
  ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
  // Taken after the first draw, which has to make the bindings that the next draw is expected to
  // reuse.
  const int bindings = backEnd->bindingsMade();
  ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 4, 2), D3D_OK);
  EXPECT_EQ(backEnd->bindingsMade(), bindings);
  // Rewriting the buffer is a change: the next draw uploads it and binds again.
  ASSERT_EQ(vb->Lock(0, 4 * sizeof(Vertex), reinterpret_cast<BYTE**>(&v), 0), D3D_OK);
  // Only the first four vertices are locked and rewritten, so quad 1 must still be green at the
  // end, while quad 0 turns from red to blue.
  for (int i = 0; i < 4; ++i) v[i].colour = 0xFF0000FF;
  vb->Unlock();
  // This quad has the same depth, 0.5, as the red one it covers. The default depth comparison is
  // less-or-equal, so the blue replaces the red.
  ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
  EXPECT_EQ(backEnd->bindingsMade(), bindings + 1);
  ASSERT_EQ(device->EndScene(), D3D_OK);
  presentAndRead();
  EXPECT_TRUE(near(rgba(8, 8), {0, 0, 255, 255}, 0));
  EXPECT_TRUE(near(rgba(40, 8), {0, 255, 0, 255}, 0));
  // The device holds a reference to a bound stream, so the buffer is unbound before the test gives
  // back its own reference.
  device->SetStreamSource(0, nullptr, 0);
  vb->Release();
}

// The back end trusts the front's count of state writes: a draw after no write binds and
// compares nothing. So every setter must count its write, or the next draw would keep the
// last one's bindings; each case below changes one thing between two draws and the second
// must bind again (only its texture, for SetTexture), and show what the change draws.
TEST_F(GlDeviceTest, EverySetterMakesTheNextDrawBindItsChange) {
  // This layout must agree with kScreenFvf, since its size is used as the stride: transformed
  // position, colour, then one pair of texture coordinates.
  struct Vertex {
    float x, y, z, rhw;
    DWORD colour;
    float u, v;
  };
  // Both quads of a buffer have the same colour. The loop draws the first before the change and
  // the second after it, so both results stay visible in one image. The checks are EXPECT because
  // a gtest ASSERT returns without a value and cannot be used in a lambda that returns the buffer.
  auto makeQuadBuffer = [this](DWORD colour) {
    IDirect3DVertexBuffer8* vb = nullptr;
    EXPECT_EQ(device->CreateVertexBuffer(8 * sizeof(Vertex), 0, kScreenFvf, D3DPOOL_MANAGED, &vb), D3D_OK);
    Vertex* v = nullptr;
    EXPECT_EQ(vb->Lock(0, 0, reinterpret_cast<BYTE**>(&v), 0), D3D_OK);
    for (int q = 0; q < 2; ++q) {  // one quad at x 0-16, one at x 32-48
      const float x = q * 32.0f;
      v[q * 4 + 0] = {x, 0, 0.5f, 1, colour, 0, 0};
      v[q * 4 + 1] = {x + 16, 0, 0.5f, 1, colour, 1, 0};
      v[q * 4 + 2] = {x, 16, 0.5f, 1, colour, 0, 1};
      v[q * 4 + 3] = {x + 16, 16, 0.5f, 1, colour, 1, 1};
    }
    vb->Unlock();
    return vb;
  };
  IDirect3DVertexBuffer8* red = makeQuadBuffer(0xFFFF0000);
  IDirect3DVertexBuffer8* blue = makeQuadBuffer(0xFF0000FF);
  IDirect3DIndexBuffer8* ib = nullptr;
  // Room for four 16-bit indices. The buffer is only bound and never read, because every draw in
  // this test is non-indexed.
  ASSERT_EQ(device->CreateIndexBuffer(4 * 2, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib), D3D_OK);
  IDirect3DTexture8* textures[2] = {};
  for (IDirect3DTexture8*& t : textures) ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
  // Palettes 0 and 1 get the same contents. The palette case switches between them, so it tests
  // the write of the palette number and not a difference in colour.
  PALETTEENTRY palette[256] = {};
  ASSERT_EQ(device->SetPaletteEntries(0, palette), D3D_OK);
  ASSERT_EQ(device->SetPaletteEntries(1, palette), D3D_OK);
  ID3DXBuffer* code = nullptr;
  // The shader outputs constant c0 alone. The state set before each case makes c0 zero, so binding
  // this shader turns the red quad black.
  const char ps[] = "ps.1.1\nmov r0, c0";
  // The length leaves out the string's terminating null.
  ASSERT_EQ(D3DXAssembleShader(ps, sizeof ps - 1, 0, nullptr, &code, nullptr), D3D_OK);
  DWORD pixelShader = 0;
  ASSERT_EQ(device->CreatePixelShader(static_cast<const DWORD*>(code->GetBufferPointer()), &pixelShader), D3D_OK);
  code->Release();
  const float four[4] = {0.0f, 1.0f, 0.0f, 1.0f};
  // Differs from the identity set before each case, so the transform writes are real changes. It
  // cannot move the quads, whose vertices are already in screen space.
  D3DMATRIX scaled{};
  scaled.m[0][0] = scaled.m[1][1] = scaled.m[2][2] = 0.5f;
  scaled.m[3][3] = 1.0f;
  D3DLIGHT8 light{};
  light.Type = D3DLIGHT_DIRECTIONAL;
  light.Diffuse = {0.5f, 0.5f, 0.5f, 1.0f};
  light.Direction = {0, 0, 1};
  const D3DMATERIAL8 material{{0.5f, 0.5f, 0.5f, 1.0f}, {}, {}, {}, 0.0f};
  // Covers only columns 0 to 7, so the quad at x 32 to 48 falls wholly outside it.
  const D3DVIEWPORT8 left{0, 0, 8, 64, 0.0f, 1.0f};
  D3DMATRIX identity{};
  identity.m[0][0] = identity.m[1][1] = identity.m[2][2] = identity.m[3][3] = 1.0f;
  const D3DMATERIAL8 noMaterial{};
  const float zero[4] = {};

  // One setter call and the colour expected at pixel (36, 4), inside the second quad. With
  // textureOnly set, the draw must raise the count of rebound textures and leave the count of full
  // bindings alone.
  struct Case {
    const char* setter;
    std::function<HRESULT(IDirect3DDevice8*)> change;
    Rgba shows;  // where the draw after the change falls
    bool textureOnly = false;
  };
  // Entries that expect red change state this draw does not use, such as matrices, lights and
  // vertex shader constants; they must still cause a binding. The others change the image: a
  // green-only write mask drops the red, the texture factor is white by default, the narrow
  // viewport cuts the quad off, the shader outputs zero, and the other stream is blue. The shorter
  // vertex format drops the texture coordinates at the end of the vertex, so the fields before
  // them are still read correctly with the old stride.
  const Case cases[] = {
      {"SetRenderState", [](IDirect3DDevice8* d) { return d->SetRenderState(D3DRS_COLORWRITEENABLE, D3DCOLORWRITEENABLE_GREEN); },
       {0, 0, 0, 255}},  // red not written
      {"SetTextureStageState", [](IDirect3DDevice8* d) { return d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TFACTOR); },
       {255, 255, 255, 255}},
      {"SetTexture", [&](IDirect3DDevice8* d) { return d->SetTexture(0, textures[1]); }, {255, 0, 0, 255}, true},
      {"SetTransform world", [&](IDirect3DDevice8* d) { return d->SetTransform(D3DTS_WORLD, &scaled); }, {255, 0, 0, 255}},
      {"SetTransform view", [&](IDirect3DDevice8* d) { return d->SetTransform(D3DTS_VIEW, &scaled); }, {255, 0, 0, 255}},
      {"SetTransform projection", [&](IDirect3DDevice8* d) { return d->SetTransform(D3DTS_PROJECTION, &scaled); },
       {255, 0, 0, 255}},
      {"SetTransform texture", [&](IDirect3DDevice8* d) { return d->SetTransform(D3DTS_TEXTURE0, &scaled); },
       {255, 0, 0, 255}},
      {"SetTransform blend matrix", [&](IDirect3DDevice8* d) { return d->SetTransform(D3DTS_WORLDMATRIX(1), &scaled); },
       {255, 0, 0, 255}},
      {"SetViewport", [&](IDirect3DDevice8* d) { return d->SetViewport(&left); }, {0, 0, 0, 255}},  // cut off
      {"SetMaterial", [&](IDirect3DDevice8* d) { return d->SetMaterial(&material); }, {255, 0, 0, 255}},
      {"SetLight", [&](IDirect3DDevice8* d) { return d->SetLight(0, &light); }, {255, 0, 0, 255}},
      {"LightEnable", [](IDirect3DDevice8* d) { return d->LightEnable(1, TRUE); }, {255, 0, 0, 255}},
      {"SetVertexShader", [](IDirect3DDevice8* d) { return d->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE); },
       {255, 0, 0, 255}},
      {"SetVertexShaderConstant", [&](IDirect3DDevice8* d) { return d->SetVertexShaderConstant(3, four, 1); },
       {255, 0, 0, 255}},
      {"SetPixelShaderConstant", [&](IDirect3DDevice8* d) { return d->SetPixelShaderConstant(0, four, 1); },
       {255, 0, 0, 255}},
      {"SetPixelShader", [&](IDirect3DDevice8* d) { return d->SetPixelShader(pixelShader); }, {0, 0, 0, 255}},
      {"SetStreamSource", [&](IDirect3DDevice8* d) { return d->SetStreamSource(0, blue, sizeof(Vertex)); },
       {0, 0, 255, 255}},
      {"SetIndices", [&](IDirect3DDevice8* d) { return d->SetIndices(ib, 0); }, {255, 0, 0, 255}},
      {"SetCurrentTexturePalette", [](IDirect3DDevice8* d) { return d->SetCurrentTexturePalette(1); },
       {255, 0, 0, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setter);
    // The same state before every case: the quad's colour, textures bound but not sampled.
    vertexColourOnly(device);
    // From here on, each setting undoes what a case may have changed. Without this line, for
    // example, the first case's green-only mask would turn every later red quad black.
    device->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
    device->SetTexture(0, textures[0]);
    device->SetTransform(D3DTS_WORLD, &identity);
    device->SetTransform(D3DTS_VIEW, &identity);
    device->SetTransform(D3DTS_PROJECTION, &identity);
    device->SetTransform(D3DTS_TEXTURE0, &identity);
    device->SetTransform(D3DTS_WORLDMATRIX(1), &identity);
    const D3DVIEWPORT8 whole{0, 0, kWidth, kHeight, 0.0f, 1.0f};
    device->SetViewport(&whole);
    device->SetMaterial(&noMaterial);
    device->LightEnable(0, TRUE);
    device->LightEnable(1, FALSE);
    device->SetVertexShader(kScreenFvf);
    device->SetPixelShader(0);
    device->SetVertexShaderConstant(3, zero, 1);
    device->SetPixelShaderConstant(0, zero, 1);
    device->SetStreamSource(0, red, sizeof(Vertex));
    device->SetIndices(nullptr, 0);
    device->SetCurrentTexturePalette(0);
    clear(0xFF000000);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
    // The first draw absorbs all the writes made by the setup above, so these counts are the level
    // from which the two following draws are measured.
    const int bindings = backEnd->bindingsMade(), rebound = backEnd->texturesRebound();
    const int compared = backEnd->statesCompared();
    // Nothing written: the draw neither binds nor compares.
    ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
    EXPECT_EQ(backEnd->bindingsMade(), bindings);
    EXPECT_EQ(backEnd->statesCompared(), compared);
    // Exactly one setter runs between the counted draws, so any new binding is due to it alone.
    ASSERT_EQ(c.change(device), D3D_OK);
    ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 4, 2), D3D_OK);
    // The draw after no write added nothing, so these differences belong to the last draw. A
    // change must cost exactly one full binding, or one texture rebinding for SetTexture, and
    // never both.
    EXPECT_EQ(backEnd->bindingsMade() - bindings, c.textureOnly ? 0 : 1);
    EXPECT_EQ(backEnd->texturesRebound() - rebound, c.textureOnly ? 1 : 0);
    ASSERT_EQ(device->EndScene(), D3D_OK);
    presentAndRead();
    EXPECT_TRUE(near(rgba(36, 4), c.shows, 0));
    // The first quad was drawn before the change and must still be red, so a setter may not affect
    // draws already issued.
    EXPECT_TRUE(near(rgba(4, 4), {255, 0, 0, 255}, 0));
  }
  // Everything is unbound before it is released or deleted, so the device keeps no reference to
  // these objects and no deleted shader stays current.
  device->SetTexture(0, nullptr);
  device->SetStreamSource(0, nullptr, 0);
  device->SetIndices(nullptr, 0);
  device->SetPixelShader(0);
  device->DeletePixelShader(pixelShader);
  for (IDirect3DTexture8* t : textures) t->Release();
  ib->Release();
  red->Release();
  blue->Release();
}

// The first device draws, the second draws with other state, then the first draws again without
// setting anything. The back end must restore the first device's state by itself, although that
// device has seen no write in between.
TEST_F(GlDeviceTest, TwoDevicesShareTheContextWithoutMixingState) {
  D3DPRESENT_PARAMETERS p = params();
  IDirect3DDevice8* other = nullptr;
  ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &other), D3D_OK);
  vertexColourOnly(device);
  vertexColourOnly(other);
  clear(0xFF000000);
  ASSERT_EQ(device->BeginScene(), D3D_OK);
  drawQuad(0, 0, 8, 8, 0xFFFF0000);
  // The other device draws with colour writes off; the first must not inherit that.
  other->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
  other->SetVertexShader(testing_support::kScreenFvf);
  const ScreenVertex v[4] = {{0, 0, 0.5f, 1, 0xFF00FF00, 0, 0}, {8, 0, 0.5f, 1, 0xFF00FF00, 0, 0},
                             {0, 8, 0.5f, 1, 0xFF00FF00, 0, 0}, {8, 8, 0.5f, 1, 0xFF00FF00, 0, 0}};
  ASSERT_EQ(other->BeginScene(), D3D_OK);
  ASSERT_EQ(other->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(ScreenVertex)), D3D_OK);
  ASSERT_EQ(other->EndScene(), D3D_OK);
  // If the other device's colour mask were still in force, this quad would leave the target black
  // at (20, 4).
  drawQuad(16, 0, 24, 8, 0xFFFF0000);
  ASSERT_EQ(device->EndScene(), D3D_OK);
  // A count of zero shows that nothing still refers to the second device. It goes before the first
  // device presents, so the first must also work on after the other's end.
  EXPECT_EQ(other->Release(), 0u);
  presentAndRead();
  EXPECT_TRUE(near(rgba(20, 4), {255, 0, 0, 255}, 0));
}

// A managed texture may stay alive across Reset, unlike resources in the default pool, and must
// show the same contents afterwards without being filled again.
TEST_F(GlDeviceTest, ResetMakesNewTargetsAndKeepsManagedTextures) {
  IDirect3DTexture8* t = nullptr;
  ASSERT_EQ(device->CreateTexture(1, 1, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
  D3DLOCKED_RECT r;
  t->LockRect(0, &r, nullptr, 0);
  *static_cast<DWORD*>(r.pBits) = 0xFF00FF00;
  t->UnlockRect(0);
  device->SetRenderState(D3DRS_LIGHTING, FALSE);
  device->SetTexture(0, t);
  // The first colour argument is the texture by default, so the quad shows the green texel and not
  // its white vertices.
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  ASSERT_EQ(device->BeginScene(), D3D_OK);
  drawQuad(0, 0, 8, 8, 0xFFFFFFFF);  // uploads the texture
  ASSERT_EQ(device->EndScene(), D3D_OK);
  D3DPRESENT_PARAMETERS p = params();
  // The back buffer shrinks to 32 by 32 while the area read back stays larger, so a render target
  // kept from before the Reset would show.
  p.BackBufferWidth = p.BackBufferHeight = 32;
  ASSERT_EQ(device->Reset(&p), D3D_OK);
  // Reset put the default states back: show the texture again.
  device->SetRenderState(D3DRS_LIGHTING, FALSE);
  device->SetTexture(0, t);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  // A red background tells the green textured quad apart from places that were only cleared.
  ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0), D3D_OK);
  ASSERT_EQ(device->BeginScene(), D3D_OK);
  drawQuad(0, 0, 8, 8, 0xFFFFFFFF);
  ASSERT_EQ(device->EndScene(), D3D_OK);
  presentAndRead();
  EXPECT_TRUE(near(rgba(4, 4), {0, 255, 0, 255}, 0));
  EXPECT_TRUE(near(rgba(20, 20), {255, 0, 0, 255}, 0));
  EXPECT_TRUE(near(rgba(40, 20), {0, 0, 0, 255}, 0));  // beyond the 32-pixel back buffer
  device->SetTexture(0, nullptr);
  t->Release();
}

// Draws each quad by a different route: the second through bound buffers with a base index, the
// first from plain memory with 32-bit indices. Different colours and places show which vertices
// each route really fetched.
TEST_F(GlDeviceTest, IndexedDrawsFromBuffersAndUserMemory) {
  vertexColourOnly(device);
  // Eight vertices: two quads; the indices address the second through the base index.
  std::vector<ScreenVertex> v;
  for (int q = 0; q < 2; ++q) {
    // Quad 0 spans x 8 to 24 in magenta and quad 1 spans x 32 to 48 in blue, which leaves a gap of
    // 8 pixels between them.
    const float x = 8.0f + q * 24.0f;
    const DWORD c = q ? 0xFF0000FF : 0xFFFF00FF;
    v.push_back({x, 8, 0.5f, 1, c, 0, 0});
    v.push_back({x + 16, 8, 0.5f, 1, c, 0, 0});
    v.push_back({x, 24, 0.5f, 1, c, 0, 0});
    v.push_back({x + 16, 24, 0.5f, 1, c, 0, 0});
  }
  IDirect3DVertexBuffer8* vb = nullptr;
  ASSERT_EQ(device->CreateVertexBuffer(static_cast<UINT>(v.size() * sizeof(ScreenVertex)), 0,
                                       testing_support::kScreenFvf, D3DPOOL_MANAGED, &vb),
            D3D_OK);
  BYTE* p = nullptr;
  ASSERT_EQ(vb->Lock(0, 0, &p, 0), D3D_OK);
  std::memcpy(p, v.data(), v.size() * sizeof(ScreenVertex));
  vb->Unlock();
  IDirect3DIndexBuffer8* ib = nullptr;
  ASSERT_EQ(device->CreateIndexBuffer(12 * 2, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib), D3D_OK);
  // The six leading nines are traps: with the base index of 4 they would address vertex 13 of a
  // buffer of eight. The real indices form two clockwise triangles, which the default culling
  // keeps.
  const WORD indices[12] = {9, 9, 9, 9, 9, 9, 0, 1, 2, 1, 3, 2};  // the draw starts at index 6
  ASSERT_EQ(ib->Lock(0, 0, &p, 0), D3D_OK);
  std::memcpy(p, indices, sizeof indices);
  ib->Unlock();
  device->SetVertexShader(testing_support::kScreenFvf);
  device->SetStreamSource(0, vb, sizeof(ScreenVertex));
  device->SetIndices(ib, 4);  // vertex = 4 + index: the second quad
  clear(0xFF000000);
  ASSERT_EQ(device->BeginScene(), D3D_OK);
  // The arguments are the lowest index, the number of vertices, the start index and the number of
  // triangles. Index 0 at position 6 therefore fetches vertex 4.
  ASSERT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 6, 2), D3D_OK);
  // The first quad from user memory with 32-bit indices.
  const DWORD user[6] = {0, 1, 2, 1, 3, 2};
  // The base index given to SetIndices does not apply to user memory. Index 0 means v[0] here, so
  // magenta at (16, 16) shows that the 4 was not added.
  ASSERT_EQ(device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 2, user, D3DFMT_INDEX32, v.data(),
                                           sizeof(ScreenVertex)),
            D3D_OK);
  ASSERT_EQ(device->EndScene(), D3D_OK);
  presentAndRead();
  EXPECT_TRUE(near(rgba(16, 16), {255, 0, 255, 255}, 0));
  EXPECT_TRUE(near(rgba(40, 16), {0, 0, 255, 255}, 0));
  EXPECT_TRUE(near(rgba(28, 16), {0, 0, 0, 255}, 0));
  device->SetStreamSource(0, nullptr, 0);
  vb->Release();
  ib->Release();
}

// OpenGL normally leaves out the end pixel of a line, while Direct3D draws it unless told
// otherwise. Three ways of building the same line are checked with the state on and off.
TEST_F(GlDeviceTest, LinesDrawTheirLastPixelUnlessLastPixelIsOff) {
  // Horizontal lines from x = 10 to x = 30 on rows 10, 20 and 30 (a list of two joined
  // segments, a strip, an indexed list); D3DRS_LASTPIXEL is TRUE by default.
  const auto at = [](float x, float y) { return ScreenVertex{x, y, 0.5f, 1, 0xFFFFFFFF, 0, 0}; };
  const ScreenVertex list[4] = {at(10, 10), at(20, 10), at(20, 10), at(30, 10)};
  const ScreenVertex strip[3] = {at(10, 20), at(20, 20), at(30, 20)};
  // The points are stored out of order, and the indices 0, 2, 2, 1 turn them into 10 to 20 and 20
  // to 30. Reading them without the indices would give other segments.
  const ScreenVertex points[3] = {at(10, 30), at(30, 30), at(20, 30)};
  const WORD indices[4] = {0, 2, 2, 1};
  device->SetRenderState(D3DRS_LIGHTING, FALSE);
  for (const BOOL lastPixel : {TRUE, FALSE}) {
    SCOPED_TRACE(lastPixel);
    // The first pass leaves the state untouched, so it tests the default value and not an explicit
    // TRUE.
    if (!lastPixel) device->SetRenderState(D3DRS_LASTPIXEL, FALSE);
    clear(0xFF000000);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    ASSERT_EQ(device->SetVertexShader(kScreenFvf), D3D_OK);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_LINELIST, 2, list, sizeof(ScreenVertex)), D3D_OK);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_LINESTRIP, 2, strip, sizeof(ScreenVertex)), D3D_OK);
    ASSERT_EQ(device->DrawIndexedPrimitiveUP(D3DPT_LINELIST, 0, 3, 2, indices, D3DFMT_INDEX16, points,
                                             sizeof(ScreenVertex)),
              D3D_OK);
    ASSERT_EQ(device->EndScene(), D3D_OK);
    presentAndRead();
    for (UINT y : {10u, 20u, 30u}) {
      SCOPED_TRACE(y);
      // The mask drops alpha, so only the colour counts.
      EXPECT_EQ(pixel(10, y) & 0xFFFFFF, 0xFFFFFFu);
      EXPECT_EQ(pixel(25, y) & 0xFFFFFF, 0xFFFFFFu);
      // Only the far end may depend on the state. Pixel 31 must stay black in both passes, so an
      // end pixel that is added may not overshoot.
      EXPECT_EQ(pixel(30, y) & 0xFFFFFF, lastPixel ? 0xFFFFFFu : 0u);
      EXPECT_EQ(pixel(31, y) & 0xFFFFFF, 0u);
      EXPECT_EQ(pixel(20, y + 1) & 0xFFFFFF, 0u);  // one pixel wide
    }
  }
}

// Each cull mode names the winding it removes, so D3DCULL_CCW keeps the clockwise triangle.
// OpenGL's y axis points up and Direct3D's screen y points down; a mistake in that flip would swap
// the first two results.
TEST_F(GlDeviceTest, CullingTakesClockwiseTrianglesAsFrontFacing) {
  vertexColourOnly(device);
  device->SetVertexShader(testing_support::kScreenFvf);
  const DWORD c = 0xFFFFFFFF;
  // On screen (y down): left one clockwise, right one counter-clockwise.
  const ScreenVertex clockwise[3] = {{4, 4, 0.5f, 1, c, 0, 0}, {20, 4, 0.5f, 1, c, 0, 0}, {4, 20, 0.5f, 1, c, 0, 0}};
  const ScreenVertex anticlockwise[3] = {{36, 4, 0.5f, 1, c, 0, 0}, {36, 20, 0.5f, 1, c, 0, 0}, {52, 4, 0.5f, 1, c, 0, 0}};
  struct Case {
    DWORD cull;
    bool clockwiseShown, anticlockwiseShown;
  };
  for (const Case& k : {Case{D3DCULL_CCW, true, false}, Case{D3DCULL_CW, false, true}, Case{D3DCULL_NONE, true, true}}) {
    device->SetRenderState(D3DRS_CULLMODE, k.cull);
    clear(0xFF000000);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, clockwise, sizeof(ScreenVertex)), D3D_OK);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, anticlockwise, sizeof(ScreenVertex)), D3D_OK);
    ASSERT_EQ(device->EndScene(), D3D_OK);
    presentAndRead();
    // Pixels (8, 8) and (40, 8) lie well inside the left and right triangles, so edge rules play
    // no part.
    EXPECT_EQ(rgba(8, 8).r, k.clockwiseShown ? 255 : 0) << k.cull;
    EXPECT_EQ(rgba(40, 8).r, k.anticlockwiseShown ? 255 : 0) << k.cull;
  }
}

// Each channel gets a different ramp: red inverted, green unchanged and blue zero. A ramp that is
// ignored or applied to the wrong channel would therefore show.
TEST_F(GlDeviceTest, GammaRampAppliesOnPresent) {
  clear(0xFF4080C0);
  D3DGAMMARAMP ramp;
  for (int i = 0; i < 256; ++i) {
    // Ramp entries are 16 bits wide. Multiplying by 257 spreads 0 to 255 over the full range, as
    // 255 * 257 = 65535.
    ramp.red[i] = static_cast<WORD>((255 - i) * 257);
    ramp.green[i] = static_cast<WORD>(i * 257);
    ramp.blue[i] = 0;
  }
  device->SetGammaRamp(D3DSGR_NO_CALIBRATION, &ramp);
  presentAndRead();
  // Red 0x40 is 64 and becomes 255 - 64 = 191, green 0x80 keeps its value and blue 0xC0 drops to
  // 0.
  EXPECT_TRUE(near(rgba(5, 5), {255 - 0x40, 0x80, 0, 255}, 0));
}

// The depth part draws a near quad and then a farther one across it. The stencil part marks a
// small box and then draws a larger quad that may show only inside the box.
TEST_F(GlDeviceTest, DepthAndStencilTests) {
  clear(0xFF000000);
  vertexColourOnly(device);
  ASSERT_EQ(device->BeginScene(), D3D_OK);
  drawQuad(0, 0, 32, 32, 0xFFFF0000, 0.25f);
  drawQuad(16, 16, 48, 48, 0xFF00FF00, 0.75f);  // behind the red one where they overlap
  // Stencil: mark a box, then draw only where it is marked.
  device->SetRenderState(D3DRS_STENCILENABLE, TRUE);
  device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
  device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_REPLACE);
  device->SetRenderState(D3DRS_STENCILREF, 1);
  // With colour writes off, the marking quad leaves its trace in the stencil but none in the
  // image, so any blue seen later comes from the second quad.
  device->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
  drawQuad(48, 0, 56, 8, 0xFFFFFFFF, 0.1f);
  device->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
  device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
  device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
  // The marking quad may also have written its depth of 0.1. Letting every depth pass leaves the
  // stencil as the only thing that decides where blue appears.
  device->SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
  drawQuad(40, 0, 64, 16, 0xFF0000FF, 0.1f);
  ASSERT_EQ(device->EndScene(), D3D_OK);
  presentAndRead();
  EXPECT_TRUE(near(rgba(20, 20), {255, 0, 0, 255}, 0));
  EXPECT_TRUE(near(rgba(40, 40), {0, 255, 0, 255}, 0));
  // Pixel (50, 4) is inside the marked box of x 48 to 55 and y 0 to 7. Pixels (44, 4) and (50, 12)
  // are inside the blue quad but left of the box and below it, so they stay black.
  EXPECT_TRUE(near(rgba(50, 4), {0, 0, 255, 255}, 0));
  EXPECT_TRUE(near(rgba(44, 4), {0, 0, 0, 255}, 0));
  EXPECT_TRUE(near(rgba(50, 12), {0, 0, 0, 255}, 0));
}

TEST_F(GlDeviceTest, AlphaTestAndBlend) {
  clear(0xFF0000FF);
  vertexColourOnly(device);
  // vertexColourOnly sets the colour operation only. These two lines also take alpha from the
  // vertices, which both the alpha test and the blend factors need.
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
  // The reference equals the alpha of the first two quads, the one value for which GREATER and
  // GREATEREQUAL give different answers.
  device->SetRenderState(D3DRS_ALPHAREF, 0x80);
  ASSERT_EQ(device->BeginScene(), D3D_OK);
  device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
  drawQuad(0, 0, 16, 16, 0x80FF0000);  // alpha 0x80 is not greater: nothing drawn
  device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
  drawQuad(16, 0, 32, 16, 0x80FF0000);
  // The alpha test must be off for the blended quad: its alpha of 0x40 is below the reference and
  // it would be thrown away.
  device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  drawQuad(32, 0, 48, 16, 0x40FF0000);
  ASSERT_EQ(device->EndScene(), D3D_OK);
  presentAndRead();
  EXPECT_TRUE(near(rgba(8, 8), {0, 0, 255, 255}, 0));
  EXPECT_TRUE(near(rgba(24, 8), {255, 0, 0, 255}, 0));
  // Alpha is 64 / 255, about 0.25, so red comes to 64 and the blue background keeps 191. A
  // tolerance of 2 allows for rounding in the blend.
  const double a = 0x40 / 255.0;
  EXPECT_TRUE(near(rgba(40, 8), {static_cast<int>(255 * a + 0.5), 0, static_cast<int>(255 * (1 - a) + 0.5), 255}, 2));
}

}  // namespace

namespace {

// Checks the choice as a plain function of a forced name and two flags; no device is made.
TEST(RendererChoiceTest, ForcedAndAutomaticChoices) {
  using d3d8gl::RendererKind;
  struct Case {
    const char* forced;
    bool window, offscreen;
    RendererKind want;
    bool noted;
  };
  // Without a forced name the order is window, offscreen, headless, with no note. A forced name
  // that cannot be met, or is unknown, still gives a usable kind but leaves a note. Forcing "egl"
  // without offscreen support falls to headless even though a window is possible.
  const Case cases[] = {
      {nullptr, true, true, RendererKind::Window, false},
      {nullptr, false, true, RendererKind::Offscreen, false},
      {nullptr, false, false, RendererKind::Headless, false},
      {"", false, true, RendererKind::Offscreen, false},
      {"headless", true, true, RendererKind::Headless, false},
      {"egl", true, true, RendererKind::Offscreen, false},
      {"egl", true, false, RendererKind::Headless, true},
      {"window", false, true, RendererKind::Offscreen, true},
      {"vulkan", false, true, RendererKind::Offscreen, true},
  };
  for (const Case& c : cases) {
    const d3d8gl::RendererChoice got = d3d8gl::chooseRenderer(c.forced, c.window, c.offscreen);
    // Streaming a null character pointer is undefined, so the unset case prints a text of its own.
    EXPECT_EQ(got.kind, c.want) << (c.forced ? c.forced : "(unset)");
    EXPECT_EQ(!got.note.empty(), c.noted) << (c.forced ? c.forced : "(unset)");
  }
}

}  // namespace

namespace {

// Full screen in a 16-bit mode: the back buffer keeps 5-6-5 bits, the front buffer is
// the back buffer's size.
class GlFullScreenTest : public GlDeviceTest {
 protected:
  // Starts from the base fixture's parameters and replaces only what a 16-bit full-screen mode
  // needs, so later changes to the other base settings carry over to this fixture.
  D3DPRESENT_PARAMETERS params() const override {
    D3DPRESENT_PARAMETERS p = GlDeviceTest::params();
    p.BackBufferWidth = 640;
    p.BackBufferHeight = 480;
    p.BackBufferFormat = D3DFMT_R5G6B5;
    p.Windowed = FALSE;
    p.AutoDepthStencilFormat = D3DFMT_D16;
    return p;
  }
};

TEST_F(GlFullScreenTest, SixteenBitBackBufferQuantisesItsColours) {
  IDirect3DSurface8* front = nullptr;
  // GetFrontBuffer delivers 32-bit A8R8G8B8 pixels whatever the display format is, and in full
  // screen the surface must have the size of the screen.
  ASSERT_EQ(device->CreateImageSurface(640, 480, D3DFMT_A8R8G8B8, &front), D3D_OK);
  // The D16 depth format has no stencil bits, so the clear names only colour and depth; asking for
  // stencil as well would make it fail.
  ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF8842C8, 1.0f, 0), D3D_OK);
  ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  ASSERT_EQ(device->GetFrontBuffer(front), D3D_OK);
  D3DLOCKED_RECT r;
  ASSERT_EQ(front->LockRect(&r, nullptr, D3DLOCK_READONLY), D3D_OK);
  // Pitch counts bytes, so it is divided by 4 to index DWORDs. This is the last pixel, column 639
  // of row 479, which also shows that the image reaches the far corner. The colour is unpacked
  // while the surface is still locked, because pBits is valid only until UnlockRect.
  const Rgba got = testing_support::unpack(static_cast<const DWORD*>(r.pBits)[(479 * r.Pitch) / 4 + 639]);
  front->UnlockRect();
  front->Release();
  // 0x88 -> 17 of 31, 0x42 -> 16 of 63, 0xC8 -> 24 of 31, expanded back to 8 bits.
  EXPECT_TRUE(near(got, {140, 65, 197, 255}, 1));
}

}  // namespace

}  // namespace gl_basics_test
