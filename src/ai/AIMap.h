#pragma once
// The AI height map: a W x W grid of cells over the level's terrain that answers cheap
// terrain questions (ground height and slope, line clearance, the first ray hit, how deep
// the sun's shadow reaches) without touching the landscape's polygons. Cells are the
// landscape's tile length T a side (g_tileLength).
//
// Each cell holds the ground height at its low corner (bits 0-14), the choice of diagonal
// that splits it into two triangles (bit 15) and the shadow depth above its ground. The
// queries are not re-entrant: both line walks write into lists held by the map.
#include "utility/vectormath.h"

#include <cstdint>
#include <vector>

struct CLandValidate;

struct TAIMapCell {
  std::uint16_t d_height = 0;       // bits 0-14 height, bit 15 diagonal P10-P01
  std::uint16_t d_shadowDepth = 0;  // world units of shadow above the ground
};
static_assert(sizeof(TAIMapCell) == 4, "cells are stored verbatim in the cache");

class CAIMap {
 public:
  static constexpr std::uint16_t HEIGHT_MASK = 0x7FFF;
  static constexpr std::uint16_t SPLIT_BIT = 0x8000;
  static constexpr std::uint32_t MAX_LENGTH = 2048;

  struct TCoord {
    std::int32_t x, y;
    float z;  // world units
  };
  struct TCell {
    std::int32_t x, y;
  };

  // An all-zero grid of width cells a side.
  explicit CAIMap(std::uint32_t width, const CLandValidate* landValidate = nullptr);

  // Ground height under (x, y) from the cell's triangle, with its unit upward normal;
  // -1.0 off the map and in its last two rows and columns.
  float getGroundHeight(float x, float y, Vector3* outNormal) const;
  // True with the ground height for 0 <= x, y <= (W + rim) x T (inclusive); else false, height 0.
  bool getHeightIfInside(float x, float y, float* outHeight, Vector3* outNormal) const;
  // True when the terrain rises above the line; the blocking cell nearest the line's end.
  bool intersectLineCoarse(const Vector3& start, const Vector3& direction, std::int32_t length, Vector3* outPoint,
                           std::int32_t* outDistance) const;
  // The first terrain triangle the ray hits within length, in the fine walk's cell order.
  bool intersectRay(const Vector3& start, const Vector3& direction, std::int32_t length, Vector3* outPoint,
                    Vector3* outNormal, std::int32_t* outDistance) const;

  std::uint16_t getHeightAtPos(std::uint32_t x, std::uint32_t y) const;
  std::uint16_t getShadowDepthAtPos(std::uint32_t x, std::uint32_t y) const;
  // 15-bit height of cell (cx, cy); 0 off the grid.
  std::uint16_t getCellHeight(std::uint32_t cx, std::uint32_t cy) const;
  // 1 when the diagonal runs P00-P11 (bit 15 clear), else 0; reported and 1 off the grid.
  std::uint32_t getTriangleSplit(std::uint32_t cx, std::uint32_t cy) const;
  // The cell under a world point, or null outside the grid.
  TAIMapCell* getCellAtPos(std::uint32_t x, std::uint32_t y);

  // The two line walks behind the intersection queries; they fill coords() and coords2().
  bool walkLine(const Vector3& start, const Vector3& direction, std::int32_t length) const;
  bool walkLineFine(const Vector3& start, const Vector3& direction, std::int32_t length) const;
  const TCoord* coords() const { return d_coords; }
  std::uint32_t numCoords() const { return d_numCoords; }
  const TCell* coords2() const { return d_coords2; }
  std::uint32_t numCoords2() const { return d_numCoords2; }

  // Cell access for the importer and tests; null off the grid.
  TAIMapCell* cell(std::uint32_t cx, std::uint32_t cy);
  TAIMapCell* cells() { return d_pMap.data(); }
  void setCell(std::uint32_t cx, std::uint32_t cy, std::uint16_t height, bool splitBit = false,
               std::uint16_t shadowDepth = 0);

  std::uint32_t d_playAreaW;
  std::int32_t d_rimW = 0;

 private:
  Vector3 corner(std::int64_t cx, std::int64_t cy) const;
  TAIMapCell* cellAtPos(std::uint32_t x, std::uint32_t y) const;
  void walkCellsFine(std::int32_t sx, std::int32_t sy, std::int32_t ex, std::int32_t ey) const;
  void addFine(std::int32_t x, std::int32_t y) const;

  std::vector<TAIMapCell> d_pMap;
  const CLandValidate* d_pLandValidate;
  // Scratch of the line walks: the map is read-only to its readers, the walks are not.
  mutable TCoord d_coords[MAX_LENGTH];
  mutable TCell d_lineCells[MAX_LENGTH];
  mutable TCell d_coords2[MAX_LENGTH];
  mutable TCell d_neighbours[2][9] = {};
  mutable TCell* d_pPrevious = d_neighbours[0];
  mutable TCell* d_pCurrent = d_neighbours[1];
  mutable std::uint32_t d_numPrevious = 0;
  mutable std::uint32_t d_numCurrent = 0;
  mutable std::uint32_t d_numCoords = 0;
  mutable std::uint32_t d_numCoords2 = 0;
};
