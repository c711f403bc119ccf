// The fixed-function pipeline against values computed here: every texture op with its
// arguments, fog modes, directional, point and spot lights, texture coordinate
// generation and texture transforms.
#include "GlTestDevice.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace gl_fixed_function_test {

namespace {

using testing_support::GlDeviceTest;
using testing_support::near;
using testing_support::Rgba;
using testing_support::kScreenFvf;
using testing_support::ScreenVertex;

// Channels are doubles with 1.0 for full intensity. An expected value may leave 0..1 while it is
// worked out, and toRgba brings it back at the end.
struct Colour {
  double r, g, b, a;
};

// Splits a D3D colour, alpha in the top byte, into fractions of 255: 0x99 is 153, so 153 / 255 =
// 0.6. The shift by 24 needs no mask because DWORD is unsigned and 32 bits wide.
Colour fromArgb(DWORD c) {
  return Colour{((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0, (c >> 24) / 255.0};
}

// Clamps before rounding, as the device saturates its result. For D3DTOP_SUBTRACT red is 0.25 -
// 0.8 = -0.55 and becomes 0; for D3DTOP_ADD it is 0.25 + 0.8 = 1.05 and becomes 255.
Rgba toRgba(Colour c) {
  auto q = [](double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); };
  return Rgba{q(c.r), q(c.g), q(c.b), q(c.a)};
}

// Binds one flat texture, one flat diffuse colour and one factor, so each op's result is the same
// over the whole picture and one pixel can stand for it. The expected values in the tests are
// worked out from these three constants.
class GlFixedFunctionTest : public GlDeviceTest {
 protected:
  static constexpr DWORD kDiffuse = 0x99CC6633;  // a 0.6, r 0.8, g 0.4, b 0.2
  static constexpr DWORD kTexel = 0x804080FF;    // a 0.5, r 0.25, g 0.5, b 1.0
  static constexpr DWORD kFactor = 0x408040C0;

  void SetUp() override {
    GlDeviceTest::SetUp();
    // A skip or a failure in the base SetUp returns from that function alone, so this one has to
    // look for itself before it uses the device.
    if (IsSkipped() || device == nullptr) return;
    ASSERT_EQ(device->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture_), D3D_OK);
    D3DLOCKED_RECT r;
    texture_->LockRect(0, &r, nullptr, 0);
    // Pitch is in bytes and may be wider than two texels, so the row offset is added to a BYTE
    // pointer before the cast to DWORD. All four texels are alike, which keeps coordinates and
    // filtering out of the result.
    for (UINT y = 0; y < 2; ++y)
      for (UINT x = 0; x < 2; ++x) reinterpret_cast<DWORD*>(static_cast<BYTE*>(r.pBits) + y * r.Pitch)[x] = kTexel;
    texture_->UnlockRect(0);
    // With lighting off the stages get the vertex's own diffuse colour and not one computed from a
    // material.
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_TEXTUREFACTOR, kFactor);
  }
  // GoogleTest calls TearDown even after SetUp skipped or failed, hence the null checks. The
  // texture is unbound and released before the base fixture takes its turn with the device.
  void TearDown() override {
    if (device) device->SetTexture(0, nullptr);
    if (texture_) texture_->Release();
    GlDeviceTest::TearDown();
  }

  // Draws a quad of kDiffuse over the whole target with whatever stage states the caller has set,
  // and returns one pixel of it. The checks are EXPECT and not ASSERT because a fatal assertion
  // returns no value and so cannot stand in a function that returns one.
  Rgba drawAndProbe() {
    clear(0xFF000000);
    EXPECT_EQ(device->BeginScene(), D3D_OK);
    drawQuad(0, 0, kWidth, kHeight, kDiffuse);
    EXPECT_EQ(device->EndScene(), D3D_OK);
    presentAndRead();
    return rgba(20, 20);
  }

  IDirect3DTexture8* texture_ = nullptr;
};

