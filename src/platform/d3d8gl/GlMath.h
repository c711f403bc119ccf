#pragma once
// The little arithmetic the uniforms need: state values as floats and colours, and
// matrices in Direct3D's row-vector convention (v' = v * M), row-major like D3DMATRIX.
#include "platform/d3d8/D3D8Types.h"

#include <cmath>
#include <cstring>

namespace d3d8gl {

// A float render or stage state kept in its DWORD.
inline float asFloat(DWORD bits) {
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

// A D3DCOLOR as red, green, blue, alpha in 0..1.
inline void colourOf(D3DCOLOR c, float out[4]) {
  out[0] = ((c >> 16) & 0xFF) / 255.0f;
  out[1] = ((c >> 8) & 0xFF) / 255.0f;
  out[2] = (c & 0xFF) / 255.0f;
  out[3] = ((c >> 24) & 0xFF) / 255.0f;
}

inline D3DMATRIX multiply(const D3DMATRIX& a, const D3DMATRIX& b) {
  D3DMATRIX r{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
  return r;
}

// The matrix that carries normals through the upper 3x3 of `m`: its inverse
// transposed, row-major (zero when `m` cannot be inverted).
inline void normalMatrix(const D3DMATRIX& m, float out[9]) {
  const float a = m._11, b = m._12, c = m._13, d = m._21, e = m._22, f = m._23, g = m._31, h = m._32, i = m._33;
  const float A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
  const float det = a * A + b * B + c * C;
  const float s = det != 0.0f ? 1.0f / det : 0.0f;
  // inverse = adjugate / det; its transpose is the cofactor matrix / det.
  out[0] = A * s, out[1] = B * s, out[2] = C * s;
  out[3] = -(b * i - c * h) * s, out[4] = (a * i - c * g) * s, out[5] = -(a * h - b * g) * s;
  out[6] = (b * f - c * e) * s, out[7] = -(a * f - c * d) * s, out[8] = (a * e - b * d) * s;
}

inline D3DVECTOR transformPoint(const D3DVECTOR& v, const D3DMATRIX& m) {
  return D3DVECTOR{v.x * m._11 + v.y * m._21 + v.z * m._31 + m._41, v.x * m._12 + v.y * m._22 + v.z * m._32 + m._42,
                   v.x * m._13 + v.y * m._23 + v.z * m._33 + m._43};
}

inline D3DVECTOR transformDirection(const D3DVECTOR& v, const D3DMATRIX& m) {
  D3DVECTOR r{v.x * m._11 + v.y * m._21 + v.z * m._31, v.x * m._12 + v.y * m._22 + v.z * m._32,
              v.x * m._13 + v.y * m._23 + v.z * m._33};
  const float len = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z);
  if (len > 0.0f) r = D3DVECTOR{r.x / len, r.y / len, r.z / len};
  return r;
}

}  // namespace d3d8gl
