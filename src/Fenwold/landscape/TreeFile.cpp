// The landscape file: rebuild from a mesh, save from the build tree, load into display lists.
#include "Fenwold/landscape/LandFatal.h"
#include "Fenwold/landscape/LandFileIO.h"
#include "Fenwold/landscape/LandTileLength.h"
#include "Fenwold/landscape/Tree.h"
#include "D3DCore8/D3DCore.h"
#include "Stripifier/Stripifier.h"
#include "ai/AIMapImporter.h"
#include "utility/vectormath.h"
#include "platform/win32/PathMap.h"
#include "platform/win32/RegularFile.h"
#include "winfile/TemporaryWrite.h"
#include "utility/Assert.h"
#include "utility/Log.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The scratch vertex map of the display mesh being read or written, sized to each record.
std::vector<VMap> s_vertexMap;

// Closes the stream on every way out of load. Copying is forbidden because two owners would close
// the same stream twice.
class FileCloser {
 public:
  explicit FileCloser(std::FILE* f) : m_f(f) {}
  ~FileCloser() {
    if (m_f) std::fclose(m_f);
  }
  FileCloser(const FileCloser&) = delete;
  FileCloser& operator=(const FileCloser&) = delete;

 private:
  std::FILE* m_f;
};

// Swapping with an empty vector gives the scratch memory back when save or load ends; clear()
// alone would keep the capacity allocated.
struct ScratchRelease {
  ~ScratchRelease() { std::vector<VMap>().swap(s_vertexMap); }
};

void showLoading(const char* text) { D3DCore.UpdateLoadingScreen(text, false); }

// The landscape file being read, named by a fault in its data.
const char* s_loadingFile = "";

// Returns false so that a reader can report a fault and leave in one statement, for the case where
// landFatal returns. The file name in the message comes from s_loadingFile, which load sets around
// readFile.
bool landDataFatal(const char* why) {
  debugPrintf(8, "\n%s", why);
  const std::string message = std::string("\nfailed loading land from ") + s_loadingFile + ": " + why;
  land::landFatal(message.c_str());
  return false;
}

// The search is bounded by the field's size, so a name without a terminator is detected without
// reading past its array.
bool terminated(const char* text, std::size_t size) { return std::memchr(text, 0, size) != nullptr; }

// The whole part of a logged extreme; offsets read from a file may be anything.
std::int32_t wholePart(float value) {
  // Written as a negated comparison so that NaN, which fails every ordering test, also returns
  // here. Casting NaN or an out-of-range float to an integer is undefined behaviour.
  if (!(value > -2147483648.0f)) return INT32_MIN;
  if (!(value < 2147483648.0f)) return INT32_MAX;
  return static_cast<std::int32_t>(value);
}

}  // namespace

CTree::CTree() = default;

CTree::~CTree() = default;

// Each block owns its array of handles as well as the device lists in it. A handle stays null when
// its list was never built, and an unused block has no lists and a null array, which delete[]
// accepts.
CLeafDisplay::~CLeafDisplay() {
  for (Block& b : block) {
    for (std::uint32_t i = 0; i < b.d_numLists; ++i)
      if (b.d_pDispHandles[i]) D3DCore.DeleteDisplayList(b.d_pDispHandles[i]);
    delete[] b.d_pDispHandles;
  }
}

CLeaf* CTree::getLeaves() {
  ASSERT(d_pLeaves);
  return d_pLeaves.get();
}

// An index at or past the leaf count yields null, so a caller must check the result before using
// it.
CLeaf* CTree::getLeaf(std::uint16_t index) {
  ASSERT(d_pLeaves);
  ASSERT(index != 0xffff);
  if (!d_pLeaves || index >= d_tDefs.numLeaves) return nullptr;
  return &d_pLeaves[index];
}

namespace {
// The AI map's build casts through this, so that the AI module needs no land tree code.
bool castDownOnBuildTree(const CLandTree* tree, const Vector3& point, Vector3* hit) {
  // Leaf 0 is the root, so the cast may start from any point on the map.
  return tree->getHeightAt(point, hit, 0);
}
}  // namespace

