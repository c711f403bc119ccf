#pragma once
// The build-time quadtree of a landscape over its tile grid. A display pass splits the
// map until each leaf that keeps geometry holds at most the desired number of triangles
// (the display leaves, one drawable mesh each); a collision pass goes on splitting down
// to depth 7 for the object lists and the height queries. Exists only inside a rebuild.
#include "Fenwold/landscape/LandImport.h"
#include "Fenwold/landscape/LandValidate.h"
#include "utility/LList.h"
#include "utility/vectormath.h"

#include <cstdint>
#include <memory>

class CLandTree {
 public:
  static constexpr std::uint32_t MAX_TREE_LEAVES = 75000;
  static constexpr std::uint32_t MAX_MATERIALS = 100;
  static constexpr std::uint32_t COLLISION_DEPTH = 7;
  static constexpr std::uint16_t NO_PARENT = 0xFFFF;

  struct TreeDefs {
    std::uint32_t numLeaves = 0;
    std::uint32_t DESIRED_DISPLAYLIST_POLYS = 0;
    std::uint32_t desiredCollisionPolys = 0;
    std::uint32_t deepestLevel = 0;
    std::uint32_t numDisplayLeaves = 0;
    std::uint32_t numCollisionMeshes = 0;
    std::uint32_t leavesAfterDisplayPass = 0;
  };

  struct BuildLeaf {
    LList displayList;    // face indices whose centroid lies in the leaf (display leaves)
    LList collisionList;  // face indices whose widened box touches the leaf (collision leaves)
    std::uint16_t childLeafIdxs[4] = {};  // 0 = no child
    std::uint16_t parent = 0;
    std::uint16_t x = 0, y = 0, size = 0;  // tiles; size 0 = not set up yet
    std::uint16_t volumeHeight = 0;
    float radius = 0.0f;
    float maxZ = 0.0f;
    std::uint32_t depth = 0;
  };

  CLandTree();
  ~CLandTree();
  CLandTree(const CLandTree&) = delete;
  CLandTree& operator=(const CLandTree&) = delete;

  // Builds the tree over a validated import; false after a fatal stop that returned.
  bool build(CLandValidate* valid, CLandImport* import, std::uint32_t desiredDisplayPolys = 1000,
             std::uint32_t desiredCollisionPolys = 50);

  // The surface under point (tile-scaled x, y inside the leaf), straight down: true with
  // the hit point in out. Uses the collision lists of the build.
  bool getHeightAt(const Vector3& point, Vector3* out, std::uint16_t leafIdx = 0) const;

  BuildLeaf* leaves() { return d_pLeaves; }
  const BuildLeaf* leaves() const { return d_pLeaves; }

  CLandValidate* d_pValid = nullptr;
  CLandImport* d_pImport = nullptr;
  TreeDefs d_tDefs;

  // Placement tests, in world units (public for tests).
  bool fitsByCentroid(std::uint32_t face, std::uint32_t x, std::uint32_t y, std::uint32_t size) const;
  bool touchesByBox(std::uint32_t face, std::uint32_t x, std::uint32_t y, std::uint32_t size) const;

 private:
  bool setUpLeaf(std::uint16_t idx, std::uint16_t parent, std::uint32_t x, std::uint32_t y, std::uint32_t depth);
  bool displaySplit(std::uint16_t idx, std::uint16_t parent, std::uint32_t x, std::uint32_t y, std::uint32_t depth);
  bool collisionSplit(std::uint16_t idx, std::uint16_t parent, std::uint32_t x, std::uint32_t y,
                      std::uint32_t depth);
  bool computeVolume(BuildLeaf& leaf);
  // The child of idx in quadrant q, made when missing; 0 when the leaf budget is spent.
  std::uint16_t childFor(std::uint16_t idx, std::uint32_t q);
  bool polygonHeight(const LList& list, const Vector3& point, Vector3* out) const;

  // Makes the leaves below count that are not made yet (each as a fresh leaf).
  void makeLeavesUpTo(std::uint32_t count);

  // Room for MAX_TREE_LEAVES; the first d_leavesMade are made.
  BuildLeaf* d_pLeaves;
  std::uint32_t d_leavesMade = 0;
};

static_assert(sizeof(CLandTree::TreeDefs) == 28, "tree definitions are stored verbatim");

// Quadrant q of a square at (x, y) with half h: 0 (x, y), 1 (x, y + h), 2 (x + h, y + h), 3 (x + h, y).
inline void quadrantCorner(std::uint32_t q, std::uint32_t x, std::uint32_t y, std::uint32_t h, std::uint32_t* qx,
                           std::uint32_t* qy) {
  *qx = (q == 2 || q == 3) ? x + h : x;
  *qy = (q == 1 || q == 2) ? y + h : y;
}
