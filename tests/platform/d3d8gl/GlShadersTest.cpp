// vs.1.1 and ps.1.1-1.4 programs, assembled by the D3DX substitute, drawn through the
// GL back end and probed against values computed here; shaders the translator does
// not cover are refused at creation.
#include "GlTestDevice.h"

#include "platform/d3dx8/D3DX8.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace gl_shaders_test {

namespace {

using testing_support::GlDeviceTest;
using testing_support::near;
using testing_support::Rgba;

using Vec = std::array<double, 4>;

Rgba toRgba(const Vec& c) {
  auto q = [](double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); };
  return Rgba{q(c[0]), q(c[1]), q(c[2]), q(c[3])};
}

// Returns the tokens as DWORDs, or an empty vector after recording a test failure with the source
// and the assembler's message. ADD_FAILURE does not stop the test, so callers go on with the empty
// vector. Both buffers can be released here because the tokens are copied out first.
std::vector<DWORD> assemble(const std::string& text) {
  ID3DXBuffer* code = nullptr;
  ID3DXBuffer* errors = nullptr;
  const HRESULT hr = D3DXAssembleShader(text.data(), static_cast<UINT>(text.size()), 0, nullptr, &code, &errors);
  std::vector<DWORD> tokens;
  if (SUCCEEDED(hr)) {
    const auto* p = static_cast<const DWORD*>(code->GetBufferPointer());
    tokens.assign(p, p + code->GetBufferSize() / 4);
    code->Release();
  } else {
    ADD_FAILURE() << text << "\n" << (errors ? static_cast<const char*>(errors->GetBufferPointer()) : "");
  }
  if (errors) errors->Release();
  return tokens;
}

// Clip-space position, colour and one texture coordinate set.
struct ShaderVertex {
  float x, y, z, w;
  DWORD colour;
  float u, v;
};

// Has to match ShaderVertex field by field: v0 takes the four position floats, v1 the packed
// colour, v2 the two coordinates. The programs below rely on these register numbers.
const DWORD kDeclaration[] = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT4), D3DVSD_REG(1, D3DVSDT_D3DCOLOR),
                              D3DVSD_REG(2, D3DVSDT_FLOAT2), D3DVSD_END()};

constexpr DWORD kVertexColour = 0x80402010;  // a 0.5, r 0.25, g 0.125, b 0.0625
// Several programs depend on these exact values: c0.w = 1 is its own reciprocal square root and
// serves as address 1, c2.y = 2 has logarithm 1, and c2.w = 0.6 lies above the 0.5 threshold of
// cnd. Changing one means working through both tables again.
const Vec kC0{0.5, 0.25, 0.75, 1.0}, kC1{0.125, 0.5, 0.25, 0.5}, kC2{1.0, 2.0, 0.25, 0.6};

class GlShaderTest : public GlDeviceTest {
 protected:
  void SetUp() override {
    GlDeviceTest::SetUp();
    // GTEST_SKIP and a failed ASSERT leave only the base SetUp, so control returns here even
    // without a device, which the calls below need.
    if (IsSkipped() || device == nullptr) return;
    setConstants(0, kC0);
    setConstants(1, kC1);
    setConstants(2, kC2);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  }

  void setConstants(DWORD reg, const Vec& v) {
    const float f[4] = {static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2]),
                        static_cast<float>(v[3])};
    device->SetVertexShaderConstant(reg, f, 1);
    device->SetPixelShaderConstant(reg, f, 1);
  }

  DWORD vertexShader(const std::string& text) {
    const std::vector<DWORD> tokens = assemble(text);
    DWORD handle = 0;
    EXPECT_EQ(device->CreateVertexShader(kDeclaration, tokens.data(), &handle, 0), D3D_OK) << text;
    return handle;
  }

  // Covers the whole target: the corners are already in clip space with w = 1. The vertex shader
  // stays set on the device and the picture stays readable, so a caller may ignore the result and
  // probe other pixels with rgba().
  Rgba drawQuadProbe(DWORD vs) {
    const ShaderVertex v[4] = {{-1, 1, 0.5f, 1, kVertexColour, 0, 0},
                               {1, 1, 0.5f, 1, kVertexColour, 1, 0},
                               {-1, -1, 0.5f, 1, kVertexColour, 0, 1},
                               {1, -1, 0.5f, 1, kVertexColour, 1, 1}};
    EXPECT_EQ(device->SetVertexShader(vs), D3D_OK);
    clear(0xFF000000);
    EXPECT_EQ(device->BeginScene(), D3D_OK);
    EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(ShaderVertex)), D3D_OK);
    EXPECT_EQ(device->EndScene(), D3D_OK);
    presentAndRead();
    return rgba(20, 20);
  }
};