// Runs import, validation, tree build, AI height map and save in that order, each step feeding the
// next. The import and the build tree live only for the duration of the call. The run-time leaves
// and display lists are not filled here; they come from load reading the saved file.
bool CTree::rebuild(const char* meshFile, const char* aiMapDirectory, bool highDetail) {
  ASSERT(meshFile);
  ASSERT(!d_pTImp);
  if (!meshFile) return false;
  d_pTImp = std::make_unique<CLandImport>();
  if (!d_pTImp->load(meshFile)) {
    d_pTImp.reset();
    return false;
  }
  // Must come before the tree build: validation rewrites the vertex heights in place, and both the
  // tree and the saved file have to use the quantised ones. The extents it stores in d_valid are
  // also what save writes.
  d_valid.validate(*d_pTImp);

  ASSERT(!d_pLTree);
  d_pLTree = std::make_unique<CLandTree>();
  bool ok = d_pLTree->build(&d_valid, d_pTImp.get(), 1000, 50);

  ASSERT_TEXT(aiMapDirectory != nullptr, "heightmapFileName");
  if (ok && aiMapDirectory) {
    char cache[2 * TEMP_TEXT_LENGTH];
    std::snprintf(cache, sizeof cache, highDetail ? "%s%sheightmap_hi.dat" : "%s%sheightmap.dat", aiMapDirectory,
                  "\\");
    // Removed without opening it: whatever lies in its place (a pipe too) goes.
    const std::string host = platform::hostPath(cache);
    // A cache that does not exist yet is the normal first-run case, so ENOENT is not reported.
    if (std::remove(host.c_str()) != 0 && errno != ENOENT) {
      const std::string message = std::string("Cannot delete ") + cache;
      ASSERTMSG(false, message.c_str());
    }
    // The cache is rebuilt with every landscape; init names the file when it cannot be written.
    CAIMapImporter importer(&d_valid, d_pLTree.get(), &castDownOnBuildTree);
    importer.init(aiMapDirectory, highDetail);
  }

  if (ok) {
    ASSERT_TEXT(std::strlen(meshFile) < TEMP_TEXT_LENGTH, "strlen(fileName)<TEMP_TEXT_LENGTH");
    std::string landFile;
    if (!landFileNameFor(meshFile, &landFile)) {
      debugPrintf(8, "\nlandscape mesh name %s has no three-letter extension", meshFile);
      land::landFatal("\nlandscape mesh name has no three-letter extension");
      ok = false;
    } else {
      ok = save(landFile.c_str());
    }
  }
  // The build tree refers to the import, so it is released first. Clearing both also satisfies the
  // assertions at the start of the next rebuild.
  d_pLTree.reset();
  d_pTImp.reset();
  return ok;
}

// Repeats the first steps of rebuild on local objects, so the loaded landscape's members stay
// untouched and no landscape file is written. Any failing step returns null.
std::unique_ptr<CAIMap> CTree::buildAIMap(const char* meshFile, const char* aiMapDirectory, bool highDetail) {
  if (!meshFile || !aiMapDirectory) return nullptr;
  auto mesh = std::make_unique<CLandImport>();
  if (!mesh->load(meshFile)) return nullptr;
  // This record only serves the tree build and dies with the call, so the importer below is given
  // d_valid instead.
  CLandValidate valid;
  valid.validate(*mesh);
  auto tree = std::make_unique<CLandTree>();
  if (!tree->build(&valid, mesh.get(), 1000, 50)) return nullptr;
  // The map keeps the loaded landscape's record, which the mesh's equals.
  CAIMapImporter importer(&d_valid, tree.get(), &castDownOnBuildTree);
  if (!importer.init(aiMapDirectory, highDetail)) return nullptr;
  return importer.takeMap();
}

