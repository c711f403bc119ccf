/*
 * Builds a quadtree over the tile grid in two passes and finds heights with it. The display pass
 * hands each face to one leaf by its centroid; the collision pass then grows the same tree,
 * handing a face to every square its box touches. Splitting a leaf empties its list, so faces end
 * up where splitting stopped, and getHeightAt descends to those collision lists. Lists hold face
 * numbers into the import, which must therefore outlive the height queries as well as the build.
 */
#include "Fenwold/landscape/LandTree.h"

#include "Fenwold/landscape/LandFatal.h"
#include "Fenwold/landscape/LandTileLength.h"
#include "utility/vectormath.h"
#include "utility/Assert.h"
#include "utility/Log.h"
#include "utility/collision.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>

namespace {

// The list's item pointer carries the face number itself, so it must not be dereferenced or freed;
// face 0 is a null pointer.
void* asItem(std::uint32_t face) { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(face)); }
std::uint32_t asFace(void* item) { return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(item)); }

// False when the list-element pool is spent: the face is not in the list.
bool appendFace(LList& list, std::uint32_t face) {
  const std::uint32_t before = list.getNumItems();
  // Insertion works at the cursor, so the cursor goes to the tail first to keep faces in order. A
  // returned count equal to the old one means nothing was inserted.
  list.pCurrent = list.pTail;
  return list.insertAfterCurrent(asItem(face)) != before;
}

// A build missing faces would write volumes and collision lists without triangles.
bool poolSpent() {
  land::landFatal("\nlandscape build ran out of list elements: the map is too large to build");
  return false;
}

// Takes the head of a non-empty list.
std::uint32_t popHead(LList& list) {
  list.gotoHead();
  const std::uint32_t face = asFace(list.getCurrentItem());
  list.removeCurrent();
  return face;
}

}  // namespace

// Room for every leaf at once (the build holds leaves by reference while it adds children),
// but each leaf made only when the tree reaches it: a level's tree uses a few thousand of
// the 75,000, and zeroing megabytes of leaves it never reaches cost every level load.
CLandTree::CLandTree()
    : d_pLeaves(static_cast<BuildLeaf*>(::operator new(sizeof(BuildLeaf) * MAX_TREE_LEAVES))) {}

// The storage is raw, so only the leaves that were constructed get a destructor call before it is
// released.
CLandTree::~CLandTree() {
  for (std::uint32_t i = 0; i < d_leavesMade; ++i) d_pLeaves[i].~BuildLeaf();
  ::operator delete(d_pLeaves);
}

// Starts at d_leavesMade, so leaves already in use keep their lists and a repeated call with the
// same count does nothing.
void CLandTree::makeLeavesUpTo(std::uint32_t count) {
  for (; d_leavesMade < count; ++d_leavesMade) new (&d_pLeaves[d_leavesMade]) BuildLeaf();
}

// Both edges count as inside, so a centroid on the line between two squares fits both and
// displaySplit takes the first. With T 100, corners at x 200, 300 and 300 give 266, inside a
// square from tile 2 to 4. Sums are 64-bit because three 32-bit coordinates could overflow.
bool CLandTree::fitsByCentroid(std::uint32_t face, std::uint32_t x, std::uint32_t y, std::uint32_t size) const {
  const CLandImport::Face& f = d_pImport->pFaces[face];
  std::int64_t sx = 0, sy = 0;
  for (std::uint32_t k = 0; k < 3; ++k) {
    sx += d_pImport->pVertices[f.global[k]].x;
    sy += d_pImport->pVertices[f.global[k]].y;
  }
  const std::int64_t cx = sx / 3, cy = sy / 3;  // truncation toward zero
  const std::int64_t T = g_tileLength;
  return std::int64_t(x) * T <= cx && cx <= std::int64_t(x + size) * T && std::int64_t(y) * T <= cy &&
         cy <= std::int64_t(y + size) * T;
}

