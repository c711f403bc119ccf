// A stage's texture animation applied for one draw: shader registers, the texture factor
// from its colour programs, and the texture matrix of scale, rotation and offset (or the
// view's rotation for cube maps).
#include "D3DCore8/D3DCore.h"
#include "D3DCore8/StageAnimation.h"

#include "utility/Assert.h"

#include <algorithm>
#include <cmath>
#include <limits>

void D3DCore::ApplyStageAnimation(GMaterial* GM, std::uint32_t Stage) {
  if (GM == nullptr || Stage >= MAXSTAGES || GM->Animation[Stage] == nullptr) return;
  StageAnimation& anim = *GM->Animation[Stage];
  auto run = [&](std::uint32_t block) { return anim.Run(block, GM); };
  if (GM->VertexShader != 0 || GM->PixelShader != 0) run(ANIM_SHADERREGISTERS);

  // Texture factor: each channel whose program gives a value replaces its byte.
  std::uint32_t factor = RenderStateCache[D3DRS_TEXTUREFACTOR];
  bool set = false;
  const struct {
    std::uint32_t block, shift;
  } channels[] = {{ANIM_RFACTOR, 16}, {ANIM_GFACTOR, 8}, {ANIM_BFACTOR, 0}, {ANIM_AFACTOR, 24}};
  for (const auto& c : channels) {
    const float value = run(c.block);
    if (value == std::numeric_limits<float>::infinity()) continue;
    const std::uint32_t byte = static_cast<std::uint32_t>(std::clamp(value, 0.0f, 255.0f));
    factor = (factor & ~(0xFFu << c.shift)) | byte << c.shift;
    set = true;
  }
  if (set) {
    if (GM->AddFade) AddFadeColour(&factor);
    if (GM->AddFadeModulate) AddFadeModulateColour(&factor);
    SetRenderState(D3DRS_TEXTUREFACTOR, factor);
  }

  if (anim.UVType == static_cast<std::int32_t>(UVTYPE_NOMATRIX)) return;
  if (anim.UVType == static_cast<std::int32_t>(UVTYPE_CUBEMAP)) {
    SetTextureTransform(Stage, CameraRotationFromView, D3DTTFF_COUNT3);
    return;
  }

  Matrix4x4& M = StageMatrix;
  const float ou = run(ANIM_OFFSETU), ov = run(ANIM_OFFSETV);
  const float su = run(ANIM_SCALEU), sv = run(ANIM_SCALEV);
  // Explicit coordinates take their translation in row 2, generated ones in row 3.
  const bool explicitUV = anim.UVType == static_cast<std::int32_t>(UVTYPE_EXPLICIT);
  const int row = explicitUV ? 2 : 3;
  if (explicitUV) {
    M(2, 2) = 1.0f;
    M(3, 0) = M(3, 1) = M(3, 2) = 0.0f;
  } else {
    M(2, 0) = M(2, 1) = M(2, 2) = 0.0f;
    M(2, 3) = 1.0f;
  }
  float tu = 0.0f, tv = 0.0f;
  if (su == 1.0f && sv == 1.0f) {
    M(0, 0) = M(1, 1) = 1.0f;
  } else {
    const float cu0 = run(ANIM_SCALEUORIG), cv0 = run(ANIM_SCALEVORIG);
    M(0, 0) = su;
    M(1, 1) = sv;
    if (cu0 != 0.0f || cv0 != 0.0f) {
      tu = (1.0f - su) * cu0;
      tv = (1.0f - sv) * cv0;
    }
  }
  const float r = run(ANIM_ROTATE);
  if (r != 0.0f) {
    const float ru = run(ANIM_ROTATEUAXIS), rv = run(ANIM_ROTATEVAXIS);
    const float a = r * 0.017453292f;
    const float c = std::cos(a), s = std::sin(a);
    M(0, 0) = c * su;
    M(0, 1) = -(su * s);
    M(1, 0) = sv * s;
    M(1, 1) = c * sv;
    const float du = tu - ru, dv = tv - rv;
    tu = c * du + s * dv + ru;
    tv = c * dv - s * du + rv;
  } else {
    M(0, 1) = M(1, 0) = 0.0f;
  }
  tu += ou;
  tv += ov;
  M(row, 0) = tu;
  M(row, 1) = tv;

  if (GM->VertexShader == 0) {
    SetTextureTransform(Stage, M, D3DTTFF_COUNT2);
  } else if (GM->TMatrixRegister[Stage] >= 0) {
    // A shader takes the translation in row 3 and the matrix by columns.
    Matrix4x4 copy = M;
    copy(3, 0) = copy(2, 0);
    copy(3, 1) = copy(2, 1);
    copy(2, 0) = copy(2, 1) = 0.0f;
    copy.transpose();
    if (float* registers = GetVShaderConstRange(GM->TMatrixRegister[Stage], 4))
      for (int i = 0; i < 16; ++i) registers[i] = copy.M[i];
  }
}
