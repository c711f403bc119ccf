// The AI height map's queries and line walks (see the header).
#include "ai/AIMap.h"

#include "Fenwold/landscape/LandTileLength.h"
#include "utility/Assert.h"
#include "utility/collision.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Truncation toward zero that stays defined for any float: walks take points from callers
// and from arithmetic on them, so NaN and huge values must not reach an integer conversion.
std::int32_t truncToInt(float v) {
  // Only NaN differs from itself.
  if (!(v == v)) return 0;
  // The limit of 1e9 fits an int32 with room to spare, so a caller can still subtract the rim
  // without overflow.
  if (v >= 1.0e9f) return 1000000000;
  if (v <= -1.0e9f) return -1000000000;
  return static_cast<std::int32_t>(v);
}

// Which side of the directed edge a->b the point lies on; a vertical edge is handled
// apart so that no slope is divided by zero. Zero counts as both sides.
float sideOfEdge(const Vector3& a, const Vector3& b, float x, float y) {
  const float dx = b.x - a.x, dy = b.y - a.y;
  if (dx != 0.0f) {
    // s is how far the point lies above the edge's line at its own x. The sign flips for an edge
    // running toward lower x, so a positive result means left of the direction of travel: for
    // (0,0) to (4,0) the point (1,2) gives 2, for the reversed edge -2.
    const float s = y - (a.y + (dy / dx) * (x - a.x));
    return dx < 0.0f ? -s : s;
  }
  if (dy > 0.0f) return a.x - x;
  if (dy < 0.0f) return x - a.x;
  // Both ends share the same x and y, so this edge excludes no point.
  return 0.0f;
}

// Accepts either winding, since the three signs need only agree. A point on an edge gives zero
// there and so counts as inside both triangles that share the edge.
bool insideTriangle(const Vector3& a, const Vector3& b, const Vector3& c, float x, float y) {
  const float s0 = sideOfEdge(a, b, x, y), s1 = sideOfEdge(b, c, x, y), s2 = sideOfEdge(c, a, x, y);
  return (s0 >= 0.0f && s1 >= 0.0f && s2 >= 0.0f) || (s0 <= 0.0f && s1 <= 0.0f && s2 <= 0.0f);
}

Vector3 unitNormal(const Vector3& n) { return n * fastInvSqrt(n.lengthSquared()); }

}  // namespace

// The width is widened before it is multiplied, so the cell count is not cut to 32 bits where
// size_t is larger.
CAIMap::CAIMap(std::uint32_t width, const CLandValidate* landValidate)
    : d_playAreaW(width), d_pMap(static_cast<std::size_t>(width) * width), d_pLandValidate(landValidate) {
  ASSERT_TEXT(d_playAreaW > 0 && d_rimW >= 0, "d_playAreaW>0 && d_rimW>=0");
}

TAIMapCell* CAIMap::cell(std::uint32_t cx, std::uint32_t cy) {
  if (cx >= d_playAreaW || cy >= d_playAreaW) return nullptr;
  // Cells lie row by row: with a width of 256, cell (3, 2) is at index 2 * 256 + 3 = 515.
  return &d_pMap[static_cast<std::size_t>(cy) * d_playAreaW + cx];
}

void CAIMap::setCell(std::uint32_t cx, std::uint32_t cy, std::uint16_t height, bool splitBit,
                     std::uint16_t shadowDepth) {
  TAIMapCell* c = cell(cx, cy);
  if (!c) return;
  // A height above 15 bits loses its top bit rather than switching the diagonal: 0x8123 without
  // splitBit is stored as 0x0123.
  c->d_height = static_cast<std::uint16_t>((height & HEIGHT_MASK) | (splitBit ? SPLIT_BIT : 0));
  c->d_shadowDepth = shadowDepth;
}

std::uint16_t CAIMap::getCellHeight(std::uint32_t cx, std::uint32_t cy) const {
  if (cx >= d_playAreaW || cy >= d_playAreaW) return 0;
  return d_pMap[static_cast<std::size_t>(cy) * d_playAreaW + cx].d_height & HEIGHT_MASK;
}

