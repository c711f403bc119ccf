// The water surface's mesh, colours, texture coordinates and bounding sphere.
#include "GameObjects/WaterMesh.h"

#include "D3DCore8/MultiBlock.h"
#include "ai/AIMap.h"
#include "utility/Assert.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
// 255 tiles need 256 grid points a side, so a full grid has 65536 points, one more than
// MAX_WATER_VERTICES; the vertex count therefore needs its own test later.
constexpr std::uint32_t MAX_TILES_PER_SIDE = 255;
constexpr std::uint32_t NOT_KEPT = 0xFFFFFFFF;

// A world coordinate as the AI map's whole-unit position; off the map (negative or not
// finite) it lands where the map has no cell.
std::uint32_t waterMeshMapCoordinate(float value) {
  // The comparisons are negated so that NaN, which fails both, is caught too. The upper bound is
  // the largest float below 2^32; converting a value outside the integer's range would be
  // undefined behaviour.
  if (!(value >= 0.0f) || !(value < 4294967040.0f)) return 0xFFFFFFFF;
  return static_cast<std::uint32_t>(value);
}

// Truncates rather than rounds: 1.0 gives 255 and 0.5 gives 127.
std::uint32_t channel(float value) {
  const float clamped = std::clamp(value, 0.0f, 1.0f);
  return static_cast<std::uint32_t>(clamped * 255.0f);
}
}  // namespace

std::vector<std::uint8_t> buildWaterWorkingMask(const std::vector<const char*>& rows, std::uint32_t numXTiles) {
  std::vector<std::uint8_t> mask;
  mask.reserve(rows.size() * numXTiles);
  for (const char* row : rows) {
    const std::size_t length = row ? std::strlen(row) : 0;
    for (std::uint32_t p = 0; p < numXTiles; ++p) {
      // Reads the row backwards, because the mesh builder starts at the largest x: with four
      // tiles, "1100" becomes 0, 0, 1, 1. A null row has length 0 and comes out dry.
      const std::size_t k = numXTiles - 1 - p;
      mask.push_back(k < length && row[k] == '1' ? 1 : 0);
    }
  }
  return mask;
}