// Sets the same op and arguments for colour and alpha, draws, and compares with the op's formula
// run on each channel. Colour is read straight from the picture, alpha through a second, blended
// draw. The ops that mix colour with alpha follow after the loop, as one function per channel
// cannot express them.
TEST_F(GlFixedFunctionTest, EveryTextureOpOnColourAndAlpha) {
  const Colour D = fromArgb(kDiffuse), T = fromArgb(kTexel), F = fromArgb(kFactor);
  // arg1 = texture, arg2 = diffuse, arg0 = factor. One function per op, per channel.
  using Op = std::function<double(double a1, double a2, double a0, double a1a, double ca)>;
  // An op with its formula. The formula gets one channel of texture, diffuse and factor, then the
  // texture's alpha and the current alpha, which at stage 0 is the diffuse alpha.
  struct Case {
    DWORD op;
    Op f;
  };
  // The blend ops weight arg1 by an alpha and arg2 by the rest. For red, D3DTOP_BLENDFACTORALPHA
  // gives 0.25 * 0.25 + 0.8 * 0.75 = 0.66, and D3DTOP_LERP, weighted by the factor's red of 0.5,
  // gives 0.5 * 0.25 + 0.5 * 0.8 = 0.525. The lambdas that capture by reference read D, T and F,
  // which outlive the table.
  const Case cases[] = {
      {D3DTOP_SELECTARG1, [](double a1, double, double, double, double) { return a1; }},
      {D3DTOP_SELECTARG2, [](double, double a2, double, double, double) { return a2; }},
      {D3DTOP_MODULATE, [](double a1, double a2, double, double, double) { return a1 * a2; }},
      {D3DTOP_MODULATE2X, [](double a1, double a2, double, double, double) { return 2 * a1 * a2; }},
      {D3DTOP_MODULATE4X, [](double a1, double a2, double, double, double) { return 4 * a1 * a2; }},
      {D3DTOP_ADD, [](double a1, double a2, double, double, double) { return a1 + a2; }},
      {D3DTOP_ADDSIGNED, [](double a1, double a2, double, double, double) { return a1 + a2 - 0.5; }},
      {D3DTOP_ADDSIGNED2X, [](double a1, double a2, double, double, double) { return 2 * (a1 + a2 - 0.5); }},
      {D3DTOP_SUBTRACT, [](double a1, double a2, double, double, double) { return a1 - a2; }},
      {D3DTOP_ADDSMOOTH, [](double a1, double a2, double, double, double) { return a1 + a2 - a1 * a2; }},
      {D3DTOP_BLENDDIFFUSEALPHA,
       [&](double a1, double a2, double, double, double) { return a1 * D.a + a2 * (1 - D.a); }},
      {D3DTOP_BLENDTEXTUREALPHA,
       [&](double a1, double a2, double, double, double) { return a1 * T.a + a2 * (1 - T.a); }},
      {D3DTOP_BLENDFACTORALPHA,
       [&](double a1, double a2, double, double, double) { return a1 * F.a + a2 * (1 - F.a); }},
      {D3DTOP_BLENDTEXTUREALPHAPM, [&](double a1, double a2, double, double, double) { return a1 + a2 * (1 - T.a); }},
      {D3DTOP_BLENDCURRENTALPHA,
       [&](double a1, double a2, double, double, double ca) { return a1 * ca + a2 * (1 - ca); }},
      {D3DTOP_PREMODULATE, [](double a1, double, double, double, double) { return a1; }},
      {D3DTOP_MULTIPLYADD, [](double a1, double a2, double a0, double, double) { return a0 + a1 * a2; }},
      {D3DTOP_LERP, [](double a1, double a2, double a0, double, double) { return a0 * a1 + (1 - a0) * a2; }},
  };
  device->SetTexture(0, texture_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.op);
    // Colour and alpha have separate argument states. Both get the same sources here, so the one
    // formula also holds for alpha when it is given the alpha channels.
    for (auto [opState, a0, a1, a2] : {std::tuple{D3DTSS_COLOROP, D3DTSS_COLORARG0, D3DTSS_COLORARG1, D3DTSS_COLORARG2},
                                       std::tuple{D3DTSS_ALPHAOP, D3DTSS_ALPHAARG0, D3DTSS_ALPHAARG1, D3DTSS_ALPHAARG2}}) {
      device->SetTextureStageState(0, a0, D3DTA_TFACTOR);
      device->SetTextureStageState(0, a1, D3DTA_TEXTURE);
      device->SetTextureStageState(0, a2, D3DTA_DIFFUSE);
    }
    device->SetTextureStageState(0, D3DTSS_COLOROP, c.op);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, c.op);
    // Colour: as computed per channel. Current at stage 0 is the diffuse colour.
    const Colour want{c.f(T.r, D.r, F.r, T.a, D.a), c.f(T.g, D.g, F.g, T.a, D.a), c.f(T.b, D.b, F.b, T.a, D.a),
                      c.f(T.a, D.a, F.a, T.a, D.a)};
    // Blending must be off here, or the picture would show the blend and not the stage's colour.
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    EXPECT_TRUE(near(drawAndProbe(), toRgba(want)));
    // Alpha: shown by blending the quad over white with its own alpha as the factor.
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    // With a source factor of zero and the source alpha as destination factor, the pixel becomes
    // white times alpha, so red reads as the alpha itself. D3DTOP_MODULATE gives 0.5 * 0.6 = 0.3,
    // about 77.
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_SRCALPHA);
    // The ground has to be white: over the black that drawAndProbe clears to, the product would be
    // 0 for every alpha. That is why this draw is written out here.
    clear(0xFFFFFFFF);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    drawQuad(0, 0, kWidth, kHeight, kDiffuse);
    ASSERT_EQ(device->EndScene(), D3D_OK);
    presentAndRead();
    EXPECT_NEAR(rgba(20, 20).r, toRgba(want).a, 3) << "alpha";
    // The draws after the loop go through colourOf, which does not touch blending, so it has to be
    // off when the last case ends.
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  }
  // Ops that mix channels.
  auto colourOf = [&](DWORD op) {
    // Changes the ops alone. The arguments are still those the loop set: texture as arg1 and
    // diffuse as arg2.
    device->SetTextureStageState(0, D3DTSS_COLOROP, op);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    return drawAndProbe();
  };
  // The texture's alpha scales the diffuse colour and the texture's colour is added: red is 0.25 +
  // 0.5 * 0.8 = 0.65.
  EXPECT_TRUE(near(colourOf(D3DTOP_MODULATEALPHA_ADDCOLOR),
                   toRgba({T.r + T.a * D.r, T.g + T.a * D.g, T.b + T.a * D.b, 1})));
  EXPECT_TRUE(near(colourOf(D3DTOP_MODULATECOLOR_ADDALPHA),
                   toRgba({T.r * D.r + T.a, T.g * D.g + T.a, T.b * D.b + T.a, 1})));
  EXPECT_TRUE(near(colourOf(D3DTOP_MODULATEINVALPHA_ADDCOLOR),
                   toRgba({(1 - T.a) * D.r + T.r, (1 - T.a) * D.g + T.g, (1 - T.a) * D.b + T.b, 1})));
  // Red saturates here: (1 - 0.25) * 0.8 + 0.5 = 1.1 becomes 255. Blue, with a texel of 1.0, is
  // left with the alpha of 0.5 alone.
  EXPECT_TRUE(near(colourOf(D3DTOP_MODULATEINVCOLOR_ADDALPHA),
                   toRgba({(1 - T.r) * D.r + T.a, (1 - T.g) * D.g + T.a, (1 - T.b) * D.b + T.a, 1})));
  // Both colours are taken as signed vectors around 0.5, and the factor 4 undoes the two halvings.
  // With these constants the sum is about 4 * (-0.075 - 0.15) = -0.9, which clamps to 0 in all
  // three channels.
  const double dot = 4 * ((T.r - 0.5) * (D.r - 0.5) + (T.g - 0.5) * (D.g - 0.5) + (T.b - 0.5) * (D.b - 0.5));
  EXPECT_TRUE(near(colourOf(D3DTOP_DOTPRODUCT3), toRgba({dot, dot, dot, 1})));
}