// Tests the face's bounding box, not the triangle, so a square may receive a face that only comes
// near it. With T 100, a face from x 100 to 200 is widened to 99 to 201 and also touches the
// squares on either side.
bool CLandTree::touchesByBox(std::uint32_t face, std::uint32_t x, std::uint32_t y, std::uint32_t size) const {
  const CLandImport::Face& f = d_pImport->pFaces[face];
  std::int64_t minX = INT64_MAX, maxX = INT64_MIN, minY = INT64_MAX, maxY = INT64_MIN;
  for (std::uint32_t k = 0; k < 3; ++k) {
    const CLandImport::Vert& v = d_pImport->pVertices[f.global[k]];
    minX = std::min<std::int64_t>(minX, v.x);
    maxX = std::max<std::int64_t>(maxX, v.x);
    minY = std::min<std::int64_t>(minY, v.y);
    maxY = std::max<std::int64_t>(maxY, v.y);
  }
  // Widened by one world unit on every side; closed rectangles touch when their spans meet.
  --minX, --minY, ++maxX, ++maxY;
  const std::int64_t T = g_tileLength;
  const std::int64_t sx0 = std::int64_t(x) * T, sx1 = std::int64_t(x + size) * T;
  const std::int64_t sy0 = std::int64_t(y) * T, sy1 = std::int64_t(y + size) * T;
  return minX <= sx1 && sx0 <= maxX && minY <= sy1 && sy0 <= maxY;
}

// Places a leaf on the first visit, recognised by size 0, and leaves it alone when the collision
// pass comes through again. The parent must be placed already, as the size is half of the
// parent's; the root is excepted because build sets it.
bool CLandTree::setUpLeaf(std::uint16_t idx, std::uint16_t parent, std::uint32_t x, std::uint32_t y,
                          std::uint32_t depth) {
  // Leaf indices are 16-bit, so every one lies inside the leaf array.
  static_assert(MAX_TREE_LEAVES > 0xFFFF);
  BuildLeaf& leaf = d_pLeaves[idx];
  if (leaf.size == 0 && idx != 0) {
    ASSERT(x <= 65535);
    ASSERT(y <= 65535);
    leaf.parent = parent;
    leaf.size = static_cast<std::uint16_t>(d_pLeaves[parent].size / 2);
    leaf.x = static_cast<std::uint16_t>(x);
    leaf.y = static_cast<std::uint16_t>(y);
    leaf.depth = depth;
  }
  if (leaf.depth > d_tDefs.deepestLevel) d_tDefs.deepestLevel = leaf.depth;
  return true;
}

// Returns the child in quadrant q, making it when needed. 0 means no child, both in childLeafIdxs
// and as the result when the table is full: index 0 is the root, which is nobody's child.
// References to leaves held by the callers stay valid because the array never moves.
std::uint16_t CLandTree::childFor(std::uint16_t idx, std::uint32_t q) {
  BuildLeaf& leaf = d_pLeaves[idx];
  if (leaf.childLeafIdxs[q] != 0) return leaf.childLeafIdxs[q];
  ASSERT_TEXT(d_tDefs.numLeaves < MAX_TREE_LEAVES - 1, "d_tDefs.numLeaves<(MAX_TREE_LEAVES-1)");
  if (d_tDefs.numLeaves >= MAX_TREE_LEAVES - 1) return 0;  // the leaf table is one allocation
  const std::uint16_t child = static_cast<std::uint16_t>(d_tDefs.numLeaves++);
  makeLeavesUpTo(d_tDefs.numLeaves);  // every leaf below the count, even past a 16-bit index
  leaf.childLeafIdxs[q] = child;
  return child;
}