std::uint32_t CAIMap::getTriangleSplit(std::uint32_t cx, std::uint32_t cy) const {
  const bool inside = cx < d_playAreaW && cy < d_playAreaW;
  ASSERT_TEXT(inside, "x<d_playAreaW && y<d_playAreaW");
  if (!inside) return 1;
  // The answer is the inverse of the stored bit. Callers here compare it with 0 to learn that the
  // diagonal runs P10-P01.
  return (d_pMap[static_cast<std::size_t>(cy) * d_playAreaW + cx].d_height & SPLIT_BIT) ? 0 : 1;
}

TAIMapCell* CAIMap::getCellAtPos(std::uint32_t x, std::uint32_t y) {
  ASSERT(d_pLandValidate);
  return cellAtPos(x, y);
}

// The height and shadow readers take maps made without a landscape too (tests, tools).
TAIMapCell* CAIMap::cellAtPos(std::uint32_t x, std::uint32_t y) const {
  // World units become whole tiles first, and the rim is taken off afterwards in signed 64-bit, so
  // a point inside the rim turns negative and is rejected below. With a tile length of 64 and a
  // rim of 2, x = 300 gives tile 4 and cell 2.
  const std::int64_t cx = truncToInt(static_cast<float>(x) * g_tileLengthReciprocal) - std::int64_t{d_rimW};
  const std::int64_t cy = truncToInt(static_cast<float>(y) * g_tileLengthReciprocal) - std::int64_t{d_rimW};
  if (cx < 0 || cy < 0 || cx >= d_playAreaW || cy >= d_playAreaW) return nullptr;
  const std::int64_t index = cy * d_playAreaW + cx;
  ASSERT_TEXT(index < std::int64_t{d_playAreaW} * d_playAreaW, "((yAdj*d_playAreaW)+xAdj) < (d_playAreaW*d_playAreaW)");
  // The method is const for the readers, while getCellAtPos hands the same cell out for writing;
  // hence the cast.
  return const_cast<TAIMapCell*>(&d_pMap[static_cast<std::size_t>(index)]);
}

std::uint16_t CAIMap::getHeightAtPos(std::uint32_t x, std::uint32_t y) const {
  const TAIMapCell* c = cellAtPos(x, y);
  return c ? static_cast<std::uint16_t>(c->d_height & HEIGHT_MASK) : 0;
}

std::uint16_t CAIMap::getShadowDepthAtPos(std::uint32_t x, std::uint32_t y) const {
  const TAIMapCell* c = cellAtPos(x, y);
  return c ? c->d_shadowDepth : 0;
}

// World position of a cell's low corner, with the stored height as z. Indices are signed because
// callers may ask for a neighbour beyond the grid; such a corner gets height 0. Negative ones are
// caught before the cast, which would wrap them to large unsigned values.
Vector3 CAIMap::corner(std::int64_t cx, std::int64_t cy) const {
  const float t = static_cast<float>(g_tileLength);
  const std::uint16_t h =
      (cx < 0 || cy < 0) ? 0 : getCellHeight(static_cast<std::uint32_t>(cx), static_cast<std::uint32_t>(cy));
  return Vector3(static_cast<float>(cx + d_rimW) * t, static_cast<float>(cy + d_rimW) * t, static_cast<float>(h));
}

