#pragma once
// The six vertices of one sprite: a square about its centre, turned by its angle within the
// camera's left and up axes, as the triangles P0 P1 P2 and P3 P2 P1.
#include "Effects/SpriteSort.h"
#include "utility/vectormath.h"

#include <cstdint>

// The sprites' vertex format: position, diffuse colour, one texture coordinate pair.
constexpr std::uint32_t SPRITE_FVF = 0x142;

struct SpriteVertex {
  float x, y, z;
  std::uint32_t colour;  // A8R8G8B8
  float u, v;
};
static_assert(sizeof(SpriteVertex) == 24);

// cs and sn: the cosine and sine of the record's angle; L and U0: the camera's left and up
// axes in world coordinates.
inline void WriteSpriteQuad(const TSpriteData& record, float cs, float sn, const Vector3& L, const Vector3& U0,
                            SpriteVertex* out) {
  // A copy, so that the vertex stores cannot be taken to change the record being read.
  const TSpriteData r = record;
  const Vector3 U = L * -sn + U0 * cs;
  const Vector3 V = L * cs + U0 * sn;
  const float h = r.size * 0.5f;
  const Vector3 Vh = V * h;
  const Vector3 Uh = U * h;
  const Vector3& W = r.worldPosition;
  const Vector3 P0 = W - Vh - Uh;
  const Vector3 P1 = W + Vh - Uh;
  const Vector3 P2 = W - Vh + Uh;
  const Vector3 P3 = W + Vh + Uh;
  out[0] = {P0.x, P0.y, P0.z, r.colour, r.uR, r.vB};
  out[1] = {P1.x, P1.y, P1.z, r.colour, r.uL, r.vB};
  out[2] = {P2.x, P2.y, P2.z, r.colour, r.uR, r.vT};
  out[3] = {P3.x, P3.y, P3.z, r.colour, r.uL, r.vT};
  out[4] = {P2.x, P2.y, P2.z, r.colour, r.uR, r.vT};
  out[5] = {P1.x, P1.y, P1.z, r.colour, r.uL, r.vB};
}