TEST_F(GlShaderTest, VertexShaderProgramsComputeTheirOutputs) {
  const Vec col{0x40 / 255.0, 0x20 / 255.0, 0x10 / 255.0, 0x80 / 255.0};
  auto each = [](const Vec& a, const Vec& b, auto f) {
    return Vec{f(a[0], b[0]), f(a[1], b[1]), f(a[2], b[2]), f(a[3], b[3])};
  };
  // 0.0625 + 0.125 + 0.1875 = 0.375; dp4 adds the w product 1.0 * 0.5 and gives 0.875.
  const double dot3 = kC0[0] * kC1[0] + kC0[1] * kC1[1] + kC0[2] * kC1[2];
  struct Case {
    const char* body;
    Vec want;
  };
  // near() compares red, green and blue, so rows are told apart by their first three values. exp
  // of -0.5 is about 0.707. lit gets x = 1, y = 2, w = 0.6, and its z of 2^0.6, about 1.52, clamps
  // to 1. In the wzyx row the second write replaces the first, giving 1.0 + 0.125 in x.
  const Case cases[] = {
      {"mov oD0, c0", kC0},
      {"add oD0, c0, c1", each(kC0, kC1, [](double a, double b) { return a + b; })},
      {"mad oD0, v1, c0, c1", Vec{col[0] * kC0[0] + kC1[0], col[1] * kC0[1] + kC1[1], col[2] * kC0[2] + kC1[2],
                                  col[3] * kC0[3] + kC1[3]}},
      {"mov oD0, v1", col},
      {"sub oD0, c0, c1", each(kC0, kC1, [](double a, double b) { return a - b; })},
      {"dp3 r0, c0, c1\nmov oD0, r0", Vec{dot3, dot3, dot3, dot3}},
      {"dp4 oD0, c0, c1", Vec{dot3 + 0.5, dot3 + 0.5, dot3 + 0.5, dot3 + 0.5}},
      {"min oD0, c0, c1", each(kC0, kC1, [](double a, double b) { return std::min(a, b); })},
      {"max oD0, c0, c1", each(kC0, kC1, [](double a, double b) { return std::max(a, b); })},
      {"slt oD0, c0, c1", each(kC0, kC1, [](double a, double b) { return a < b ? 1.0 : 0.0; })},
      {"sge oD0, c0, c1", each(kC0, kC1, [](double a, double b) { return a >= b ? 1.0 : 0.0; })},
      {"rcp oD0, c2.y", Vec{0.5, 0.5, 0.5, 0.5}},
      {"rsq r0, c0.w\nmul oD0, r0, c1", kC1},
      {"frc oD0, c2", Vec{0.0, 0.0, 0.25, 0.6}},
      {"exp oD0, -c0.x", Vec{std::sqrt(2.0) / 2, std::sqrt(2.0) / 2, std::sqrt(2.0) / 2, std::sqrt(2.0) / 2}},
      {"log r0, c2.y\nmul oD0, r0, c0", kC0},
      {"lit oD0, c2", Vec{1.0, 1.0, std::pow(2.0, 0.6), 1.0}},
      {"dst oD0, c0, c1", Vec{1.0, kC0[1] * kC1[1], kC0[2], kC1[3]}},
      {"mov r0, c1\nmov r0.xz, c0\nmov oD0, r0", Vec{kC0[0], kC1[1], kC0[2], kC1[3]}},
      {"mov oD0, -c0.wzyx\nadd oD0, c0.wzyx, c1.x", Vec{1.125, 0.875, 0.375, 0.625}},
      {"mov a0.x, c0.w\nmov oD0, c[a0.x + 0]", kC1},
      {"m4x4 oD0, c1, c4", Vec{kC1[0], kC1[1], kC1[2], kC1[3]}},
  };
  const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  device->SetVertexShaderConstant(4, identity, 4);
  // With no pixel shader set, stage 0 passes the interpolated oD0 straight to the target, so the
  // pixel read back is the vertex program's output.
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    const DWORD vs = vertexShader(std::string("vs.1.1\nmov oPos, v0\n") + c.body);
    EXPECT_TRUE(near(drawQuadProbe(vs), toRgba(c.want), 2));
    // Puts a fixed-function format in place first, so the shader being deleted is not the current
    // one.
    device->SetVertexShader(D3DFVF_XYZ);
    device->DeleteVertexShader(vs);
  }
  // The position goes through a matrix in constants; the quad then covers the left half.
  const float halfWidth[16] = {0.5f, 0, 0, -0.5f, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};  // rows: x' = 0.5 x - 0.5
  // Overwrites the identity in c4 to c7. x = -1 stays at -1 and x = 1 moves to 0, the middle of
  // the 64 pixel target, so column 10 shows c0 and column 50 keeps the clear colour.
  device->SetVertexShaderConstant(4, halfWidth, 4);
  const DWORD vs = vertexShader("vs.1.1\nm4x4 oPos, v0, c4\nmov oD0, c0");
  drawQuadProbe(vs);
  EXPECT_TRUE(near(rgba(10, 30), toRgba(kC0), 2));
  EXPECT_TRUE(near(rgba(50, 30), {0, 0, 0, 255}, 0));
  device->SetVertexShader(D3DFVF_XYZ);
  device->DeleteVertexShader(vs);
}