// Finds the cell, picks the triangle under the point, and drops a vertical line onto that
// triangle's plane. On the -1 answer outNormal is left untouched.
float CAIMap::getGroundHeight(float x, float y, Vector3* outNormal) const {
  // Floor, not truncation: a point just below 0 must land in tile -1, not in tile 0.
  const float fx = std::floor(x * g_tileLengthReciprocal), fy = std::floor(y * g_tileLengthReciprocal);
  const float cxf = fx - static_cast<float>(d_rimW), cyf = fy - static_cast<float>(d_rimW);
  const float last = static_cast<float>(d_playAreaW) - 2.0f;
  // The test is done in floats and negated, so NaN and huge values leave here before the integer
  // conversion. With a width of 256, cells 0 to 253 pass, so the corners at cx + 1 and cy + 1 are
  // on the grid.
  if (!(cxf >= 0.0f && cxf < last && cyf >= 0.0f && cyf < last)) return -1.0f;
  const auto cx = static_cast<std::int64_t>(cxf), cy = static_cast<std::int64_t>(cyf);
  const Vector3 p00 = corner(cx, cy), p10 = corner(cx + 1, cy), p11 = corner(cx + 1, cy + 1), p01 = corner(cx, cy + 1);
  const bool split = getTriangleSplit(static_cast<std::uint32_t>(cx), static_cast<std::uint32_t>(cy)) == 0;
  // Triangle A is P10-P11-P01 or P00-P10-P11, depending on the diagonal. Anything not inside A is
  // taken as the other triangle without a second test, so a point on the diagonal belongs to A.
  const bool inA = split ? insideTriangle(p10, p11, p01, x, y) : insideTriangle(p00, p10, p11, x, y);
  Vector3 n, through;
  if (inA) {
    n = split ? (p11 - p10).cross(p01 - p10) : (p11 - p10).cross(p00 - p10);
    // Any corner of the chosen triangle fixes its plane: P10 is in both forms of A, P00 in both
    // forms of the other.
    through = p10;
  } else {
    n = split ? (p10 - p00).cross(p01 - p00) : (p11 - p00).cross(p01 - p00);
    through = p00;
  }
  n = unitNormal(n);
  if (n.z < 0.0f) n = -n;
  // Down from (x, y, 10000) onto the plane.
  if (n.z == 0.0f) return -1.0f;
  // t is the drop from z = 10000 to the plane. Flat ground at 100 has the normal (0, 0, 1), so t =
  // 9900 and the result is 100. A plane above 10000 here gives a negative t and the answer -1.
  const float t = (n.x * (x - through.x) + n.y * (y - through.y) + n.z * (10000.0f - through.z)) / n.z;
  if (t < 0.0f) return -1.0f;
  if (outNormal) *outNormal = n;
  return 10000.0f - t;
}

bool CAIMap::getHeightIfInside(float x, float y, float* outHeight, Vector3* outNormal) const {
  const float extent =
      static_cast<float>(static_cast<std::int64_t>(d_playAreaW) + d_rimW) * static_cast<float>(g_tileLength);
  // This extent is wider than the area getGroundHeight answers for, so true can come with a height
  // of -1, for example in the last two rows. outHeight is written on both paths and must not be
  // null; outNormal may be.
  if (x >= 0.0f && x <= extent && y >= 0.0f && y <= extent) {
    *outHeight = getGroundHeight(x, y, outNormal);
    return true;
  }
  *outHeight = 0.0f;
  return false;
}

// ---------------------------------------------------------------------------
// Coarse walk: the cells the line crosses with the line's height at each.