// The display pass has to finish first: collision splitting reuses its leaves, and computeVolume
// prefers a leaf's display list over its collision list. A false result means the tree is
// incomplete.
bool CLandTree::build(CLandValidate* valid, CLandImport* import, std::uint32_t desiredDisplayPolys,
                      std::uint32_t desiredCollisionPolys) {
  debugPrintf(8, "\nCLandTree::build");
  ASSERT_TEXT(valid && import, "d_pValid && d_pImport");
  if (!valid || !import) return false;
  d_pValid = valid;
  d_pImport = import;
  d_tDefs = TreeDefs{};
  d_tDefs.DESIRED_DISPLAYLIST_POLYS = desiredDisplayPolys;
  d_tDefs.desiredCollisionPolys = desiredCollisionPolys;
  // The root takes index 0, so the first child gets 1.
  d_tDefs.numLeaves = 1;
  ASSERT(valid->numTiles <= 65535);
  makeLeavesUpTo(1);
  BuildLeaf& root = d_pLeaves[0];
  root.parent = NO_PARENT;
  root.x = root.y = 0;
  root.size = static_cast<std::uint16_t>(std::min<std::uint32_t>(valid->numTiles, 65535));
  root.depth = 0;

  for (std::uint32_t i = 0; i < import->numFaces; ++i) {
    // A face outside is reported but still listed; if the root is split, it is dropped when no
    // quadrant holds its centroid.
    if (!fitsByCentroid(i, 0, 0, root.size)) {
      debugPrintf(8, "\npolygon %i falls outside the bounds of the world??", static_cast<std::int32_t>(i));
      ASSERT_TEXT(false, "polygon falls outside the bounds of the world");
    }
    if (!appendFace(root.displayList, i)) return poolSpent();
  }
  if (!displaySplit(0, 0, 0, 0, 0)) return false;
  // Leaves numbered from here on are made by the collision pass alone.
  d_tDefs.leavesAfterDisplayPass = d_tDefs.numLeaves;

  for (std::uint32_t i = 0; i < import->numFaces; ++i) {
    if (!touchesByBox(i, 0, 0, root.size)) {
      debugPrintf(8, "\npolygon %i falls outside the bounds of the world??", static_cast<std::int32_t>(i));
      ASSERT_TEXT(false, "polygon falls outside the bounds of the world");
    }
    if (!appendFace(root.collisionList, i)) return poolSpent();
  }
  return collisionSplit(0, 0, 0, 0, 0);
}

// Splits until a leaf has few enough faces or is at most 3 tiles wide, so the smallest square that
// is split has 4 tiles and gives halves of 2. Each face moves to one quadrant only, which keeps it
// from being listed for display twice.
bool CLandTree::displaySplit(std::uint16_t idx, std::uint16_t parent, std::uint32_t x, std::uint32_t y,
                             std::uint32_t depth) {
  setUpLeaf(idx, parent, x, y, depth);
  BuildLeaf& leaf = d_pLeaves[idx];
  if (leaf.displayList.getNumItems() <= d_tDefs.DESIRED_DISPLAYLIST_POLYS || leaf.size <= 3) {
    ++d_tDefs.numDisplayLeaves;
    return true;
  }
  const std::uint32_t h = leaf.size / 2u;
  ASSERT_TEXT(h >= 2, "width>=2");
  // Each step removes one face, so a sound list is empty after this many; going further means its
  // links are broken.
  const std::uint32_t steps = leaf.displayList.getNumItems();
  for (std::uint32_t step = 0; !leaf.displayList.Empty(); ++step) {
    if (step >= steps) {
      land::landFatal("\ndisplay split walked past its list");
      return false;
    }
    const std::uint32_t face = popHead(leaf.displayList);
    bool placed = false;
    for (std::uint32_t q = 0; q < 4 && !placed; ++q) {
      std::uint32_t qx, qy;
      quadrantCorner(q, leaf.x, leaf.y, h, &qx, &qy);
      if (!fitsByCentroid(face, qx, qy, h)) continue;
      const std::uint16_t child = childFor(idx, q);
      // The leaf table is full, so the face stays unplaced and is logged below.
      if (child == 0) break;
      if (!appendFace(d_pLeaves[child].displayList, face)) return poolSpent();
      placed = true;
    }
    if (!placed) debugPrintf(8, "\npolygon %i does not fit", static_cast<std::int32_t>(face));
  }
  // Children are split only after the whole list is handed out, since a child's face count decides
  // whether it splits.
  for (std::uint32_t q = 0; q < 4; ++q) {
    const std::uint16_t child = leaf.childLeafIdxs[q];
    if (child == 0) continue;
    std::uint32_t qx, qy;
    quadrantCorner(q, leaf.x, leaf.y, h, &qx, &qy);
    if (!displaySplit(child, idx, qx, qy, depth + 1)) return false;
  }
  return true;
}

