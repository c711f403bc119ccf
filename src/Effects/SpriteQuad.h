#pragma once
// The six vertices of one sprite: a square about its centre, turned by its angle within the
// camera's left and up axes, as the triangles P0 P1 P2 and P3 P2 P1.
#include "Effects/SpriteSort.h"
#include "utility/vectormath.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

// The sprites' vertex format: position, diffuse colour, one texture coordinate pair.
constexpr std::uint32_t SPRITE_FVF = 0x142;

struct SpriteVertex {
  float x, y, z;
  std::uint32_t colour;  // A8R8G8B8
  float u, v;
};
static_assert(sizeof(SpriteVertex) == 24);

// Four floats worked on at once. Each lane is rounded exactly as the same operation on one
// float would be, so a vector's x, y and z are bit for bit what Vector3's operators give.
using SpriteLanes = float __attribute__((vector_size(16)));

inline SpriteLanes LoadSpriteLanes(const void* from) {
  SpriteLanes v;
  std::memcpy(&v, from, sizeof(v));
  return v;
}

inline void StoreSpriteLanes(void* to, SpriteLanes v) { std::memcpy(to, &v, sizeof(v)); }

// x, y, z of `v` and 0: reads the twelve bytes alone, as the last of an array may end there.
inline SpriteLanes LoadSpriteVector(const Vector3& v) { return SpriteLanes{v.x, v.y, v.z, 0.0f}; }

// The x, y and z of four vectors in a row, each four at a time.
inline void LoadFourSpriteVectors(const Vector3* from, SpriteLanes out[3]) {
  static_assert(sizeof(Vector3) == 12);
  const char* bytes = reinterpret_cast<const char*>(from);
  const SpriteLanes a = LoadSpriteLanes(bytes);       // x0 y0 z0 x1
  const SpriteLanes b = LoadSpriteLanes(bytes + 16);  // y1 z1 x2 y2
  const SpriteLanes c = LoadSpriteLanes(bytes + 32);  // z2 x3 y3 z3
  // What the first two runs hold of each, then the rest from the last.
  out[0] = __builtin_shufflevector(__builtin_shufflevector(a, b, 0, 3, 6, 6), c, 0, 1, 2, 5);
  out[1] = __builtin_shufflevector(__builtin_shufflevector(a, b, 1, 4, 7, 7), c, 0, 1, 2, 6);
  out[2] = __builtin_shufflevector(__builtin_shufflevector(a, b, 2, 5, 5, 5), c, 0, 1, 4, 7);
}

// Four runs of four turned: out[j] holds lane j of a, b, c and d.
inline void TransposeSpriteLanes(SpriteLanes a, SpriteLanes b, SpriteLanes c, SpriteLanes d, SpriteLanes out[4]) {
  const SpriteLanes ab01 = __builtin_shufflevector(a, b, 0, 4, 1, 5);
  const SpriteLanes ab23 = __builtin_shufflevector(a, b, 2, 6, 3, 7);
  const SpriteLanes cd01 = __builtin_shufflevector(c, d, 0, 4, 1, 5);
  const SpriteLanes cd23 = __builtin_shufflevector(c, d, 2, 6, 3, 7);
  out[0] = __builtin_shufflevector(ab01, cd01, 0, 1, 4, 5);
  out[1] = __builtin_shufflevector(ab01, cd01, 2, 3, 6, 7);
  out[2] = __builtin_shufflevector(ab23, cd23, 0, 1, 4, 5);
  out[3] = __builtin_shufflevector(ab23, cd23, 2, 3, 6, 7);
}

// The record's fields the quad reads sit together so that one load takes each group.
static_assert(offsetof(TSpriteData, distance) == offsetof(TSpriteData, worldPosition) + 12);
static_assert(offsetof(TSpriteData, vT) == offsetof(TSpriteData, uL) + 4 &&
              offsetof(TSpriteData, uR) == offsetof(TSpriteData, uL) + 8 &&
              offsetof(TSpriteData, vB) == offsetof(TSpriteData, uL) + 12);

// The sprite's turned axes U = L * -sn + U0 * cs and V = L * cs + U0 * sn (cs and sn: the
// cosine and sine of its angle; L and U0: the camera's left and up axes in world coordinates,
// 0 in the fourth lane).
struct SpriteAxes {
  SpriteLanes U, V;
};

inline SpriteAxes TurnSpriteAxes(float cs, float sn, SpriteLanes L, SpriteLanes U0) {
  return {L * -sn + U0 * cs, L * cs + U0 * sn};
}

inline void WriteSpriteQuad(const TSpriteData& r, const SpriteAxes& axes, SpriteVertex* out) {
  // W's fourth lane is the distance, carried along and never stored.
  const SpriteLanes W = LoadSpriteLanes(&r.worldPosition);
  const SpriteLanes uv = LoadSpriteLanes(&r.uL);  // uL vT uR vB
  const float colourBits = std::bit_cast<float>(r.colour);
  const SpriteLanes C = SpriteLanes{colourBits, colourBits, colourBits, colourBits};
  const float h = r.size * 0.5f;
  const SpriteLanes Vh = axes.V * h;
  const SpriteLanes Uh = axes.U * h;
  const SpriteLanes A = W - Vh;
  const SpriteLanes B = W + Vh;
  const SpriteLanes P0 = A - Uh;
  const SpriteLanes P1 = B - Uh;
  const SpriteLanes P2 = A + Uh;
  const SpriteLanes P3 = B + Uh;
  // The 144 bytes as nine runs of four: P0 C | uR vB P1xy | P1z C uL vB | P2 C | uR vT P3xy |
  // P3z C uL vT | P2 C | uR vT P1xy | P1z C uL vB. The colour moves as bits, never as a float.
  const SpriteLanes P0C = __builtin_shufflevector(P0, C, 0, 1, 2, 4);
  const SpriteLanes P2C = __builtin_shufflevector(P2, C, 0, 1, 2, 4);
  const SpriteLanes P1zC = __builtin_shufflevector(P1, C, 2, 4, 2, 4);
  const SpriteLanes P3zC = __builtin_shufflevector(P3, C, 2, 4, 2, 4);
  const SpriteLanes P1Tail = __builtin_shufflevector(P1zC, uv, 0, 1, 4, 7);
  char* bytes = reinterpret_cast<char*>(out);
  StoreSpriteLanes(bytes, P0C);
  StoreSpriteLanes(bytes + 16, __builtin_shufflevector(uv, P1, 2, 3, 4, 5));
  StoreSpriteLanes(bytes + 32, P1Tail);
  StoreSpriteLanes(bytes + 48, P2C);
  StoreSpriteLanes(bytes + 64, __builtin_shufflevector(uv, P3, 2, 1, 4, 5));
  StoreSpriteLanes(bytes + 80, __builtin_shufflevector(P3zC, uv, 0, 1, 4, 5));
  StoreSpriteLanes(bytes + 96, P2C);
  StoreSpriteLanes(bytes + 112, __builtin_shufflevector(uv, P1, 2, 1, 4, 5));
  StoreSpriteLanes(bytes + 128, P1Tail);
}