TEST_F(GlFixedFunctionTest, ArgumentModifiersStagesAndTheTempRegister) {
  const Colour D = fromArgb(kDiffuse), T = fromArgb(kTexel), F = fromArgb(kFactor);
  device->SetTexture(0, texture_);
  // Complement and alpha replicate.
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  // The modifier inverts the argument before the op sees it: a texel red of 0.25 arrives as 0.75.
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE | D3DTA_COMPLEMENT);
  EXPECT_TRUE(near(drawAndProbe(), toRgba({1 - T.r, 1 - T.g, 1 - T.b, 1})));
  // The diffuse alpha of 0.6 stands in for red, green and blue alike.
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE | D3DTA_ALPHAREPLICATE);
  EXPECT_TRUE(near(drawAndProbe(), toRgba({D.a, D.a, D.a, 1})));
  // Stage 0 into temp, stage 1 factor into current, stage 2 adds temp to current.
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  // The product goes to temp and leaves current alone, so stage 1 can write the factor to current
  // without losing it.
  device->SetTextureStageState(0, D3DTSS_RESULTARG, D3DTA_TEMP);
  device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TFACTOR);
  device->SetTextureStageState(2, D3DTSS_COLOROP, D3DTOP_ADD);
  device->SetTextureStageState(2, D3DTSS_COLORARG1, D3DTA_CURRENT);
  device->SetTextureStageState(2, D3DTSS_COLORARG2, D3DTA_TEMP);
  // Red is 0.5 from the factor plus 0.25 * 0.8 from temp, 0.7 in all. A product written to current
  // would have been replaced by stage 1.
  EXPECT_TRUE(near(drawAndProbe(), toRgba({F.r + T.r * D.r, F.g + T.g * D.g, F.b + T.b * D.b, 1})));
  // Disabling stage 1 stops the chain there: current is still the diffuse colour.
  device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
  // Stage 2 is still set to add temp, but no stage after a disabled one runs, so the product in
  // temp never reaches the picture.
  EXPECT_TRUE(near(drawAndProbe(), toRgba(D)));
  device->SetTextureStageState(0, D3DTSS_RESULTARG, D3DTA_CURRENT);
  device->SetTextureStageState(2, D3DTSS_COLOROP, D3DTOP_DISABLE);
}