bool CLandTree::collisionSplit(std::uint16_t idx, std::uint16_t parent, std::uint32_t x, std::uint32_t y,
                               std::uint32_t depth) {
  setUpLeaf(idx, parent, x, y, depth);
  BuildLeaf& leaf = d_pLeaves[idx];
  // Must come before the split below, which empties the collision list that the volume of a leaf
  // without display faces is computed from.
  if (!computeVolume(leaf)) return false;
  // A leaf whose half would be under 2 tiles is not split: maps of 256 tiles or more reach
  // depth 7 first, smaller ones stop where their squares can no longer be halved.
  const std::uint32_t h = leaf.size / 2u;
  if (leaf.depth >= COLLISION_DEPTH || leaf.collisionList.Empty() || h < 2) return true;
  while (!leaf.collisionList.Empty()) {
    const std::uint32_t face = popHead(leaf.collisionList);
    bool touched = false;
    // Unlike the display pass this does not stop at the first match: a face crossing a border is
    // listed in each square it touches, so a height query needs only the leaf under its point.
    for (std::uint32_t q = 0; q < 4; ++q) {
      std::uint32_t qx, qy;
      quadrantCorner(q, leaf.x, leaf.y, h, &qx, &qy);
      if (!touchesByBox(face, qx, qy, h)) continue;
      const std::uint16_t child = childFor(idx, q);
      if (child == 0) continue;
      if (!appendFace(d_pLeaves[child].collisionList, face)) return poolSpent();
      touched = true;
    }
    if (!touched) {
      debugPrintf(8, "\npolygon %i does not fit", static_cast<std::int32_t>(face));
      ASSERT_TEXT(false, "polygon does not fit");
    }
  }
  for (std::uint32_t q = 0; q < 4; ++q) {
    const std::uint16_t child = leaf.childLeafIdxs[q];
    if (child == 0) continue;
    std::uint32_t qx, qy;
    quadrantCorner(q, leaf.x, leaf.y, h, &qx, &qy);
    // Each child here has faces, as computeVolume requires: one made in this pass was made for a
    // face, and one from the display pass holds a face's centroid, so that face's box touches it
    // too.
    if (!collisionSplit(child, idx, qx, qy, depth + 1)) return false;
  }
  return true;
}

// Two walks over the leaf's faces: the first finds the height range, the second the radius around
// the centre, which needs that range for its z.
bool CLandTree::computeVolume(BuildLeaf& leaf) {
  LList& list = !leaf.displayList.Empty() ? leaf.displayList : leaf.collisionList;
  if (list.Empty()) {
    land::landFatal("\nlandscape leaf without triangles");
    return false;
  }
  float minZ = 3.4028235e38f, maxZ = -3.4028235e38f;
  list.gotoHead();
  do {
    const CLandImport::Face& f = d_pImport->pFaces[asFace(list.getCurrentItem())];
    for (std::uint32_t k = 0; k < 3; ++k) {
      const float z = d_pImport->pVertices[f.global[k]].z;
      minZ = std::min(minZ, z);
      maxZ = std::max(maxZ, z);
    }
  } while (list.gotoNextItem());
  const float range = maxZ - minZ;
  ASSERT_TEXT(range < 65535.0f, "leaf.volumeHeight>0 && (maxZ-minZ)<65535.0f");
  // The fraction is cut and 2 added, so the height exceeds the range: 12.7 gives 14. The cap of
  // 65533 keeps the sum within 16 bits.
  leaf.volumeHeight = static_cast<std::uint16_t>(static_cast<std::uint32_t>(std::min(range, 65533.0f)) + 2u);
  leaf.maxZ = maxZ;

  const float T = static_cast<float>(g_tileLength);
  // The centre is in tiles on all three axes, which is why heights are divided by T too; the
  // radius is turned back into world units at the end.
  const float cx = static_cast<float>(leaf.x + leaf.size / 2u);
  const float cy = static_cast<float>(leaf.y + leaf.size / 2u);
  const float cz = (range / 2.0f + minZ) / T;
  std::int64_t largest = 0;
  list.gotoHead();
  do {
    const CLandImport::Face& f = d_pImport->pFaces[asFace(list.getCurrentItem())];
    for (std::uint32_t k = 0; k < 3; ++k) {
      const CLandImport::Vert& v = d_pImport->pVertices[f.global[k]];
      const float dx = static_cast<float>(v.x) / T - cx;
      const float dy = static_cast<float>(v.y) / T - cy;
      const float dz = v.z / T - cz;
      // Each square is cut to a whole number before adding: offsets of 1.5, 2.5 and 0.5 tiles give
      // 2 + 6 + 0 = 8 and, with T 100, a radius of about 283.
      const std::int64_t sum = static_cast<std::int64_t>(dx * dx) + static_cast<std::int64_t>(dy * dy) +
                               static_cast<std::int64_t>(dz * dz);
      largest = std::max(largest, sum);
    }
  } while (list.gotoNextItem());
  leaf.radius = std::sqrt(static_cast<float>(largest)) * T;
  return true;
}

