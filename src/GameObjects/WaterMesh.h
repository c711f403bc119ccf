#pragma once
// The water surface's geometry: one quad (two triangles) per wet tile, corner vertices shared
// with the neighbouring tiles, coloured from the level's terrain (the water fades out towards
// its shores and darkens where the sun's shadow reaches it) and textured per tile or once
// across the grid. Built once when a water object loads; the result is one vertex list of a
// display list and the bounding sphere of its collision shape.
//
// Tile rows come as the water block writes them: row 0 at the largest y, character k the
// k-th tile from the smallest x, "1" wet. The working mask lists them row after row from row
// 0, each row from its last character to its first; builder index (i, j) = (X - a, Y - b) of
// grid point G(a, b) = c0 + (a W, b H, 0), so the first kept vertex is the one with the
// largest x and y.
#include "utility/vectormath.h"

#include <cstdint>
#include <vector>

class CAIMap;
struct MultiBlock;

// 16-bit indices reach no more vertices than this.
constexpr std::uint32_t MAX_WATER_VERTICES = 65535;
// Below this depth the water takes its full (non-edge) alpha; the shadow blend spans it too.
constexpr float WATER_FULL_DEPTH = 500.0f;

// The working mask from X_Tiles characters of each row (a row shorter than that is dry past
// its end).
std::vector<std::uint8_t> buildWaterWorkingMask(const std::vector<const char*>& rows, std::uint32_t numXTiles);

// Shared-vertex triangle list of the wet tiles: positions in kept order, six indices per wet
// tile in mask order, each triangle facing up. False, with a report, when a parameter is out
// of its limits or when more vertices than 16-bit indices reach would be needed; no index
// for a dry grid.
bool buildWaterMesh(float tileWidth, float tileHeight, std::uint32_t numXTiles, std::uint32_t numYTiles,
                    const std::uint8_t* tileMask, const Vector3& minCorner, std::vector<Vector3>* positions,
                    std::vector<std::uint16_t>* indices);

// The middle of the positions' axis-aligned box and the distance to its far corner.
void computeBoundingSphere(const Vector3* positions, std::uint32_t count, Vector3* outCentre, float* outRadius);

// What colours a vertex: alphas 0..255, colours' channels 0..1 (each clamped before use, so
// a stray value cannot spill into a neighbouring byte of the packed colour).
struct TWaterColours {
  std::int32_t edgeAlpha = 0;
  std::int32_t nonEdgeAlpha = 255;
  float shadowed[3] = {0.0f, 0.0f, 0.0f};
  float unshadowed[3] = {1.0f, 1.0f, 1.0f};
};

// Packed A8R8G8B8 from the ground height and shadow depth under the vertex (whole units) and
// the water height there.
std::uint32_t waterVertexColour(std::uint32_t ground, std::uint32_t shadowDepth, float waterZ,
                                const TWaterColours& colours);
// The same reading the AI map at (x, y) (no map: ground 0 and no shadow).
std::uint32_t waterVertexColourAt(const CAIMap* map, const Vector3& vertex, const TWaterColours& colours);

// Texture coordinates of a vertex: a tiled set repeats once per tile in world units (so
// neighbouring bodies of the same tile size line up); an untiled set spans the grid once,
// 0 at its minimum corner.
void waterTextureCoordinates(const Vector3& vertex, bool tiled, float tileWidth, float tileHeight,
                             std::uint32_t numXTiles, std::uint32_t numYTiles, const Vector3& minCorner, float* u,
                             float* v);

// What the surface's vertex records hold beside the positions.
struct TWaterSurface {
  float tileWidth = 1.0f, tileHeight = 1.0f;
  std::uint32_t numXTiles = 1, numYTiles = 1;
  Vector3 minCorner;
  TWaterColours colours;
  // One flag per texture set of the water block; sets beyond them are tiled.
  std::vector<bool> tiled;
  const CAIMap* aiMap = nullptr;
};

// Writes one vertex record per position into vertices in the block's vertex format
// (position, normal (0, 0, 1), diffuse, specular white, one (u, v) per texture set).
void writeWaterVertices(const MultiBlock& block, const TWaterSurface& surface, const std::vector<Vector3>& positions,
                        void* vertices);