TEST_F(GlFixedFunctionTest, SpecularIsAddedWhenEnabled) {
  // The member order is the one the vertex format prescribes: position with rhw, then diffuse,
  // then specular. The stride passed to the draw is the size of this struct.
  struct SpecVertex {
    float x, y, z, rhw;
    DWORD diffuse, specular;
  };
  // Stage 0 passes the diffuse colour through, so no texture is needed and the difference between
  // the two passes is the specular colour alone.
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  device->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR);
  const DWORD d = 0xFF402000, s = 0xFF102040;
  const SpecVertex v[4] = {{0, 0, 0.5f, 1, d, s}, {64, 0, 0.5f, 1, d, s}, {0, 64, 0.5f, 1, d, s}, {64, 64, 0.5f, 1, d, s}};
  for (BOOL on : {FALSE, TRUE}) {
    device->SetRenderState(D3DRS_SPECULARENABLE, on);
    clear(0xFF000000);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(SpecVertex)), D3D_OK);
    ASSERT_EQ(device->EndScene(), D3D_OK);
    presentAndRead();
    // The sums stay below 255, so no clamping hides an error: 0x40 + 0x10 = 0x50, 0x20 + 0x20 =
    // 0x40 and 0 + 0x40 = 0x40.
    EXPECT_TRUE(near(rgba(9, 9), on ? Rgba{0x50, 0x40, 0x40, 255} : Rgba{0x40, 0x20, 0, 255}, 1));
  }
}

// Transformed vertices: identity world and view, projection identity so that x, y in
// -1..1 fill the viewport and z is the depth (and the eye distance for fog).
struct LitVertex {
  float x, y, z;
  float nx, ny, nz;
};

class GlLightingTest : public GlDeviceTest {
 protected:
  // Draws the square from -1 to 1 at depth z with its normal towards the viewer, then presents and
  // reads the picture back, so a caller can probe pixels right after it. Projection, lights and
  // fog must be set before the call.
  void drawPlane(float z) {
    const LitVertex v[4] = {{-1, 1, z, 0, 0, -1}, {1, 1, z, 0, 0, -1}, {-1, -1, z, 0, 0, -1}, {1, -1, z, 0, 0, -1}};
    device->SetVertexShader(D3DFVF_XYZ | D3DFVF_NORMAL);
    clear(0xFF000000);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(LitVertex)), D3D_OK);
    ASSERT_EQ(device->EndScene(), D3D_OK);
    presentAndRead();
  }
};