TEST_F(GlShaderTest, PixelShaderProgramsComputeTheirOutputs) {
  // Texture: one texel (0.25, 0.5, 1.0, 0.5).
  IDirect3DTexture8* t = nullptr;
  ASSERT_EQ(device->CreateTexture(1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
  D3DLOCKED_RECT r;
  t->LockRect(0, &r, nullptr, 0);
  *static_cast<DWORD*>(r.pBits) = 0x804080FF;
  t->UnlockRect(0);
  device->SetTexture(0, t);
  const Vec tex{0x40 / 255.0, 0x80 / 255.0, 1.0, 0x80 / 255.0};
  const Vec col{0x40 / 255.0, 0x20 / 255.0, 0x10 / 255.0, 0x80 / 255.0};
  auto each3 = [](const Vec& a, const Vec& b, const Vec& c, auto f) {
    return Vec{f(a[0], b[0], c[0]), f(a[1], b[1], c[1]), f(a[2], b[2], c[2]), f(a[3], b[3], c[3])};
  };
  // c0_bx2 is (0, -0.5, 0.5) and c1_bx2 is (-0.75, 0, -0.5), so the sum is -0.25 and the expected
  // pixel clamps to black.
  const double bx2dot = (2 * kC0[0] - 1) * (2 * kC1[0] - 1) + (2 * kC0[1] - 1) * (2 * kC1[1] - 1) +
                        (2 * kC0[2] - 1) * (2 * kC1[2] - 1);
  struct Case {
    const char* text;
    Vec want;
  };
  // The selecting rows include values right on the threshold. cmp tests c1_bias = (-0.375, 0,
  // -0.25, 0) for >= 0, so the zero in y picks c0. The ps.1.4 cnd tests each channel of r1_bias =
  // (0.5, 1.5, -0.25, 0.1) for > 0.5, so x at exactly 0.5 picks c1 and only y picks c0. The ps.1.1
  // cnd looks at r0.a = 0.6 alone.
  const Case cases[] = {
      {"ps.1.1\ntex t0\nmov r0, t0", tex},
      {"ps.1.1\nmul r0, v0, c0", each3(col, kC0, kC0, [](double a, double b, double) { return a * b; })},
      {"ps.1.1\ntex t0\nmad r0, t0, v0, c1", each3(tex, col, kC1, [](double a, double b, double c) { return a * b + c; })},
      {"ps.1.1\nadd_x2 r0, v0, c1", each3(col, kC1, kC1, [](double a, double b, double) { return 2 * (a + b); })},
      {"ps.1.1\nsub_sat r0, c0, v0", each3(kC0, col, col, [](double a, double b, double) { return a - b; })},
      {"ps.1.1\nlrp r0, c0, v0, c1", each3(kC0, col, kC1, [](double a, double b, double c) { return a * b + (1 - a) * c; })},
      {"ps.1.1\ndp3 r0, c0_bx2, c1_bx2", Vec{bx2dot, bx2dot, bx2dot, bx2dot}},
      {"ps.1.1\nmov r0, 1-c0", Vec{0.5, 0.75, 0.25, 0.0}},
      {"ps.1.1\nmov r0, c0_bias", Vec{0.0, 0.0, 0.25, 0.5}},
      {"ps.1.1\nmov_d2 r0, c0", Vec{0.25, 0.125, 0.375, 0.5}},
      {"ps.1.1\nmov r0, c2\ncnd r0, r0.a, c0, c1", kC0},
      {"ps.1.1\nmul r0.rgb, v0, c0\n+mov r0.a, c1", Vec{col[0] * 0.5, col[1] * 0.25, col[2] * 0.75, 0.5}},
      {"ps.1.1\ndef c5, 0.25, 0.5, 0.75, 1.0\nmov r0, c5", Vec{0.25, 0.5, 0.75, 1.0}},
      {"ps.1.1\ntex t0\nmul r0, t0.a, c0", each3(kC0, kC0, kC0, [&](double a, double, double) { return a * tex[3]; })},
      {"ps.1.2\ncmp r0, c1_bias, c0, c2", Vec{kC2[0], kC0[1], kC2[2], kC0[3]}},
      {"ps.1.3\ntex t0\nmov r0, t0", tex},
      {"ps.1.4\ntexld r0, t0\nmul r0, r0, c0", each3(tex, kC0, kC0, [](double a, double b, double) { return a * b; })},
      {"ps.1.4\ndef c5, 0.25, 0.5, 0.75, 1.0\nphase\nmov r0, c5", Vec{0.25, 0.5, 0.75, 1.0}},
      {"ps.1.4\nmov r1, c2\ncnd r0, r1_bias, c0, c1", Vec{kC1[0], kC0[1], kC1[2], kC1[3]}},
  };
  DWORD declaration = 0;
  {
    // One vertex program feeds every pixel program here: oD0 arrives as v0 and oT0 as t0.
    const DWORD vs = vertexShader("vs.1.1\nmov oPos, v0\nmov oD0, v1\nmov oT0, v2");
    declaration = vs;
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::vector<DWORD> tokens = assemble(c.text);
    DWORD ps = 0;
    ASSERT_EQ(device->CreatePixelShader(tokens.data(), &ps), D3D_OK);
    device->SetPixelShader(ps);
    EXPECT_TRUE(near(drawQuadProbe(declaration), toRgba(c.want), 3));
    device->SetPixelShader(0);
    device->DeletePixelShader(ps);
  }
  // texcrd gives the interpolated coordinate: u = 20.5 / 64 at pixel 20 (shifted centre).
  {
    const std::vector<DWORD> tokens = assemble("ps.1.4\ntexcrd r0.rgb, t0\nmov r0.a, c0");
    DWORD ps = 0;
    ASSERT_EQ(device->CreatePixelShader(tokens.data(), &ps), D3D_OK);
    device->SetPixelShader(ps);
    const Rgba got = drawQuadProbe(declaration);
    // Both come to about 81.7, because v runs down the target as u runs across and the probe is at
    // row 20, column 20. Blue is left out because the vertices supply only two coordinates.
    EXPECT_NEAR(got.r, 20.5 / 64 * 255, 3);
    EXPECT_NEAR(got.g, 20.5 / 64 * 255, 3);
    device->SetPixelShader(0);
    device->DeletePixelShader(ps);
  }
  device->SetVertexShader(D3DFVF_XYZ);
  device->DeleteVertexShader(declaration);
  device->SetTexture(0, nullptr);
  t->Release();
}

TEST_F(GlShaderTest, UncoveredShadersAreRefusedAtCreation) {
  // This has to assemble, or assemble() records a failure of its own; the refusal under test comes
  // from CreatePixelShader.
  const std::vector<DWORD> bump = assemble("ps.1.1\ntex t0\ntexbem t1, t0\nmov r0, t1");
  DWORD handle = 0;
  EXPECT_EQ(device->CreatePixelShader(bump.data(), &handle), D3DERR_INVALIDCALL);
  // A declaration without a function asks for fixed-function processing of its registers.
  EXPECT_EQ(device->CreateVertexShader(kDeclaration, nullptr, &handle, 0), D3DERR_INVALIDCALL);
  // Programs the translator covers still work afterwards.
  const std::vector<DWORD> fine = assemble("ps.1.1\nmov r0, c0");
  EXPECT_EQ(device->CreatePixelShader(fine.data(), &handle), D3D_OK);
  device->DeletePixelShader(handle);
}

}  // namespace

}  // namespace gl_shaders_test
