#pragma once
// The ground glow of dynamic lights: a lightmap texture projected straight down onto a
// patch of the AI height map's cells, raised 7 units, drawn with the lightmap's own
// material and coloured through the texture factor. Point lights fade and grow with their
// height above the ground, spot lights with the distance along their beam.
//
//   LightMaps.LoadLightMaps();                    // with the light-effect pool
//   LightMaps.BeginLightMapping();                // once per view
//   LightMaps.RenderLightMap(splat);              // for each light effect's splat
//   LightMaps.EndLightMapping();
//   LightMaps.UnloadLightMaps();
#include "platform/d3d8/D3D8.h"
#include "utility/vectormath.h"

#include <cstdint>

// How a splat is placed and faded (its own numbering, not a light effect's or a light's).
enum class LightMapType : std::uint32_t { Flat = 0, Point = 1, Spot = 2 };

// What a light effect hands over for drawing.
struct LightMapSplat {
  LightMapType type = LightMapType::Flat;
  Vector3 position;
  Vector3 direction;
  float range = 0;
  float minWidth = 0, minHeight = 0;  // half sizes when the light touches the ground
  D3DCOLOR nearColour = 0;
  float maxWidth = 0, maxHeight = 0;  // half sizes at the end of the range
  D3DCOLOR farColour = 0;
  float angle = 0;  // radians
  std::uint32_t Map = 0;
};

// One lightmap vertex: position and one texture coordinate set.
struct LightMapVertex {
  float x, y, z;
  float u, v;
};
constexpr DWORD LIGHTMAP_FVF = D3DFVF_XYZ | D3DFVF_TEX1;
constexpr std::uint32_t NO_LIGHTMAP_HANDLE = 0xFFFFFFFFu;
// Patches are drawn this far above the AI map's ground.
constexpr float LIGHTMAP_RAISE = 7.0f;
// Largest half size of a splat: at most 71 x 71 cells.
constexpr float LIGHTMAP_MAX_HALF_SIZE = 3500.0f;

class CLightMaps {
 public:
  CLightMaps() = default;
  ~CLightMaps();
  CLightMaps(const CLightMaps&) = delete;
  CLightMaps& operator=(const CLightMaps&) = delete;

  // Reads "data\lights\lightmaps.txt" and loads each lightmap's material and buffer. A
  // missing file is reported and leaves no lightmaps (loaded all the same, so that the
  // begin and end calls of each view stay quiet).
  void LoadLightMaps();
  // Releases every material held; back to not loaded.
  void UnloadLightMaps();
  std::uint32_t NumLightMaps() const { return m_numLightMaps; }

  void BeginLightMapping();
  void EndLightMapping();
  // Draws one splat on the world manager's AI height map.
  void RenderLightMap(const LightMapSplat& splat);
  // A patch of cells centred on (x, y) with half sizes hw, hh; nothing for a lightmap
  // whose material did not load.
  void DrawSplat(float x, float y, float hw, float hh, float angle, std::uint32_t map);

  // Test view.
  bool IsInitialised() const { return m_initialised != 0; }
  bool IsBegun() const { return m_begunLightMapping != 0; }
  bool IsTexMatrixActive() const { return m_texMatrixActive != 0; }
  std::uint32_t MaterialHandle(std::uint32_t map) const {
    return map < m_numLightMaps ? m_pMaterials[map] : NO_LIGHTMAP_HANDLE;
  }

  // Fixtures: releases whatever is held and forgets the begun and transform flags.
  void Reset();

 private:
  friend class LightMapLoader;
  void freeArrays();
  void disableTextureTransform();
  // The stage-0 texture matrix that turns the splat's coordinates by angle.
  void setTextureTurn(float angle, float hw, float hh);

  std::uint32_t m_numLightMaps = 0;
  std::int32_t* m_pVertexBuffers = nullptr;  // dynamic vertex buffer handles
  std::uint32_t* m_pMaterials = nullptr;     // state-block handles, NO_LIGHTMAP_HANDLE when none
  std::uint8_t m_diagonal = 0;               // compared with each cell's split value
  std::uint8_t m_begunLightMapping = 0;
  std::uint8_t m_initialised = 0;
  std::uint8_t m_texMatrixActive = 0;
};

extern CLightMaps LightMaps;

// The process-wide lightmaps back to not loaded (test fixtures).
void ResetLightMaps();