TEST_F(GlLightingTest, DirectionalPointAndSpotLightsFollowTheLightingFormula) {
  D3DMATERIAL8 m{};
  m.Diffuse = {0.9f, 0.6f, 0.3f, 1.0f};
  m.Ambient = {0.2f, 0.3f, 0.4f, 1.0f};
  m.Emissive = {0.05f, 0.0f, 0.1f, 0.0f};
  ASSERT_EQ(device->SetMaterial(&m), D3D_OK);
  device->SetRenderState(D3DRS_AMBIENT, 0xFF202020);
  // The vertices carry no colour, so the diffuse term is told to come from the material.
  device->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_MATERIAL);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  const double globalAmbient = 0x20 / 255.0;
  // The plane is z = 0.5 with normal (0, 0, -1); corners at (+-1, +-1). Point and spot
  // lights sit on the axis above its centre, so all four corners are lit alike and the
  // picture is flat.
  const double cornerToAxis = std::sqrt(2.0);
  // A light with the three factors its formula needs at a corner, worked out by hand from the
  // geometry and not read from the device.
  struct Case {
    D3DLIGHT8 light;
    double atten, spot, nDotL;
  };
  std::vector<Case> cases;
  {
    D3DLIGHT8 l{};
    l.Type = D3DLIGHT_DIRECTIONAL;
    l.Diffuse = {0.8f, 0.8f, 0.6f, 1};
    l.Ambient = {0.1f, 0.2f, 0.1f, 1};
    // The direction has length 1, and against the normal (0, 0, -1) it gives N dot L = 0.8. A
    // directional light has neither attenuation nor cone, so both other factors are 1.
    l.Direction = {0.0f, 0.6f, 0.8f};
    cases.push_back({l, 1.0, 1.0, 0.8});
  }
  const double height = 1.5;  // light at z = 0.5 - 1.5 = -1
  // Light is computed at the corners, so this is the length from the light to a corner, not to the
  // centre: sqrt(2 + 2.25) = 2.06. It is well inside the range of 10 set below.
  const double distance = std::sqrt(cornerToAxis * cornerToAxis + height * height);
  {
    D3DLIGHT8 l{};
    l.Type = D3DLIGHT_POINT;
    l.Diffuse = {1.0f, 0.5f, 0.25f, 1};
    l.Position = {0, 0, -1};
    l.Range = 10;
    l.Attenuation0 = 0.5f;
    l.Attenuation1 = 0.2f;
    l.Attenuation2 = 0.1f;
    // The attenuation is 1 / (0.5 + 0.41 + 0.425), about 0.75, and the cosine at the corner is 1.5
    // / 2.06, about 0.73.
    cases.push_back({l, 1.0 / (0.5 + 0.2 * distance + 0.1 * distance * distance), 1.0, height / distance});
  }
  {
    D3DLIGHT8 l{};
    l.Type = D3DLIGHT_SPOT;
    l.Diffuse = {1.0f, 1.0f, 1.0f, 1};
    l.Position = {0, 0, -1};
    l.Direction = {0, 0, 1};
    l.Range = 10;
    l.Attenuation0 = 1;
    l.Theta = 0.5f;
    l.Phi = 1.6f;
    l.Falloff = 2.0f;
    // Theta and Phi are whole cone angles, so their halves, 0.25 and 0.8, go into the cosines. The
    // corner's rho of 0.728 lies between cos 0.8 = 0.697 and cos 0.25 = 0.969, in the falloff
    // zone, where the factor is about 0.11 squared, or 0.013.
    const double rho = height / distance;
    const double cosTheta = std::cos(0.25), cosPhi = std::cos(0.8);
    cases.push_back({l, 1.0, std::pow((rho - cosPhi) / (cosTheta - cosPhi), 2.0), height / distance});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.light.Type);
    ASSERT_EQ(device->SetLight(0, &c.light), D3D_OK);
    ASSERT_EQ(device->LightEnable(0, TRUE), D3D_OK);
    D3DMATRIX identity{};
    identity._11 = identity._22 = identity._33 = identity._44 = 1;
    device->SetTransform(D3DTS_PROJECTION, &identity);
    drawPlane(0.5f);
    const double k = c.atten * c.spot;
    // Emissive light and the global ambient are not attenuated; the light's own ambient and
    // diffuse are. Directional red: 0.05 + 0.2 * (0.125 + 0.1) + 0.9 * 0.8 * 0.8 = 0.67, about
    // 171.
    auto channel = [&](double md, double ma, double me, double ld, double la) {
      return me + ma * (globalAmbient + k * la) + md * ld * c.nDotL * k;
    };
    const D3DLIGHT8& l = c.light;
    const Colour want{channel(m.Diffuse.r, m.Ambient.r, m.Emissive.r, l.Diffuse.r, l.Ambient.r),
                      channel(m.Diffuse.g, m.Ambient.g, m.Emissive.g, l.Diffuse.g, l.Ambient.g),
                      channel(m.Diffuse.b, m.Ambient.b, m.Emissive.b, l.Diffuse.b, l.Ambient.b), 1};
    EXPECT_TRUE(near(rgba(32, 32), toRgba(want), 2));
    // A second probe near a corner shows that the picture is flat, as the geometry above promises.
    EXPECT_TRUE(near(rgba(3, 60), toRgba(want), 2));
  }
}