bool CAIMap::walkLine(const Vector3& start, const Vector3& direction, std::int32_t length) const {
  // The list is emptied before any early return, so a rejected line leaves no cells of an earlier
  // walk behind.
  d_numCoords = 0;
  const Vector3 end = start + direction * static_cast<float>(length);
  const float inv = g_tileLengthReciprocal;
  std::int32_t sx = truncToInt(start.x * inv) - d_rimW, sy = truncToInt(start.y * inv) - d_rimW;
  std::int32_t ex = truncToInt(end.x * inv) - d_rimW, ey = truncToInt(end.y * inv) - d_rimW;
  float sz = static_cast<float>(truncToInt(start.z)), ez = static_cast<float>(truncToInt(end.z));
  const std::int32_t M = static_cast<std::int32_t>(d_playAreaW) - 2;
  // Both ends beyond the same side means the line cannot touch the grid. It also guarantees that
  // the shared row or column of a straight line, used unclamped below, lies within 0 to M.
  if ((sx < 0 && ex < 0) || (sx > M && ex > M) || (sy < 0 && ey < 0) || (sy > M && ey > M)) return false;

  auto listStraight = [&](std::int32_t a, std::int32_t b, float za, float zb, bool alongX, std::int32_t fixed) {
    // The inner max keeps the clamp's range valid when a width of 1 makes M negative.
    a = std::clamp(a, 0, std::max(M, 0));
    b = std::clamp(b, 0, std::max(M, 0));
    // A single cell is listed apart, as the height step below would divide by zero.
    if (a == b) {
      d_coords[d_numCoords++] = alongX ? TCoord{a, fixed, za} : TCoord{fixed, a, za};
      return;
    }
    // Cells are listed from the low index to the high one whichever way the line runs, and the
    // heights are swapped to match. From 5 to 2 with heights 50 and 20, the list is 2, 3, 4, 5
    // with 20, 30, 40, 50.
    const std::int32_t lo = std::min(a, b), hi = std::max(a, b);
    float z = a < b ? za : zb;
    const float dz = ((a < b ? zb : za) - z) / static_cast<float>(hi - lo);
    for (std::int32_t i = lo; i <= hi && d_numCoords < MAX_LENGTH; ++i, z += dz)
      d_coords[d_numCoords++] = alongX ? TCoord{i, fixed, z} : TCoord{fixed, i, z};
  };
  if (sy == ey) {
    listStraight(sx, ex, sz, ez, true, sy);
    return true;
  }
  if (sx == ex) {
    listStraight(sy, ey, sz, ez, false, sx);
    return true;
  }

  // Clip an end lying off the grid to the first grid edge its segment reaches.
  auto outside = [M](float x, float y) { return x < 0.0f || x > static_cast<float>(M) || y < 0.0f || y > static_cast<float>(M); };
  // Moves p along the segment toward q onto a grid edge, changing the caller's position and height
  // in place. With p = (-10, 20), q = (10, 40) and the edge x = 0, t is 0.5 and p becomes (0, 30),
  // its height halfway between the two.
  auto clip = [&](float& px, float& py, float& pz, float qx, float qy, float qz) {
    const float Mf = static_cast<float>(M);
    const struct { bool beyond; bool isX; float at; } planes[4] = {
        {px < 0.0f, true, 0.0f}, {px > Mf, true, Mf}, {py < 0.0f, false, 0.0f}, {py > Mf, false, Mf}};
    for (const auto& plane : planes) {
      if (!plane.beyond) continue;
      const float from = plane.isX ? px : py, to = plane.isX ? qx : qy;
      if (to == from) continue;
      const float t = (plane.at - from) / (to - from);
      const float other = plane.isX ? py + (qy - py) * t : px + (qx - px) * t;
      // Crossing the edge's line outside the grid does not count; another edge that p is beyond
      // may still serve.
      if (!(other >= 0.0f && other <= Mf)) continue;
      const float z = pz + (qz - pz) * t;
      px = static_cast<float>(truncToInt(plane.isX ? plane.at : other));
      py = static_cast<float>(truncToInt(plane.isX ? other : plane.at));
      pz = static_cast<float>(truncToInt(z));
      return true;
    }
    return false;
  };
  float fsx = static_cast<float>(sx), fsy = static_cast<float>(sy), fex = static_cast<float>(ex),
        fey = static_cast<float>(ey);
  // A line can pass the same-side test and still miss the grid by cutting past a corner: with M =
  // 254, (-5, 250) to (5, 262) meets x = 0 at y = 256 and is refused. The end is then clipped
  // against the start as already moved.
  if (outside(fsx, fsy) && !clip(fsx, fsy, sz, fex, fey, ez)) return false;
  if (outside(fex, fey) && !clip(fex, fey, ez, fsx, fsy, sz)) return false;
  sx = truncToInt(fsx), sy = truncToInt(fsy), ex = truncToInt(fex), ey = truncToInt(fey);

  // Also catches both ends clipped into one cell. Past this point the rows differ, so extent is at
  // least 1 and the divisions below are defined.
  if (sy == ey) {
    d_coords[d_numCoords++] = TCoord{sx, sy, sz};
    return true;
  }
  // From the end back to the start along the longer axis.
  const bool alongX = std::abs(ex - sx) > std::abs(ey - sy);
  const std::int32_t extent = alongX ? std::abs(ex - sx) : std::abs(ey - sy);
  if (alongX) ASSERT_TEXT(extent < static_cast<std::int32_t>(MAX_LENGTH), "xw < MAX_LENGTH");
  else ASSERT_TEXT(extent < static_cast<std::int32_t>(MAX_LENGTH), "yw < MAX_LENGTH");
  // Worked case: start (0, 0) at height 10, end (4, 2) at height 30. Extent is 4, the other axis
  // steps by -0.5 and the height by -5, which lists (4,2) 30, (3,1) 25, (2,1) 20, (1,0) 15, (0,0)
  // 10.
  const float stepOther = static_cast<float>(alongX ? sy - ey : sx - ex) / static_cast<float>(extent);
  const float stepZ = (sz - ez) / static_cast<float>(extent);
  const std::int32_t stepLong = alongX ? (sx > ex ? 1 : -1) : (sy > ey ? 1 : -1);
  // The length is bounded here too, so the list cannot overrun whatever the assertion above does.
  for (std::int32_t i = 0; i <= extent && d_numCoords < MAX_LENGTH; ++i) {
    const float other = static_cast<float>(alongX ? ey : ex) + stepOther * static_cast<float>(i);
    const std::int32_t along = (alongX ? ex : ey) + stepLong * i;
    const float z = ez + stepZ * static_cast<float>(i);
    d_coords[d_numCoords++] = alongX ? TCoord{along, truncToInt(other), z} : TCoord{truncToInt(other), along, z};
  }
  ASSERT(d_numCoords > 0);
  return true;
}