bool buildWaterMesh(float tileWidth, float tileHeight, std::uint32_t numXTiles, std::uint32_t numYTiles,
                    const std::uint8_t* tileMask, const Vector3& minCorner, std::vector<Vector3>* positions,
                    std::vector<std::uint16_t>* indices) {
  positions->clear();
  indices->clear();
  bool fit = true;
  // Notes a failure without leaving, so one call reports each check that fails before the function
  // returns false.
  auto check = [&fit](bool condition, const char* text) {
    if (condition) return;
    assertFailed(text, __FILE__, __LINE__);
    fit = false;
  };
  check(tileMask != nullptr, "pTileMask");
  check(numXTiles != 0, "numXTiles");
  check(numYTiles != 0, "numYTiles");
  check(numXTiles <= MAX_TILES_PER_SIDE, "numXTiles < 256");
  check(numYTiles <= MAX_TILES_PER_SIDE, "numYTiles < 256");
  check(isValidFloat(tileWidth) && isValidFloat(tileHeight), "isValidFloat(tileWidth) && isValidFloat(tileHeight)");
  check(tileWidth > 0.0f && tileHeight > 0.0f, "(tileWidth > 0.0f) && (tileHeight > 0.0f)");
  if (!fit) return false;

  // Uses of every grid point by wet tiles, in builder order.
  const std::uint32_t pointsPerRow = numXTiles + 1;
  std::vector<std::uint32_t> kept(static_cast<std::size_t>(pointsPerRow) * (numYTiles + 1), 0);
  std::uint32_t wetTiles = 0;
  for (std::uint32_t r = 0; r < numYTiles; ++r) {
    for (std::uint32_t p = 0; p < numXTiles; ++p) {
      if (!tileMask[r * numXTiles + p]) continue;
      ++wetTiles;
      // A point shared by several wet tiles is just set to 1 again, which is how neighbours come
      // to share one vertex.
      kept[r * pointsPerRow + p] = kept[r * pointsPerRow + p + 1] = 1;
      kept[(r + 1) * pointsPerRow + p] = kept[(r + 1) * pointsPerRow + p + 1] = 1;
    }
  }
  std::uint32_t numVertices = 0;
  // Turns the marks into vertex numbers in row order: 1, 1, 0, 1 becomes 0, 1, NOT_KEPT, 2.
  for (std::uint32_t& point : kept) point = point ? numVertices++ : NOT_KEPT;
  if (numVertices > MAX_WATER_VERTICES) {
    assertFailedMsg("The water surface needs more vertices than one vertex list takes (65535): use fewer wet tiles",
                    "totalNumVertices <= 65535", __FILE__, __LINE__);
    return false;
  }

  positions->reserve(numVertices);
  // Walks the points in the same order as the numbering above, so the n-th position pushed belongs
  // to vertex n. Another order would tie the indices to the wrong corners.
  for (std::uint32_t j = 0; j <= numYTiles; ++j) {
    for (std::uint32_t i = 0; i <= numXTiles; ++i) {
      if (kept[j * pointsPerRow + i] == NOT_KEPT) continue;
      const float a = static_cast<float>(numXTiles - i), b = static_cast<float>(numYTiles - j);
      positions->push_back(Vector3(minCorner.x + a * tileWidth, minCorner.y + b * tileHeight, minCorner.z));
    }
  }

  indices->reserve(std::size_t{wetTiles} * 6);
  for (std::uint32_t r = 0; r < numYTiles; ++r) {
    for (std::uint32_t p = 0; p < numXTiles; ++p) {
      if (!tileMask[r * numXTiles + p]) continue;
      // A: larger x and y; B: smaller x; D: smaller y; E: smaller x and y.
      const std::uint32_t A = kept[r * pointsPerRow + p], B = kept[r * pointsPerRow + p + 1];
      const std::uint32_t D = kept[(r + 1) * pointsPerRow + p], E = kept[(r + 1) * pointsPerRow + p + 1];
      // The two triangles split the quad along B-D. For both, the cross product of the first two
      // edges points to +z; swapping two entries would turn a triangle over.
      for (std::uint32_t index : {A, B, D, D, B, E}) {
        ASSERT_TEXT(index < numVertices, "*pCI < totalNumVertices");
        indices->push_back(static_cast<std::uint16_t>(index));
      }
    }
  }
  return true;
}