TEST_F(GlLightingTest, FogModesBlendTowardsTheFogColour) {
  device->SetRenderState(D3DRS_LIGHTING, FALSE);  // the plane is white (no diffuse colour in the vertex)
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  device->SetRenderState(D3DRS_FOGENABLE, TRUE);
  device->SetRenderState(D3DRS_FOGCOLOR, 0xFF0000FF);
  const float start = 0.2f, end = 0.9f, density = 1.5f;
  DWORD bits;
  // These states take a float's bit pattern in a DWORD. A plain conversion would turn 0.2 into 0.
  std::memcpy(&bits, &start, 4), device->SetRenderState(D3DRS_FOGSTART, bits);
  std::memcpy(&bits, &end, 4), device->SetRenderState(D3DRS_FOGEND, bits);
  std::memcpy(&bits, &density, 4), device->SetRenderState(D3DRS_FOGDENSITY, bits);
  const double z = 0.6;
  // Indexed by the fog mode's own value, so the order is none, exp, exp2, linear. At z = 0.6 the
  // last three are about 0.41, 0.44 and 0.43.
  const double factors[] = {0, std::exp(-density * z), std::exp(-(density * z) * (density * z)), (end - z) / (end - start)};
  for (D3DRENDERSTATETYPE which : {D3DRS_FOGTABLEMODE, D3DRS_FOGVERTEXMODE}) {
    for (DWORD mode : {D3DFOG_LINEAR, D3DFOG_EXP, D3DFOG_EXP2}) {
      SCOPED_TRACE(mode);
      // Both modes are cleared first, so that the one under test is the only fog at work and
      // nothing is left from the pass before.
      device->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_NONE);
      device->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_NONE);
      device->SetRenderState(which, mode);
      drawPlane(static_cast<float>(z));
      const double f = factors[mode];
      // White fades to blue: red and green are f * 1 + (1 - f) * 0 = f, while blue stays at 1 for
      // any f.
      EXPECT_TRUE(near(rgba(32, 32), toRgba({f, f, f + (1 - f), 1}), 2)) << (which == D3DRS_FOGTABLEMODE ? "table" : "vertex");
    }
  }
}