// Takes the first cell in the walk's list whose stored height is above the line; ground level with
// the line does not block. The point reported is that cell's low corner at the line's height, so
// position and distance are only as fine as a tile. Without a hit the outputs keep their old
// values.
bool CAIMap::intersectLineCoarse(const Vector3& start, const Vector3& direction, std::int32_t length,
                                 Vector3* outPoint, std::int32_t* outDistance) const {
  if (!walkLine(start, direction, length) || d_numCoords == 0) return false;
  const float T = static_cast<float>(g_tileLength);
  for (std::uint32_t i = 0; i < d_numCoords; ++i) {
    const TCoord& c = d_coords[i];
    // A negative index must not reach the unsigned casts below.
    if (c.x < 0 || c.y < 0) continue;
    if (static_cast<float>(getCellHeight(static_cast<std::uint32_t>(c.x), static_cast<std::uint32_t>(c.y))) <= c.z)
      continue;
    // The entry's z is already in world units.
    const Vector3 point(static_cast<float>(c.x + d_rimW) * T, static_cast<float>(c.y + d_rimW) * T, c.z);
    if (outPoint) *outPoint = point;
    const float squared = (point - start).lengthSquared();
    if (outDistance) *outDistance = squared == 0.0f ? 0 : truncToInt(fastSqrt(squared));
    return true;
  }
  return false;
}

// ---------------------------------------------------------------------------
// Fine walk: every cell within one cell of the line, in order along it.

bool CAIMap::walkLineFine(const Vector3& start, const Vector3& direction, std::int32_t length) const {
  // Heights play no part in this walk: it only gathers candidate cells for intersectRay, which
  // tests the real triangles.
  d_numCoords = d_numCoords2 = 0;
  const float endX = start.x + direction.x * static_cast<float>(length);
  const float endY = start.y + direction.y * static_cast<float>(length);
  const float inv = g_tileLengthReciprocal;
  std::int32_t sx = truncToInt(start.x * inv) - d_rimW, sy = truncToInt(start.y * inv) - d_rimW;
  std::int32_t ex = truncToInt(endX * inv) - d_rimW, ey = truncToInt(endY * inv) - d_rimW;
  const std::int32_t M = static_cast<std::int32_t>(d_playAreaW) - 2;
  if ((sx < 0 && ex < 0) || (sx > M && ex > M) || (sy < 0 && ey < 0) || (sy > M && ey > M)) return false;

  auto listStraight = [&](std::int32_t a, std::int32_t b, bool alongX, std::int32_t fixed) {
    a = std::clamp(a, 0, std::max(M, 0));
    b = std::clamp(b, 0, std::max(M, 0));
    // A line within one row or column lists just its own cells, without neighbours, from the low
    // index up.
    for (std::int32_t i = std::min(a, b); i <= std::max(a, b) && d_numCoords2 < MAX_LENGTH; ++i)
      d_coords2[d_numCoords2++] = alongX ? TCell{i, fixed} : TCell{fixed, i};
  };
  if (sy == ey) {
    listStraight(sx, ex, true, sy);
    return true;
  }
  if (sx == ex) {
    listStraight(sy, ey, false, sx);
    return true;
  }

  // Clip the line to the grid in cell units before truncating: clipping truncated ends
  // moves them by up to a cell and can lose every cell a ray grazes along an edge.
  {
    const float fsx = start.x * inv - static_cast<float>(d_rimW), fsy = start.y * inv - static_cast<float>(d_rimW);
    const float fdx = endX * inv - static_cast<float>(d_rimW) - fsx, fdy = endY * inv - static_cast<float>(d_rimW) - fsy;
    // The last usable cell counts over almost its full width: with M = 254 the limit is 254.999,
    // which still truncates to 254.
    const float high = static_cast<float>(M) + 0.999f;
    float t0 = 0.0f, t1 = 1.0f;
    // Each pair p, q stands for one grid side, and q / p is the fraction of the line at which it
    // meets that side. A negative p means entering, which raises t0; a positive p means leaving,
    // which lowers t1. With fsx = -2 and fdx = 8 the low x side gives -2 / -8 = 0.25, and the new
    // start is -2 + 8 * 0.25 = 0.
    const float p[4] = {-fdx, fdx, -fdy, fdy}, q[4] = {fsx, high - fsx, fsy, high - fsy};
    for (int k = 0; k < 4; ++k) {
      if (p[k] == 0.0f) {
        // The line runs parallel to this side: it is either wholly outside or not limited by it.
        if (q[k] < 0.0f) return false;
        continue;
      }
      const float r = q[k] / p[k];
      if (p[k] < 0.0f) t0 = std::max(t0, r);
      else t1 = std::min(t1, r);
    }
    // The line would leave the grid before entering it, so it misses.
    if (!(t0 <= t1)) return false;
    // Rounding can put a clipped end a hair outside the grid; the clamp brings it back.
    auto cellOf = [M](float v) { return std::clamp(truncToInt(v), 0, std::max(M, 0)); };
    sx = cellOf(fsx + fdx * t0), sy = cellOf(fsy + fdy * t0);
    ex = cellOf(fsx + fdx * t1), ey = cellOf(fsy + fdy * t1);
  }

  // Clipping can leave both ends in one row: the row between them is listed, not only the
  // start cell, so that a ray along the grid's edge still meets the cells it crosses.
  if (sy == ey) {
    listStraight(sx, ex, true, sy);
    return true;
  }
  if (sx == ex) {
    listStraight(sy, ey, false, sx);
    return true;
  }
  walkCellsFine(sx, sy, ex, ey);
  ASSERT(d_numCoords2 > 0);
  return d_numCoords2 > 0;
}