// Needs the import and build tree that rebuild sets up. Everything is gathered in a memory writer
// first and reaches the disk in one step at the end, so a refusal or a stripifier failure leaves
// the existing file as it was. The order of the writes is the file format: readFile must read the
// same fields in the same order.
bool CTree::save(const char* fileName) {
  debugPrintf(8, "\nCTree::save");
  ASSERT(d_pTImp && d_pLTree);
  if (!d_pTImp || !d_pLTree) return false;
  CLandImport& imp = *d_pTImp;
  CLandTree& tree = *d_pLTree;
  ScratchRelease scratch;
  CLandWriter out;

  // Refuse what the loader could not draw, naming the mesh, before anything is written.
  const std::uint32_t displayPassLeaves = tree.d_tDefs.leavesAfterDisplayPass;
  for (std::uint32_t i = 0; i < displayPassLeaves; ++i) {
    CLandTree::BuildLeaf& leaf = tree.leaves()[i];
    if (leaf.displayList.Empty()) continue;
    char why[TEMP_TEXT_LENGTH + 128];
    // Three indices per triangle have to fit the 65536-entry buffer used below: 21845 triangles
    // make 65535 indices.
    if (leaf.displayList.getNumItems() > MAX_LEAF_TRIANGLES) {
      std::snprintf(why, sizeof why, "\nlandscape %s: display leaf %u holds %u triangles, at most %u fit", fileName, i,
                    leaf.displayList.getNumItems(), MAX_LEAF_TRIANGLES);
      land::landFatal(why);
      return false;
    }
    leaf.displayList.gotoHead();
    do {
      // The list stores face indices in its item pointers, so the pointer is converted back to a
      // number and never dereferenced.
      const std::uint32_t face = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(leaf.displayList.getCurrentItem()));
      const std::uint32_t material = imp.pFaces[face].material;
      // Each material index selects one of the four blocks of a CLeafDisplay, so only 0 to 3 can
      // be drawn; readFile rejects others as well.
      if (material >= MAX_BLOCKS) {
        std::snprintf(why, sizeof why, "\nlandscape %s: display leaf %u uses land material %u, only %u can be drawn",
                      fileName, i, material, MAX_BLOCKS);
        land::landFatal(why);
        return false;
      }
    } while (leaf.displayList.gotoNextItem());
  }

  out.writeU32(LAND_FILE_VERSION);
  out.write(&tree.d_tDefs, sizeof tree.d_tDefs);
  out.write(&d_valid, sizeof d_valid);
  out.writeU32(imp.numMaterials);
  out.write(imp.materials, sizeof(CLandImport::LandMaterial) * imp.numMaterials);
  out.writeU32(imp.numVertices);
  out.write(imp.pVertices.data(), sizeof(CLandImport::Vert) * imp.numVertices);
  // The packed vertex layout has room only for a 10-bit height code, so each height must already
  // lie on the grid that validate put it on.
  for (std::uint32_t i = 0; i < imp.numVertices; ++i) checkHeightOnGrid(imp.pVertices[i].z);

  std::vector<std::uint32_t> faceIdxs(65536);
  // The batch spans the meshes of all display leaves. The failure path below leaves its loops with
  // break and the ok flag rather than returning, so that endBatch still runs.
  theStripifier.beginBatch();

  out.writeU32(tree.d_tDefs.numLeaves);
  for (std::uint32_t i = 0; i < tree.d_tDefs.numLeaves; ++i) {
    const CLandTree::BuildLeaf& b = tree.leaves()[i];
    // Zero-initialised because the object-list fields and displayIdx have no counterpart in the
    // build leaf; readFile numbers the display leaves itself.
    CLeaf leaf{};
    std::memcpy(leaf.childLeafIdxs, b.childLeafIdxs, sizeof leaf.childLeafIdxs);
    leaf.parent = b.parent;
    leaf.x = b.x;
    leaf.y = b.y;
    leaf.size = b.size;
    leaf.volumeHeight = b.volumeHeight;
    leaf.radius = b.radius;
    leaf.maxZ = b.maxZ;
    ASSERT_TEXT(out.write(&leaf, sizeof leaf), "nWritten==sizeof(CLeaf)");
  }
  out.writeU32(tree.d_tDefs.numDisplayLeaves);
  // This is the strip flag, which readFile passes to buildDisplayList for every mesh.
  out.writeU32(1);

  bool ok = true;
  std::vector<std::uint32_t> faces;
  std::vector<std::uint32_t> materials;
  std::vector<std::uint32_t> positionOf;
  // Only leaves that existed after the display pass are visited; those the collision pass appended
  // later have higher indices. This must select the same leaves as the refusal check above.
  for (std::uint32_t i = 0; i < displayPassLeaves && ok; ++i) {
    CLandTree::BuildLeaf& leaf = tree.leaves()[i];
    if (leaf.displayList.Empty()) continue;
    faces.clear();
    leaf.displayList.gotoHead();
    do {
      faces.push_back(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(leaf.displayList.getCurrentItem())));
    } while (leaf.displayList.gotoNextItem());
    for (std::uint32_t face : faces)
      for (std::uint32_t v : imp.pFaces[face].global) ASSERT_TEXT(v < imp.numVertices, "v<d_pTImp->numVertices");

    out.writeU32(i);
    out.writeU32(static_cast<std::uint32_t>(faces.size()));
    // The extremes cover all faces of the leaf, whatever their material, so one pair of offsets
    // serves every mesh of the leaf. Only the offsets are stored, not the extremes.
    TexTiling tiling;
    for (std::uint32_t face : faces)
      for (std::uint32_t v : imp.pFaces[face].global) tiling.widen(imp.pVertices[v].uv[0][0], imp.pVertices[v].uv[0][1]);
    tiling.computeOffsets();
    out.writeF32(tiling.uOffset);
    out.writeF32(tiling.vOffset);

    materials.clear();
    // Collects each material once, in order of first use: faces with materials 2, 0, 2 give 2, 0.
    // The loader refuses a leaf that names a material twice.
    for (std::uint32_t face : faces) {
      const std::uint32_t m = imp.pFaces[face].material;
      if (std::find(materials.begin(), materials.end(), m) == materials.end()) materials.push_back(m);
    }
    ASSERT_TEXT(materials.size() < CLandTree::MAX_MATERIALS, "numMaterials<CLandTree::MAX_MATERIALS");
    out.writeU32(static_cast<std::uint32_t>(materials.size()));

    for (std::uint32_t m : materials) {
      out.writeU32(m);
      std::uint32_t numIdx = 0;
      s_vertexMap.clear();
      // Filled in full only when its size does not match the vertex count, in practice once per
      // save. Later meshes rely on the previous one having restored its entries, which avoids
      // clearing up to the whole vertex table per mesh.
      if (positionOf.size() != imp.numVertices) positionOf.assign(imp.numVertices, 0xFFFFFFFFu);
      for (std::uint32_t face : faces) {
        if (imp.pFaces[face].material != m) continue;
        for (std::uint32_t v : imp.pFaces[face].global) {
          // The first use of a vertex gives it the next position in the map, and later uses repeat
          // that position. Faces (7, 9, 4) and (9, 4, 12) give the map 7, 9, 4, 12 and the indices
          // 0, 1, 2, 1, 2, 3.
          if (positionOf[v] == 0xFFFFFFFFu) {
            positionOf[v] = static_cast<std::uint32_t>(s_vertexMap.size());
            s_vertexMap.push_back(VMap{v, positionOf[v]});
          }
          faceIdxs[numIdx++] = positionOf[v];
        }
      }
      // Only the entries this mesh used are put back for the next one.
      for (const VMap& entry : s_vertexMap) positionOf[entry.origIdx] = 0xFFFFFFFFu;
      TMD mesh;
      mesh.Type = 0;
      mesh.Vertices = static_cast<std::uint32_t>(s_vertexMap.size());
      mesh.VertexSize = sizeof(VMap);
      // The stripifier gets heap copies of its own, since its result comes back in the same mesh
      // and FreeData releases it. The scratch buffers stay free for the next material.
      mesh.VertexData = std::malloc(sizeof(VMap) * s_vertexMap.size());
      std::memcpy(mesh.VertexData, s_vertexMap.data(), sizeof(VMap) * s_vertexMap.size());
      mesh.Indices = numIdx;
      mesh.IndexSize = 4;
      mesh.IndexData = std::malloc(sizeof(std::uint32_t) * numIdx);
      std::memcpy(mesh.IndexData, faceIdxs.data(), sizeof(std::uint32_t) * numIdx);
      TStripOptions options;
      options.cacheType = 2;
      options.outputType = 0;
      options.numTrials = 1;
      // The vertices handed over are map entries, not real vertices, so reordering moves whole
      // entries and each keeps its origIdx. The map must therefore be written from the mesh
      // afterwards, not from s_vertexMap.
      options.reorderVertices = 1;
      // The file stores indices as 32-bit values, and the write below computes its size from that
      // width.
      options.keep32BitIndices = 1;
      options.freeInput = 1;
      // The limits mirror those of readFile, which accepts 1 to 65535 indices and refuses an empty
      // vertex map. Without this check a file could be written that would not load.
      if (!theStripifier.stripify(mesh, options, nullptr) || mesh.IndexData == nullptr || mesh.Indices == 0 ||
          mesh.Indices > 65535 || mesh.Vertices == 0) {
        mesh.FreeData();
        land::landFatal("\nstripifier failed on a landscape mesh");
        ok = false;
        break;
      }
      // Read back by readFile as the figure it hands to buildDisplayList.
      out.writeU32(options.cost);
      out.writeU32(mesh.Indices);
      out.write(mesh.IndexData, sizeof(std::uint32_t) * mesh.Indices);
      out.writeU32(mesh.Vertices);
      out.write(mesh.VertexData, sizeof(VMap) * mesh.Vertices);
      mesh.FreeData();
    }
  }
  theStripifier.endBatch();
  if (!ok) return false;
  // Through a temporary: a full disk or a stop part way leaves no cut file for the next start.
  std::string why;
  if (!writeWholeFile(fileName, FILE_NOPACK, out.bytes().data(), out.bytes().size(), &why)) {
    debugPrintf(8, "\nfailed writing file");
    land::landFatal((std::string("landscape cache ") + fileName + " could not be written: " + why).c_str());
    return false;
  }
  return true;
}

