#pragma once
// A model element's transform applied to vertex parts as the dynamic meshes do: a point p
// becomes (p.x sx) R0 + (p.y sy) R1 + (p.z sz) R2 + translation; a normal n becomes
// n.x R0 + n.y R1 + n.z R2 (no scale, not normalised). In and out may be the same array.
#include "MatCore8/HWBaseObject.h"

inline void TransformPoint(const TCascadedNode& t, const float in[3], float out[3]) {
  const float q[3] = {in[0] * t.scale.x, in[1] * t.scale.y, in[2] * t.scale.z};
  const float* R = t.rotation.M;
  out[0] = q[0] * R[0] + q[1] * R[3] + q[2] * R[6] + t.translation.x;
  out[1] = q[0] * R[1] + q[1] * R[4] + q[2] * R[7] + t.translation.y;
  out[2] = q[0] * R[2] + q[1] * R[5] + q[2] * R[8] + t.translation.z;
}

inline void TransformNormal(const TCascadedNode& t, const float in[3], float out[3]) {
  const float n[3] = {in[0], in[1], in[2]};
  const float* R = t.rotation.M;
  out[0] = n[0] * R[0] + n[1] * R[3] + n[2] * R[6];
  out[1] = n[0] * R[1] + n[1] * R[4] + n[2] * R[7];
  out[2] = n[0] * R[2] + n[1] * R[5] + n[2] * R[8];
}