// Adds a cell to d_coords2 unless the previous line cell already listed it.
void CAIMap::addFine(std::int32_t x, std::int32_t y) const {
  bool seen = false;
  for (std::uint32_t i = 0; i < d_numPrevious && !seen; ++i) seen = d_pPrevious[i].x == x && d_pPrevious[i].y == y;
  // Recorded even when already seen, because the next line cell compares against everything around
  // this one. Nine places hold the line cell and its eight neighbours.
  if (d_numCurrent < 9) d_pCurrent[d_numCurrent++] = TCell{x, y};
  if (seen) return;
  // Once the list is full, cells further along the line are dropped, so a long slanted line may be
  // covered only in part.
  if (d_numCoords2 >= MAX_LENGTH) {
    ASSERT_TEXT(false, "d_numCoords2<MAX_LENGTH");
    return;
  }
  d_coords2[d_numCoords2++] = TCell{x, y};
}

// Runs in two passes: first the cells on the line from start to end, then each of them with its
// neighbours into d_coords2. From (2,2) to (6,4) the first pass gives (2,2), (3,2), (4,3), (5,3),
// (6,4).
void CAIMap::walkCellsFine(std::int32_t sx, std::int32_t sy, std::int32_t ex, std::int32_t ey) const {
  const bool alongX = std::abs(ex - sx) > std::abs(ey - sy);
  std::int32_t extent = alongX ? std::abs(ex - sx) : std::abs(ey - sy);
  if (alongX) {
    ASSERT_TEXT(extent > 0, "xw>0");
    ASSERT_TEXT(extent < static_cast<std::int32_t>(MAX_LENGTH), "xw<MAX_LENGTH");
  } else {
    ASSERT_TEXT(extent > 0, "yw>0");
    ASSERT_TEXT(extent < static_cast<std::int32_t>(MAX_LENGTH), "yw<MAX_LENGTH");
  }
  if (extent <= 0) return;
  extent = std::min(extent, static_cast<std::int32_t>(MAX_LENGTH) - 1);
  // Divides by the full span, not the shortened extent, so the slope stays true when the line is
  // cut to MAX_LENGTH.
  const float stepOther = static_cast<float>(alongX ? ey - sy : ex - sx) / static_cast<float>(std::abs(alongX ? ex - sx : ey - sy));
  const std::int32_t stepLong = alongX ? (ex > sx ? 1 : -1) : (ey > sy ? 1 : -1);
  // The counter is reused for d_lineCells, so after this walk numCoords() no longer describes the
  // contents of coords().
  d_numCoords = 0;
  for (std::int32_t i = 0; i <= extent; ++i) {
    const std::int32_t along = (alongX ? sx : sy) + stepLong * i;
    const std::int32_t other = truncToInt(static_cast<float>(alongX ? sy : sx) + stepOther * static_cast<float>(i));
    d_lineCells[d_numCoords++] = alongX ? TCell{along, other} : TCell{other, along};
  }

  // Only the previous line cell's neighbours are compared: older pairs are not duplicates
  // of what this cell adds, and a fresh walk starts with no pairs at all.
  const std::int32_t last = static_cast<std::int32_t>(d_playAreaW) - 1;
  d_numPrevious = d_numCurrent = 0;
  for (std::uint32_t i = 0; i < d_numCoords; ++i) {
    const std::int32_t px = d_lineCells[i].x, py = d_lineCells[i].y;
    addFine(px, py);
    if (px > 0) addFine(px - 1, py);
    if (px + 1 < last) addFine(px + 1, py);
    if (py + 1 < last) addFine(px, py + 1);
    if (py > 0) addFine(px, py - 1);
    if (px - 1 > 0 && py + 1 < last) addFine(px - 1, py + 1);
    if (px + 1 < last && py + 1 < last) addFine(px + 1, py + 1);
    if (px - 1 > 0 && py - 1 > 0) addFine(px - 1, py - 1);
    if (px + 1 < last && py - 1 > 0) addFine(px + 1, py - 1);
    // Swapping the pointers makes this cell's neighbours the previous set without copying them.
    std::swap(d_pPrevious, d_pCurrent);
    d_numPrevious = d_numCurrent;
    d_numCurrent = 0;
  }
}