bool CTree::load(const char* fileName) {
  std::FILE* f = platform::openRegularStream(platform::hostPath(fileName), "rb");
  if (!f) {
    debugPrintf(8, "\nfailed opening file");
    land::landFatal((std::string("\nfailed opening landscape file ") + fileName).c_str());
    return false;
  }
  FileCloser closer(f);
  ScratchRelease scratch;
  CLandReader in(f);
  // The pointer is borrowed from the caller, so it is reset as soon as readFile returns.
  s_loadingFile = fileName;
  const bool read = readFile(in, fileName);
  s_loadingFile = "";
  return read;
}

// Reads the fields in the order save writes them, checking each count before it sizes an
// allocation and each index before it is followed. Members are filled as the data arrives, so a
// false return can leave the tree partly loaded.
bool CTree::readFile(CLandReader& in, const char* /*fileName*/) {
  std::uint32_t version = 0;
  if (!in.readU32(&version) || version != LAND_FILE_VERSION) return landDataFatal("landscape file version");

  showLoading("Reading Defs");
  if (!in.read(&d_tDefs, sizeof d_tDefs)) return landDataFatal("nRead==sizeof(CLandTree::TreeDefs)");
  showLoading("");
  // Leaf indices are 16-bit and 0xFFFF means no parent, so the count has to stay below that value.
  if (d_tDefs.numLeaves < 1 || d_tDefs.numLeaves > 65534) return landDataFatal("leaf count out of range");
  if (d_tDefs.numDisplayLeaves > d_tDefs.numLeaves) return landDataFatal("more display leaves than leaves");

  showLoading("Reading Dimensions");
  if (!in.read(&d_valid, sizeof d_valid)) return landDataFatal("nRead==sizeof(CLandValidate)");
  // The tile length divides by the tile count, and leaf sizes are 16-bit.
  if (d_valid.numTiles == 0 || d_valid.numTiles > 65535) return landDataFatal("extent tile count out of range");
  showLoading("");

  showLoading("Reading Materials");
  // Loading expects a tree that has not read its land materials before.
  ASSERT_TEXT(!d_pLandMaterials, "d_pLandMaterials==NULL");
  std::uint32_t numMaterials = 0;
  if (!in.readU32(&numMaterials) || numMaterials < 1 || numMaterials > 99)
    return landDataFatal("land material count out of range");
  d_pLandMaterials = std::make_unique<CLandImport::LandMaterial[]>(numMaterials);
  if (!in.read(d_pLandMaterials.get(), sizeof(CLandImport::LandMaterial) * numMaterials))
    return landDataFatal("land materials truncated");
  for (std::uint32_t m = 0; m < numMaterials; ++m) {
    const CLandImport::LandMaterial& lm = d_pLandMaterials[m];
    // These names are used as C strings later, so both the terminators and the number of names are
    // checked before the materials count as loaded.
    if (!terminated(lm.fileName, sizeof lm.fileName) || lm.totalNames > CLandImport::MAX_TEXTURES)
      return landDataFatal("land material record malformed");
    for (std::uint32_t t = 0; t < lm.totalNames; ++t)
      if (!terminated(lm.textures[t], sizeof lm.textures[t])) return landDataFatal("land texture name malformed");
  }
  d_numLandMaterials = numMaterials;
  showLoading("");

  showLoading("Reading temporary vertices");
  std::uint32_t numVertices = 0;
  if (!in.readU32(&numVertices) || numVertices < 1 || numVertices > 999999)
    return landDataFatal("vertex count out of range");
  std::vector<CLandImport::Vert> vertices(numVertices);
  if (!in.read(vertices.data(), sizeof(CLandImport::Vert) * numVertices)) return landDataFatal("vertices truncated");
  debugPrintf(8, "\nallocated %i of temporary vertex memory", static_cast<std::int32_t>(numVertices * 60));
  showLoading("");

  // One record more than there are display leaves, because displayIdx 0 means "not a display
  // leaf". Three display leaves use records 1 to 3 and leave record 0 empty.
  d_pLeafDisplays = std::make_unique<CLeafDisplay[]>(d_tDefs.numDisplayLeaves + 1);
  debugPrintf(8, "\nallocated %i of permanent display mesh memory",
              static_cast<std::int32_t>((d_tDefs.numDisplayLeaves + 1) * 36));
  std::vector<std::uint32_t> faceIdxs(65536);

  showLoading("Measuring tiling");
  TexTiling tiling;
  showLoading("");
  showLoading("Allocating leaves");
  ASSERT_TEXT(d_tDefs.numLeaves > 0 && d_tDefs.numLeaves < 65535, "d_tDefs.numLeaves>0 && d_tDefs.numLeaves<65535");
  d_pLeaves = std::make_unique<CLeaf[]>(d_tDefs.numLeaves);
  d_filedExtents.assign(d_tDefs.numLeaves, TFiledExtent{});
  debugPrintf(8, "\nallocated %i of permanent leaf memory", static_cast<std::int32_t>(d_tDefs.numLeaves * 40));
  std::uint32_t numLeaves = 0;
  if (!in.readU32(&numLeaves) || numLeaves != d_tDefs.numLeaves) return landDataFatal("leaf count mismatch");
  if (!in.read(d_pLeaves.get(), sizeof(CLeaf) * numLeaves)) return landDataFatal("leaves truncated");
  // One forward pass is enough to fill the depths, because a child's index is greater than its
  // parent's: depth[i] is final when leaf i is reached.
  std::vector<std::uint8_t> depth(numLeaves, 0);
  for (std::uint32_t i = 0; i < numLeaves; ++i) {
    CLeaf& leaf = d_pLeaves[i];
    // Children always come after their parent, so a walk can neither loop nor leave the table.
    for (std::uint16_t child : leaf.childLeafIdxs)
      if (child != 0 && (child <= i || child >= numLeaves)) return landDataFatal("bad leaf link");
    // Two slots naming one child would have every walk visit its subtree twice.
    for (std::uint32_t a = 0; a < 4; ++a)
      for (std::uint32_t b = a + 1; b < 4; ++b)
        if (leaf.childLeafIdxs[a] != 0 && leaf.childLeafIdxs[a] == leaf.childLeafIdxs[b])
          return landDataFatal("bad leaf link");
    // Only leaf 0 is the root and carries 0xFFFF; any other leaf must name a parent with a lower
    // index.
    if (i == 0 ? leaf.parent != 0xFFFF : leaf.parent >= i) return landDataFatal("bad leaf parent");
    // A child names its parent back and lies at most 32 levels down (tile sizes are 16-bit),
    // so the drawing walk stays shallow.
    for (std::uint16_t child : leaf.childLeafIdxs) {
      if (child == 0) continue;
      if (d_pLeaves[child].parent != i) return landDataFatal("bad leaf link");
      depth[child] = static_cast<std::uint8_t>(depth[i] + 1);
      if (depth[child] > 32) return landDataFatal("landscape tree too deep");
    }
    // What the object lists and the loader fill in starts empty whatever the file says.
    leaf.collisionMeshIdx = leaf.staticGameObjIdx = leaf.staticCount = 0;
    leaf.dynamicGameObjIdx = leaf.dynamicCount = leaf.displayIdx = leaf.zero = 0;
  }

  showLoading("loading display meshes");
  std::uint32_t numDisplay = 0, stripFlag = 0;
  if (!in.readU32(&numDisplay) || numDisplay != d_tDefs.numDisplayLeaves)
    return landDataFatal("display leaf count mismatch");
  if (!in.readU32(&stripFlag) || stripFlag > 1) return landDataFatal("bad strip flag");

  std::uint32_t nextDisplay = 1;
  for (std::uint32_t r = 0; r < numDisplay; ++r) {
    std::uint32_t leafIdx = 0, numTris = 0, numMats = 0;
    float uOff = 0.0f, vOff = 0.0f;
    if (!in.readU32(&leafIdx) || leafIdx >= numLeaves) return landDataFatal("display leaf index out of range");
    // The leaf pass above cleared every displayIdx, so a value here was set by an earlier record
    // of this loop.
    if (d_pLeaves[leafIdx].displayIdx != 0) return landDataFatal("display leaf named twice");
    if (!in.readU32(&numTris) || numTris < 1 || numTris > MAX_LEAF_TRIANGLES)
      return landDataFatal("display leaf triangle count out of range");
    if (!in.readF32(&uOff) || !in.readF32(&vOff)) return landDataFatal("tiling truncated");
    TexTiling leafTiling;
    leafTiling.uOffset = uOff;
    leafTiling.vOffset = vOff;
    // Widened with each leaf's stored offsets rather than with texture coordinates; the result
    // only feeds the log line at the end.
    tiling.widen(uOff, vOff);
    if (!in.readU32(&numMats) || numMats < 1 || numMats > MAX_BLOCKS)
      return landDataFatal("Wrong number of materials in landscape");
    const std::uint32_t display = nextDisplay++;
    d_pLeaves[leafIdx].displayIdx = static_cast<std::uint16_t>(display);
    CLeafDisplay& rec = d_pLeafDisplays[display];
    for (std::uint32_t m = 0; m < numMats; ++m) {
      std::uint32_t matIdx = 0, figure = 0, numIdx = 0, numVerts = 0;
      if (!in.readU32(&matIdx) || matIdx >= numMaterials || matIdx >= MAX_BLOCKS)
        return landDataFatal("Wrong number of materials in landscape");
      // A second mesh for the same block would replace its handle array and lose the display list
      // already in it.
      if (rec.block[matIdx].d_numLists != 0) return landDataFatal("land material named twice in a display leaf");
      if (!in.readU32(&figure)) return landDataFatal("display mesh truncated");
      if (!in.readU32(&numIdx) || numIdx < 1 || numIdx > 65535) return landDataFatal("index count out of range");
      if (!in.read(faceIdxs.data(), sizeof(std::uint32_t) * numIdx)) return landDataFatal("indices truncated");
      if (!in.readU32(&numVerts) || numVerts < 1 || numVerts > 65535)
        return landDataFatal("vertex map count out of range");
      s_vertexMap.resize(numVerts);
      if (!in.read(s_vertexMap.data(), sizeof(VMap) * numVerts)) return landDataFatal("vertex map truncated");
      // Drawing data is reached in two hops, from index to map entry to file vertex. Both are
      // checked here, before buildDisplayList follows them.
      for (std::uint32_t k = 0; k < numIdx; ++k)
        if (faceIdxs[k] >= numVerts) return landDataFatal("index beyond the vertex map");
      for (std::uint32_t k = 0; k < numVerts; ++k)
        if (s_vertexMap[k].origIdx >= numVertices) return landDataFatal("vertex map entry beyond the vertices");

      CLeafDisplay::Block& block = rec.block[matIdx];
      // The handle starts out null and the list count is set before the build, so if the build
      // fails the record's destructor still frees the array and skips the missing list.
      block.d_pDispHandles = new DisplayList*[1]();
      block.d_numLists = 1;
      // Holds the highest material index in the leaf, but at least 1, rather than a count of
      // meshes: materials 0 and 2 give 2, and material 0 alone gives 1.
      if (matIdx > rec.d_numBlocks) rec.d_numBlocks = matIdx;
      if (rec.d_numBlocks == 0) rec.d_numBlocks = 1;
      if (!buildDisplayList(&block.d_pDispHandles[0], vertices.data(), numVertices, s_vertexMap.data(), numVerts,
                            faceIdxs.data(), numIdx, matIdx, &leafTiling, stripFlag, figure))
        return false;
    }
  }
  showLoading("");
  debugPrintf(8, "\nallocated %i of collision mesh polys", 0);
  // Numbering starts at 1 and takes one number per record, so after the last record it stands one
  // past the display leaf count.
  if (nextDisplay != d_tDefs.numDisplayLeaves + 1) {
    debugPrintf(8, "\nbad list");
    ASSERT_TEXT(false, "bad list");
  }

  debugPrintf(8, "\nCTree::load - num leaves %i, num display list %i, num collision meshes %i, deepest level in tree %i",
              static_cast<std::int32_t>(d_tDefs.leavesAfterDisplayPass),
              static_cast<std::int32_t>(d_tDefs.numDisplayLeaves),
              static_cast<std::int32_t>(d_tDefs.numCollisionMeshes), static_cast<std::int32_t>(d_tDefs.deepestLevel));
  // With no display leaves the extremes are still at their huge starting values, which wholePart
  // clamps to the integer limits.
  debugPrintf(8,
              "\nCTree::load - min u %i, min v %i, max u %i, max v %i, distU %i, distV %i, distU Adjusted %i, distV "
              "adjusted %i",
              wholePart(tiling.minU), wholePart(tiling.minV),
              wholePart(tiling.maxU), wholePart(tiling.maxV), 0, 0, 0, 0);
  // World units per tile: an extent of 0 to 6400 over 64 tiles gives 100. The subtraction is done
  // in 64 bits because the extents come straight from the file and could overflow 32.
  d_tileLength = d_valid.numTiles != 0
                     ? static_cast<float>(static_cast<std::int64_t>(d_valid.maxX) - d_valid.minX) /
                           static_cast<float>(d_valid.numTiles)
                     : 0.0f;
  return true;
}