TEST_F(GlLightingTest, TableFogReadsWOnlyUnderAPerspectiveProjection) {
  // As Direct3D: w (eye depth) when the projection's _34 is 1 and the device offers w-fog,
  // the pixel's z (0..1) otherwise: orthographic and screen-space draws are not all fog.
  device->SetRenderState(D3DRS_LIGHTING, FALSE);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  device->SetRenderState(D3DRS_FOGENABLE, TRUE);
  device->SetRenderState(D3DRS_FOGCOLOR, 0xFF0000FF);
  device->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_LINEAR);
  D3DCAPS8 caps{};
  ASSERT_EQ(device->GetDeviceCaps(&caps), D3D_OK);
  // The perspective cases expect w, which holds only on a device that reports w-fog, so the test
  // stops here without it.
  ASSERT_NE(caps.RasterCaps & D3DPRASTERCAPS_WFOG, 0u);
  D3DMATRIX perspective{};  // near 1, far 100
  perspective._11 = perspective._22 = 1;
  perspective._33 = 100.0f / 99.0f;
  perspective._34 = 1;
  perspective._43 = -100.0f / 99.0f;
  // Here _34 stays 0, so w is 1 for every vertex. Fog that read w would lie past the end of 0.9
  // and turn the plane all blue, where z = 0.5 gives a factor of 0.57.
  D3DMATRIX orthographic{};  // z 0..10 becomes 0..1
  orthographic._11 = orthographic._22 = orthographic._44 = 1;
  orthographic._33 = 0.1f;
  D3DMATRIX identity{};
  identity._11 = identity._22 = identity._33 = identity._44 = 1;
  // The fog ranges are chosen so that the wrong source shows. In the first case w = 5 gives 0.625,
  // while the pixel's z, below 1, would lie before the start of 2 and leave the plane white.
  struct Case {
    const char* what;
    const D3DMATRIX* projection;
    bool screen;  // a pre-transformed quad at z 0.5 with this rhw, else the plane at eye z 5
    float rhw;
    float start, end;
    double factor;
  } cases[] = {
      {"perspective: w", &perspective, false, 0, 2.0f, 10.0f, (10.0 - 5.0) / 8.0},
      {"orthographic: z", &orthographic, false, 0, 0.2f, 0.9f, (0.9 - 0.5) / 0.7},
      {"screen quad, perspective: 1 / rhw", &perspective, true, 0.25f, 2.0f, 10.0f, (10.0 - 4.0) / 8.0},
      {"screen quad, no perspective: z", &identity, true, 1.0f, 0.2f, 0.9f, (0.9 - 0.5) / 0.7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DWORD bits;
    std::memcpy(&bits, &c.start, 4), device->SetRenderState(D3DRS_FOGSTART, bits);
    std::memcpy(&bits, &c.end, 4), device->SetRenderState(D3DRS_FOGEND, bits);
    // Set for the screen quads too: their vertices are not transformed by it, but it still decides
    // whether fog reads w or z.
    device->SetTransform(D3DTS_PROJECTION, c.projection);
    if (c.screen) {
      clear(0xFF000000);
      ASSERT_EQ(device->BeginScene(), D3D_OK);
      const ScreenVertex v[4] = {{0, 0, 0.5f, c.rhw, 0xFFFFFFFF, 0, 0},
                                 {kWidth, 0, 0.5f, c.rhw, 0xFFFFFFFF, 0, 0},
                                 {0, kHeight, 0.5f, c.rhw, 0xFFFFFFFF, 0, 0},
                                 {kWidth, kHeight, 0.5f, c.rhw, 0xFFFFFFFF, 0, 0}};
      ASSERT_EQ(device->SetVertexShader(kScreenFvf), D3D_OK);
      ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(ScreenVertex)), D3D_OK);
      ASSERT_EQ(device->EndScene(), D3D_OK);
      presentAndRead();
    } else {
      // Under the perspective projection the plane at z = 5 shrinks to a fifth of the width and
      // height, so the probe below has to be at the centre.
      drawPlane(5.0f);
    }
    const double f = c.factor;
    EXPECT_TRUE(near(rgba(32, 32), toRgba({f, f, f + (1 - f), 1}), 2));
  }
}