// Descends from leafIdx to the leaves containing the point, comparing in tile units. Edges belong
// to both neighbours, so a point on a border tries the next child when one finds no triangle. out
// is written only when the result is true.
bool CLandTree::getHeightAt(const Vector3& point, Vector3* out, std::uint16_t leafIdx) const {
  if (leafIdx >= d_tDefs.numLeaves) return false;
  const BuildLeaf& leaf = d_pLeaves[leafIdx];
  const float px = point.x * g_tileLengthReciprocal;
  const float py = point.y * g_tileLengthReciprocal;
  const float x0 = leaf.x, y0 = leaf.y, s = leaf.size;
  if (!(x0 <= px && px <= x0 + s && y0 <= py && py <= y0 + s)) return false;
  // A leaf with collision faces ends the descent even if it has children, because the display pass
  // can split deeper than the collision pass.
  if (!leaf.collisionList.Empty()) return polygonHeight(leaf.collisionList, point, out);
  for (std::uint16_t child : leaf.childLeafIdxs) {
    if (child != 0 && getHeightAt(point, out, child)) return true;
  }
  return false;
}

bool CLandTree::polygonHeight(const LList& constList, const Vector3& point, Vector3* out) const {
  // The walk moves the list's cursor only.
  LList& list = const_cast<LList&>(constList);
  ASSERT(!list.Empty());
  // The cursor is part of the list, so two walks over the same leaf must not overlap, const method
  // or not.
  list.gotoHead();
  do {
    const CLandImport::Face& f = d_pImport->pFaces[asFace(list.getCurrentItem())];
    Vector3 c[3];
    for (std::uint32_t k = 0; k < 3; ++k) {
      const CLandImport::Vert& v = d_pImport->pVertices[f.global[k]];
      c[k] = Vector3(static_cast<float>(v.x), static_cast<float>(v.y), v.z);
    }
    const float e1 = signedOffsetFromLine2D(c[0], c[1], point.x, point.y);
    const float e2 = signedOffsetFromLine2D(c[1], c[2], point.x, point.y);
    const float e3 = signedOffsetFromLine2D(c[2], c[0], point.x, point.y);
    // The point is inside when it lies on the same side of all three edges, whichever way the
    // triangle winds. The half-unit margin keeps a point on a shared edge from slipping between
    // two triangles. The first hit in list order is returned, not the highest.
    const bool inside = (e1 >= -0.5f && e2 >= -0.5f && e3 >= -0.5f) || (e1 <= 0.5f && e2 <= 0.5f && e3 <= 0.5f);
    // In a do loop, continue jumps to the condition, which moves the cursor to the next face.
    if (!inside) continue;
    const Vector3 a(c[2].x - c[0].x, c[2].y - c[0].y, c[2].z - c[0].z);
    const Vector3 b(c[1].x - c[0].x, c[1].y - c[0].y, c[1].z - c[0].z);
    Vector3 n(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
    const float inv = fastInvSqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    n = Vector3(n.x * inv, n.y * inv, n.z * inv);
    Vector3 hit;
    if (intersectRayPlane(point, Vector3(0.0f, 0.0f, -1.0f), n, c[0], hit)) {
      *out = hit;
      return true;
    }
  } while (list.gotoNextItem());
  return false;
}