// Tests both triangles of each cell the fine walk lists and returns the first hit in list order,
// without comparing its t with later cells. Direction should be of unit length, because t is used
// both as the distance and as the factor along it.
bool CAIMap::intersectRay(const Vector3& start, const Vector3& direction, std::int32_t length, Vector3* outPoint,
                          Vector3* outNormal, std::int32_t* outDistance) const {
  const float T = static_cast<float>(g_tileLength);
  // The walk starts half a tile behind the ray and ends half a tile beyond it: with a tile of 64
  // and a length of 100 it runs from -32 to 132. This only widens the choice of cells; the
  // triangles are tested from the real start.
  const Vector3 from = start - direction * (T * 0.5f);
  if (!walkLineFine(from, direction, length + g_tileLength) || d_numCoords2 == 0) return false;
  for (std::uint32_t i = 0; i < d_numCoords2; ++i) {
    const std::int64_t cx = d_coords2[i].x, cy = d_coords2[i].y;
    if (cx < 0 || cy < 0 || cx >= d_playAreaW || cy >= d_playAreaW) continue;
    const Vector3 p00 = corner(cx, cy), p10 = corner(cx + 1, cy), p11 = corner(cx + 1, cy + 1),
                  p01 = corner(cx, cy + 1);
    const bool split = getTriangleSplit(static_cast<std::uint32_t>(cx), static_cast<std::uint32_t>(cy)) == 0;
    // Both triangles share the chosen diagonal, and normals[k] must stay in step with tris[k],
    // since the hit's index selects its normal.
    const Vector3 tris[2][3] = {{split ? p10 : p00, split ? p11 : p10, split ? p01 : p11},
                                {split ? p10 : p00, split ? p01 : p11, split ? p00 : p01}};
    const Vector3 normals[2] = {split ? (p11 - p10).cross(p01 - p10) : (p11 - p10).cross(p00 - p10),
                                split ? (p01 - p10).cross(p00 - p10) : (p11 - p00).cross(p01 - p00)};
    for (int k = 0; k < 2; ++k) {
      float u = 0.0f, v = 0.0f, t = 0.0f;
      if (!intersectRayTriangle(start, direction, tris[k][0], tris[k][1], tris[k][2], u, v, t)) continue;
      // Drops hits beyond the ray's length, and the negated form drops NaN as well.
      if (!(t <= static_cast<float>(length))) continue;
      if (outNormal) *outNormal = unitNormal(normals[k]);
      if (outDistance) *outDistance = truncToInt(t);
      if (outPoint) *outPoint = start + direction * t;
      return true;
    }
  }
  return false;
}