TEST_F(GlLightingTest, GeneratedCoordinatesThroughTheTextureTransform) {
  // 2 x 1 texture: red, green. Camera-space x (-1..1) becomes u = 0.5 x + 0.5.
  IDirect3DTexture8* t = nullptr;
  ASSERT_EQ(device->CreateTexture(2, 1, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
  D3DLOCKED_RECT r;
  t->LockRect(0, &r, nullptr, 0);
  static_cast<DWORD*>(r.pBits)[0] = 0xFFFF0000;
  static_cast<DWORD*>(r.pBits)[1] = 0xFF00FF00;
  t->UnlockRect(0);
  device->SetRenderState(D3DRS_LIGHTING, FALSE);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  device->SetTexture(0, t);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  // Point sampling keeps the two texels apart. With linear filtering the colours would mix between
  // them and an exact comparison would depend on the pixel chosen.
  device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
  device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
  device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
  // The coordinates come from the vertex position in camera space, which is why LitVertex needs
  // none of its own.
  device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEPOSITION);
  device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
  D3DMATRIX m{};
  // Vectors multiply from the left, so the fourth row is the offset: u = 0.5 x + 0.5 and v = 0.5.
  // Pixel 8 gets u of about 0.13, the red texel, and pixel 56 about 0.88, the green one.
  m._11 = 0.5f, m._41 = 0.5f, m._42 = 0.5f, m._44 = 1.0f;
  device->SetTransform(D3DTS_TEXTURE0, &m);
  drawPlane(0.5f);
  EXPECT_TRUE(near(rgba(8, 32), {255, 0, 0, 255}, 0));
  EXPECT_TRUE(near(rgba(56, 32), {0, 255, 0, 255}, 0));
  // Projected: u = (0.5 x + 0.5) / w with w = 2 from the matrix: everything left of u = 0.5.
  m._14 = 0.0f, m._44 = 2.0f;
  device->SetTransform(D3DTS_TEXTURE0, &m);
  // The projected flag divides by the last of the four components, here 2. Pixel 56 falls from u =
  // 0.88 to 0.44 and so changes from green to red.
  device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT4 | D3DTTFF_PROJECTED);
  drawPlane(0.5f);
  EXPECT_TRUE(near(rgba(56, 32), {255, 0, 0, 255}, 0));
  device->SetTexture(0, nullptr);
  t->Release();
}

}  // namespace

namespace {

TEST_F(GlFixedFunctionTest, BumpEnvironmentMapMovesTheNextStagesCoordinates) {
  // Stage 0 holds du = 0x40 (signed: about +0.5), dv = 0; stage 1 is red | green.
  IDirect3DTexture8* bump = nullptr;
  IDirect3DTexture8* base = nullptr;
  ASSERT_EQ(device->CreateTexture(1, 1, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &bump), D3D_OK);
  ASSERT_EQ(device->CreateTexture(2, 1, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &base), D3D_OK);
  D3DLOCKED_RECT r;
  bump->LockRect(0, &r, nullptr, 0);
  *static_cast<DWORD*>(r.pBits) = 0x00400000;
  bump->UnlockRect(0);
  base->LockRect(0, &r, nullptr, 0);
  static_cast<DWORD*>(r.pBits)[0] = 0xFFFF0000;
  static_cast<DWORD*>(r.pBits)[1] = 0xFF00FF00;
  base->UnlockRect(0);
  device->SetTexture(0, bump);
  device->SetTexture(1, base);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_BUMPENVMAP);
  device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  // The quad's vertices hold a single coordinate set, so stage 1 is pointed at set 0, the one that
  // stage 0 moves.
  device->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 0);
  device->SetTextureStageState(1, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
  // The matrix entry scales du before it is added to u. The pass with 0 is the control: it shows
  // the unmoved texel, so the green in the second pass must come from the offset.
  for (float m00 : {0.0f, 1.0f}) {
    DWORD bits;
    std::memcpy(&bits, &m00, 4);
    device->SetTextureStageState(0, D3DTSS_BUMPENVMAT00, bits);
    // The returned pixel is not used: it lies at 20, and the check below wants one further left,
    // well inside the red half before the move.
    drawAndProbe();
    // Pixel 10 samples u = 0.17: red unmoved, green once moved by about 0.5.
    EXPECT_TRUE(near(rgba(10, 10), m00 == 0.0f ? Rgba{255, 0, 0, 255} : Rgba{0, 255, 0, 255}, 0));
  }
  device->SetTexture(1, nullptr);
  device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
  bump->Release();
  base->Release();
}

}  // namespace

}  // namespace gl_fixed_function_test
