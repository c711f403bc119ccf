#pragma once
// The definitions of trails (block TRAIL) and point trails (block POINTTRAIL): the common
// effect keys, the render pass, the history length and the material with its one texture.
#include "D3DCore8/StateBlocks.h"
#include "Effects/EffectData.h"
#include "Effects/EffectTypes.h"

#include <cstdint>

// The vertex of both ribbons: position, ARGB colour, one texture pair (FVF 0x142).
struct TrailVertex {
  float x, y, z;
  std::uint32_t colour;
  float u, v;
};
static_assert(sizeof(TrailVertex) == 24, "XYZ|DIFFUSE|TEX1 vertex");
constexpr std::uint32_t TRAIL_FVF = 0x142;

constexpr const char* DEFAULT_TRAIL_MATERIAL = "Particles\\PartLinearAdd.mtl";
constexpr std::int32_t DEFAULT_TRAIL_LENGTH = 8;

struct TrailData : EffectData {
  ~TrailData() override;
  std::int32_t render_type = 0;  // the pass the trail draws in
  std::int32_t trail_length = DEFAULT_TRAIL_LENGTH;
  std::uint32_t material = NO_STATEBLOCK_HANDLE;
};

struct PointTrailData : EffectData {
  ~PointTrailData() override;
  std::int32_t render_type = 0;
  std::int32_t trail_length = DEFAULT_TRAIL_LENGTH;
  std::int32_t fade_start = DEFAULT_TRAIL_LENGTH;  // history step where the lengthwise fade begins
  float tile = 1.0f;                              // texture repeats along the ribbon
  float trail_width = 20.0f;
  std::uint32_t material = NO_STATEBLOCK_HANDLE;
  std::int32_t death_clock = 0;  // logic steps of the final fade
  float vscroll = 0.0f;          // texture scroll per logic step
};

// A history of no steps has nothing to draw and no length to divide by: trail_length must
// be at least 1, else the definition is refused. So is a length whose smallest ribbon does
// not fit the dynamic buffer of TRAIL_FVF (5999 steps with the default 12000 vertices);
// the report names the definition.
bool LoadTrailData(CEffectManager* manager, const CBlock* block, EffectData** data);
bool LoadPointTrailData(CEffectManager* manager, const CBlock* block, EffectData** data);
