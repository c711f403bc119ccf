#pragma once
// CTree: the landscape of the loaded level. Its file (extension FEZ, version 104) holds the
// quadtree's leaves, the land materials, the validated vertices and, per display leaf and
// material, a triangle strip over a vertex map; loading turns each of those into a device
// display list. The same tree is the spatial index of the level's game objects.
#include "Fenwold/landscape/LandImport.h"
#include "Fenwold/landscape/LandTree.h"
#include "Fenwold/landscape/LandValidate.h"
#include "GameManagement/TreeInterface.h"

#include <cstdint>
#include <memory>
#include <vector>
#include <string>

struct DisplayList;

constexpr std::uint32_t LAND_FILE_VERSION = 104;
constexpr std::uint32_t MAX_BLOCKS = 4;
constexpr std::uint32_t MAX_SORTED = 2000;
// A leaf's material indices go through a 65536-entry buffer: at most this many triangles.
constexpr std::uint32_t MAX_LEAF_TRIANGLES = 65535 / 3;

// The run-time leaf, stored verbatim in the landscape file.
struct CLeaf {
  std::uint16_t childLeafIdxs[4];  // 0 = none
  std::uint16_t parent;            // 0xFFFF for the root
  std::uint16_t collisionMeshIdx;
  std::uint16_t x, y, size;  // tiles
  std::uint16_t volumeHeight;
  std::uint16_t staticGameObjIdx;
  std::uint16_t staticCount;
  std::uint16_t dynamicGameObjIdx;
  std::uint16_t dynamicCount;
  std::uint16_t displayIdx;  // 0 = not a display leaf
  std::uint16_t zero;
  float radius;
  float maxZ;

  // The leaf's own object lists (numbers in the object manager's pools). The adds
  // acquire a list for the first object and return false when none is free; the
  // removes release a list that became empty. Counts are the tree's business.
  bool addStaticObject(CGameObjectManager* manager, CGameObject* object);
  void removeStaticObject(CGameObjectManager* manager, CGameObject* object);
  bool addDynamicObject(CGameObjectManager* manager, CGameObject* object);
  void removeDynamicObject(CGameObjectManager* manager, CGameObject* object);
};
static_assert(sizeof(CLeaf) == 40, "leaf record is stored verbatim");

// An entry of a display mesh's vertex map: which file vertex, and its first-use position.
struct VMap {
  std::uint32_t origIdx;
  std::uint32_t position;
};
static_assert(sizeof(VMap) == 8, "vertex map entry is stored verbatim");

// Texture-coordinate extremes of a display leaf and the whole-number offsets taken off its
// first texture set so that coordinates stay near zero.
struct TexTiling {
  float minU = 3.4028235e38f, maxU = -3.4028235e38f;
  float minV = 3.4028235e38f, maxV = -3.4028235e38f;
  float uOffset = 0.0f, vOffset = 0.0f;

  void widen(float u, float v);
  // The offsets from the extremes (0 inside [-1, 1], else the whole part toward zero).
  void computeOffsets();
};

// The display lists of one display leaf: block b holds those of land material b.
struct CLeafDisplay {
  struct Block {
    DisplayList** d_pDispHandles = nullptr;
    std::uint8_t d_numLists = 0;
  };
  Block block[MAX_BLOCKS];
  std::uint32_t d_numBlocks = 0;

  ~CLeafDisplay();
  // Draws block 0 and remembers the record for the flush.
  void draw();
  // Blocks 1 to 3 of every remembered record, material by material.
  static void flushSorted();
  static void resetSorted();
  static std::uint32_t numSorted();
};

// An x-y box per leaf that the loads still size (see d_filedExtents).
struct TFiledExtent {
  float minX = 3.0e38f, maxX = -3.0e38f, minY = 3.0e38f, maxY = -3.0e38f;
};

class CTree : public CTreeInterface {
 public:
  CTree();
  ~CTree() override;
  CTree(const CTree&) = delete;
  CTree& operator=(const CTree&) = delete;

  // False after a fatal stop that returned (fuzzing); the program ends there otherwise.
  bool rebuild(const char* meshFile, const char* aiMapDirectory, bool highDetail) override;
  bool save(const char* fileName) override;
  bool load(const char* fileName) override;
  // The AI height map of the loaded landscape, built from its mesh when its cache does not
  // load; the cache is written too. Null when the mesh cannot be read (a fault was reported).
  std::unique_ptr<class CAIMap> buildAIMap(const char* meshFile, const char* aiMapDirectory, bool highDetail);
  void render() override;
  void renderAll() override;