void computeBoundingSphere(const Vector3* positions, std::uint32_t count, Vector3* outCentre, float* outRadius) {
  if (!count) {
    *outCentre = Vector3();
    *outRadius = 0.0f;
    return;
  }
  Vector3 lo = positions[0], hi = positions[0];
  for (std::uint32_t i = 1; i < count; ++i) {
    const Vector3& p = positions[i];
    lo = Vector3(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
    hi = Vector3(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
  }
  *outCentre = (lo + hi) * 0.5f;
  // Half the box diagonal: a flat 8 by 6 box gives (4, 3, 0) and radius 5. The sphere holds every
  // position but may be larger than the tightest one, since a box corner need not be a position.
  const Vector3 half = hi - *outCentre;
  const float squared = half.dot(half);
  *outRadius = squared > 0.0f ? std::sqrt(squared) : 0.0f;
}

std::uint32_t waterVertexColour(std::uint32_t ground, std::uint32_t shadowDepth, float waterZ,
                                const TWaterColours& colours) {
  const std::int32_t edge = std::clamp(colours.edgeAlpha, 0, 255);
  const std::int32_t full = std::clamp(colours.nonEdgeAlpha, 0, 255);
  const float g = static_cast<float>(ground), s = static_cast<float>(shadowDepth);

  std::int32_t alpha = edge;
  if (!(g > waterZ)) {
    const float depth = waterZ - g;
    if (depth >= WATER_FULL_DEPTH) {
      alpha = full;
    } else {
      // With edge 0 and full 255, depth 250 gives t 127 and alpha 126. The ramp ends slightly
      // short of full, which the branch above supplies from 500 on. The 0.002 is 1 /
      // WATER_FULL_DEPTH and has to change with it.
      const auto t = static_cast<std::int32_t>(depth * 0.002f * 255.0f);
      alpha = ((full - edge) * t + 256 * edge) / 256;
    }
  }

  // How far the sun's shadow reaches above the vertex decides the blend.
  const float reach = g + s - waterZ;
  // Ground 100, shadow depth 200 and water at 250 give reach 50 and f 50 / 200 = 0.25, a quarter
  // of the way to the shadowed colour. With shadow depth 0, a positive reach means the ground
  // itself stands above the water; f is then 1 and a division by zero is avoided.
  float f = 0.0f;
  if (reach >= WATER_FULL_DEPTH)
    f = 1.0f;
  else if (reach > 0.0f)
    f = s > 0.0f ? std::clamp(reach / s, 0.0f, 1.0f) : 1.0f;
  std::uint32_t rgb = 0;
  for (int c = 0; c < 3; ++c) {
    const float value = (1.0f - f) * std::clamp(colours.unshadowed[c], 0.0f, 1.0f) +
                        f * std::clamp(colours.shadowed[c], 0.0f, 1.0f);
    rgb = (rgb << 8) | channel(value);
  }
  return (static_cast<std::uint32_t>(alpha & 0xFF) << 24) | rgb;
}

std::uint32_t waterVertexColourAt(const CAIMap* map, const Vector3& vertex, const TWaterColours& colours) {
  std::uint32_t ground = 0, shadow = 0;
  if (map) {
    // Height is read at the nearest whole unit, shadow at the truncated one: x 10.7 reads height
    // at 11 and shadow at 10.
    ground = map->getHeightAtPos(waterMeshMapCoordinate(std::nearbyint(vertex.x)), waterMeshMapCoordinate(std::nearbyint(vertex.y)));
    shadow = map->getShadowDepthAtPos(waterMeshMapCoordinate(vertex.x), waterMeshMapCoordinate(vertex.y));
  }
  return waterVertexColour(ground, shadow, vertex.z, colours);
}

void waterTextureCoordinates(const Vector3& vertex, bool tiled, float tileWidth, float tileHeight,
                             std::uint32_t numXTiles, std::uint32_t numYTiles, const Vector3& minCorner, float* u,
                             float* v) {
  // For x 120 on a grid of 4 tiles of width 10 starting at 100, a tiled set gives u 12 and an
  // untiled one 0.5.
  if (tiled) {
    *u = vertex.x / tileWidth;
    *v = vertex.y / tileHeight;
    return;
  }
  *u = (vertex.x - minCorner.x) / (static_cast<float>(numXTiles) * tileWidth);
  *v = (vertex.y - minCorner.y) / (static_cast<float>(numYTiles) * tileHeight);
}

void writeWaterVertices(const MultiBlock& block, const TWaterSurface& surface, const std::vector<Vector3>& positions,
                        void* vertices) {
  const FVFFormat& format = block.MainFVF;
  // The caller's buffer must hold positions.size() times format.Size bytes. Parts the format lacks
  // are skipped.
  if (!vertices || !format.Size) return;
  auto* bytes = static_cast<std::uint8_t*>(vertices);
  const float up[3] = {0.0f, 0.0f, 1.0f};
  const std::uint32_t white = 0xFFFFFFFF;
  for (std::size_t n = 0; n < positions.size(); ++n) {
    const Vector3& p = positions[n];
    std::uint8_t* vertex = bytes + n * format.Size;
    if (format.XYZ) {
      const float xyz[3] = {p.x, p.y, p.z};
      std::memcpy(vertex + format.XYZOffset, xyz, sizeof xyz);
    }
    if (format.Normal) std::memcpy(vertex + format.NormalOffset, up, sizeof up);
    if (format.Diffuse) {
      const std::uint32_t colour = waterVertexColourAt(surface.aiMap, p, surface.colours);
      std::memcpy(vertex + format.DiffuseOffset, &colour, sizeof colour);
    }
    if (format.Specular) std::memcpy(vertex + format.SpecularOffset, &white, sizeof white);
    for (std::uint32_t set = 0; set < format.TexSets && set < FVF_MAX_TEXSETS; ++set) {
      const bool tiled = set >= surface.tiled.size() || surface.tiled[set];
      float uv[2];
      waterTextureCoordinates(p, tiled, surface.tileWidth, surface.tileHeight, surface.numXTiles, surface.numYTiles,
                              surface.minCorner, &uv[0], &uv[1]);
      std::memcpy(vertex + format.TexOffset[set], uv, sizeof uv);
    }
  }
}