  // Object lists and queries of the landscape (kept in TreeObjects.cpp).
  bool findLeafForObject(CGameObjectManager* manager, CGameObject* object, std::uint16_t startLeaf,
                         std::uint16_t* outLeaf) override;
  bool addStaticObject(CGameObjectManager* manager, CGameObject* object) override;
  void removeStaticObject(CGameObjectManager* manager, CGameObject* object) override;
  void removeDynamicObject(CGameObjectManager* manager, CGameObject* object) override;
  bool updateDynamicObject(CGameObjectManager* manager, CGameObject* object) override;
  bool addStaticObjectToRoot(CGameObjectManager* manager, CGameObject* object) override;
  bool addDynamicObjectToRoot(CGameObjectManager* manager, CGameObject* object) override;
  bool collectObjectsTouching(CCollisionObject* query, float margin, LList* out) override;
  std::uint32_t getNumLeavesDrawn() override { return d_leavesDrawn; }
  CLandValidate* getLandValidate() override { return &d_valid; }
  CLeaf* getLeaves() override;
  CLeaf* getLeaf(std::uint16_t index) override;
  float getGroundOffset(const Vector3* point, Vector3* normal) override;
  float getGroundHeight(const Vector3* point, std::uint32_t unused, Vector3* normal) override;
  bool rayIntersect(const Vector3* start, const Vector3* direction, float* t, Vector3* hitPoint,
                    Vector3* hitNormal) override;
  void forEachObjectNear(CGameObjectManager* manager, CGameObject* object, float radius,
                         ObjectNearCallback callback, void* context) override;
  void forEachObjectNearObject(CGameObjectManager* manager, CGameObject* object, float radius,
                               CSensesBase* senses) override;
  float getTileLength() override { return d_tileLength; }

  // Installs leaves without a landscape file, for tools and tests of the object index.
  void setLeaves(std::unique_ptr<CLeaf[]> leaves, std::uint32_t numLeaves, float tileLength);

  // One display list of a display leaf's material: vertex i is file vertex map[i].origIdx.
  // False after a fatal stop that returned.
  bool buildDisplayList(DisplayList** out, const CLandImport::Vert* vertices, std::uint32_t numVertices,
                        const VMap* map, std::uint32_t uniqueVertices, const std::uint32_t* faceIdxs,
                        std::uint32_t numFaceIdxs, std::uint32_t material, const TexTiling* tiling,
                        std::uint32_t stripFlag, std::uint32_t stripFigure);
  void renderLeaf(std::uint16_t leafIdx, std::uint32_t x, std::uint32_t y);

  // State for tests and neighbours.
  const CLandTree::TreeDefs& getTreeDefs() const { return d_tDefs; }
  std::uint32_t getNumLandMaterials() const { return d_numLandMaterials; }
  const CLandImport::LandMaterial* getLandMaterials() const { return d_pLandMaterials.get(); }
  const CLeafDisplay* getLeafDisplays() const { return d_pLeafDisplays.get(); }
  bool usesPackedVertices() const { return d_packedVertices != 0; }

  // Present only inside rebuild (and for tests that fill them in).
  std::unique_ptr<CLandImport> d_pTImp;
  std::unique_ptr<CLandTree> d_pLTree;

 private:
  // The world matrix and the vertex constants every landscape draw reads.
  void setDrawConstants();
  bool readFile(class CLandReader& in, const char* fileName);
  // Object filing helpers: counts from a leaf up to the root, and the move of a
  // registered (or unregistered) dynamic object to another leaf.
  void addToStaticCounts(std::uint16_t leaf, int delta);
  void addToDynamicCounts(std::uint16_t leaf, int delta);
  bool moveDynamicObject(CGameObjectManager* manager, CGameObject* object, std::uint16_t leaf);
  bool leafTakesStatic(CGameObjectManager* manager, CGameObject* object, std::uint16_t leaf, std::uint16_t* taker);
  bool insideLeafBox(CGameObject* object, std::uint16_t leaf, float margin);
  // The object's position lies on the map (the root's square, borders included).
  bool insideMap(CGameObject* object);
  // A leaf takes a dynamic object that lies inside its square by the filing margin; the
  // root also takes any object on the map.
  bool holdsDynamic(CGameObject* object, std::uint16_t leaf);
  // Appends a dynamic object to the leaf's list or, when no list can be had, to the nearest
  // ancestor's existing list; the leaf that took it, or 0xFFFF.
  std::uint16_t fileDynamic(CGameObjectManager* manager, CGameObject* object, std::uint16_t leaf);
  void unregisterDynamic(CGameObjectManager* manager, CGameObject* object);
  bool writeFile(class CLandWriter& out, const char* fileName);

  std::unique_ptr<CLeaf[]> d_pLeaves;
  // Nothing reads these boxes any more: the near-queries measure every filed object where it
  // lies at the query, since positions move after filing. The loads still size them; both go
  // together.
  std::vector<TFiledExtent> d_filedExtents;
  std::unique_ptr<CLeafDisplay[]> d_pLeafDisplays;
  CLandTree::TreeDefs d_tDefs;
  std::unique_ptr<CLandImport::LandMaterial[]> d_pLandMaterials;
  std::uint32_t d_numLandMaterials = 0;
  float d_tileLength = 0.0f;
  CLandValidate d_valid;
  std::uint32_t d_leavesDrawn = 0;
  std::uint8_t d_packedVertices = 0;
};

// A vertex in the packed layout: bits 0-10 tile x, 11-21 tile y, 22-31 the 10-bit height
// code (100-unit tiles, tile coordinates 0 to 768).
std::uint32_t packLandVertex(const CLandImport::Vert& v);

// Observation for tests: called before each landscape display-list draw with its choice.
using LandDrawObserver = void (*)(const DisplayList* list, std::int32_t choice);
void setLandDrawObserver(LandDrawObserver observer);

// The landscape file name of a mesh: its extension (after the last '.' past the last
// separator, exactly three characters) replaced by "FEZ"; false when it has none such.
bool landFileNameFor(const char* meshFile, std::string* out);
