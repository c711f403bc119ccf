// Drawing the landscape: display lists per land material of every display leaf, culled
// by the view frustum and the fog, material 0 during the walk and 1 to 3 after it.
#include "FEGameLink/FEGameLink.h"
#include "Fenwold/landscape/LandFatal.h"
#include "Fenwold/landscape/LandTileLength.h"
#include "Fenwold/landscape/Tree.h"
#include "D3DCore8/D3DCore.h"
#include "MatCore8/MatCore.h"
#include "R3Adudez/SceneCore.h"
#include "ai/WorldMgr.h"
#include "utility/vectormath.h"
#include "global/ProjectData.h"
#include "utility/Assert.h"
#include "utility/Log.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Leaves that drew material 0 this frame, kept so flushSorted can draw their other blocks. The
// first s_numSorted entries are valid, and the pointers are borrowed from the tree.
CLeafDisplay* s_sorted[MAX_SORTED];
std::uint32_t s_numSorted = 0;
bool s_overflowReported = false;
LandDrawObserver s_drawObserver = nullptr;

// The texture list handed to the material loader: a land material's own names, then the
// two ground-cloud textures.
TextureNames s_textureList;

// Components of file vertices may be anything: colour bytes are clamped, not cast blindly.
std::uint32_t colourByte(float c) {
  // Written as a negated comparison so that a NaN gives 0 too; casting one to an integer would be
  // undefined.
  if (!(c > 0.0f)) return 0;
  if (c >= 1.0f) return 255;
  return static_cast<std::uint32_t>(c * 255.0f);
}

// The limits are applied while the value is still a float, because converting an out-of-range
// float to an integer is undefined. A NaN fails the first comparison and gives lo.
std::int32_t clampedFloor(float v, float lo, float hi) {
  const float f = std::floor(v);
  if (!(f >= lo)) return static_cast<std::int32_t>(lo);
  if (f > hi) return static_cast<std::int32_t>(hi);
  return static_cast<std::int32_t>(f);
}

void drawBlock(const CLeafDisplay::Block& b, std::int32_t choice) {
  for (std::uint32_t i = 0; i < b.d_numLists; ++i) {
    DisplayList* list = b.d_pDispHandles[i];
    if (!list) continue;
    list->SelectMaterial(choice);
    // The observer runs after the material choice is set and before the draw call, so it sees the
    // list as it is about to be drawn.
    if (s_drawObserver) s_drawObserver(list, choice);
    D3DCore.DrawDisplayList(list, 0);
  }
}

bool fail(const char* message) {
  land::landFatal(message);
  return false;
}

// A land material that gives nothing to draw with: the fault is the material file's, not the
// landscape file's. (The level pack adds its own name when the material came from it.)
bool materialFail(const char* what, const char* material, const char* found) {
  std::string message = std::string("\nlandscape material ") + (found && *found ? found : material);
  message += std::string(" does not load: ") + what;
  land::landSourceFatal(message.c_str());
  return false;
}

}  // namespace

// Packs a position into 32 bits: x in steps of 100 in bits 0 to 10, y likewise in bits 11 to 21,
// the height code in the top ten. For example x 51200, y 25600, z 2500 gives 512, 256 and code 0,
// so the word is 256 * 2048 + 512 = 524800.
std::uint32_t packLandVertex(const CLandImport::Vert& v) {
  ASSERT_TEXT((v.x / 100) * 100 == v.x,
              "(pVertices[stack.Get(i)->origIdx].x / 100) * 100 == pVertices[stack.Get(i)->origIdx].x");
  ASSERT_TEXT((v.y / 100) * 100 == v.y,
              "(pVertices[stack.Get(i)->origIdx].y / 100) * 100 == pVertices[stack.Get(i)->origIdx].y");
  // Adding a half before the floor rounds to the nearest step, so a small float error in the
  // scaling cannot drop a vertex to the step below.
  const std::int32_t tx = clampedFloor(static_cast<float>(v.x) * 0.01f + 0.5f, -2048.0f, 2047.0f);
  const std::int32_t ty = clampedFloor(static_cast<float>(v.y) * 0.01f + 0.5f, -2048.0f, 2047.0f);
  ASSERT(tx >= 0 && tx <= 768);
  ASSERT(ty >= 0 && ty <= 768);
  checkHeightOnGrid(v.z);
  // Maps heights 0 to 5000 onto -1 to 1, with 2500 at zero; the two end heights themselves fail
  // the assert below.
  const float r = (v.z - 2500.0f) * 0.0004f;
  ASSERT_TEXT(r > -1.0f && r < 1.0f, "RepValue > -1.0f && RepValue < 1.0f");
  // Inverts the quantisation of the height grid; out-of-range heights are clamped to 10 bits.
  const std::int32_t code = r >= 0.0f ? clampedFloor(r * 511.0f + 0.5f, -512.0f, 511.0f)
                                      : clampedFloor((r + 1.0f / 1022.0f) * 511.0f - 1.0f + 0.5f, -512.0f, 511.0f);
  // A negative height code keeps its low ten bits in two's complement. Height 1500 gives r = -0.4
  // and code -205, stored as 819; height 3500 gives 0.4 and code 204, stored as it is.
  return (static_cast<std::uint32_t>(code) & 0x3FFu) << 22 | (static_cast<std::uint32_t>(ty) & 0x7FFu) << 11 |
         (static_cast<std::uint32_t>(tx) & 0x7FFu);
}

void setLandDrawObserver(LandDrawObserver observer) { s_drawObserver = observer; }

// Must run before the walk of each frame; otherwise leaves of the previous frame would be flushed
// again. It also allows the overflow to be reported once more.
void CLeafDisplay::resetSorted() {
  s_numSorted = 0;
  s_overflowReported = false;
}

std::uint32_t CLeafDisplay::numSorted() { return s_numSorted; }

// Draws material 0 at once and remembers the leaf for flushSorted. With the table full the leaf
// still gets its material 0, but its other blocks are not drawn in this frame.
void CLeafDisplay::draw() {
  ASSERT(d_numBlocks > 0);
  if (s_numSorted < MAX_SORTED) {
    s_sorted[s_numSorted++] = this;
  } else if (!s_overflowReported) {
    // Its other materials cannot be remembered for the flush this frame.
    s_overflowReported = true;
    debugPrintf(8, "\nmore than %u landscape display leaves visible", MAX_SORTED);
    ASSERT_TEXT(false, "s_numSorted<MAX_SORTED");
  }
  for (std::uint32_t i = 0; i < block[0].d_numLists; ++i) ASSERT_TEXT(block[0].d_pDispHandles[i], "block[0].d_pDispHandles[i]");
  drawBlock(block[0], 0);
  // With cloud shadows on, the same lists are drawn a second time with material choice 1, over the
  // pass just made.
  if (feLink().levelCloudShadows) drawBlock(block[0], 1);
}

// The leaf loop is innermost, so block 1 of all remembered leaves is drawn before block 2 of any,
// and the whole of choice 0 before choice 1. The count is left alone, so numSorted still answers
// after the frame.
void CLeafDisplay::flushSorted() {
  const int passes = feLink().levelCloudShadows ? 2 : 1;
  for (int choice = 0; choice < passes; ++choice)
    for (std::uint32_t b = 1; b < MAX_BLOCKS; ++b)
      for (std::uint32_t r = 0; r < s_numSorted; ++r) drawBlock(s_sorted[r]->block[b], choice);
}

void CTree::setDrawConstants() {
  D3DCore.SetWorldMatrix(Matrix4x4());
  // These four constants are loaded only when the last display list built used the packed layout;
  // 2500 is the height that packLandVertex maps to zero.
  if (d_packedVertices) {
    D3DCore.SetVShaderConst(4, 102300.0f, 2500.0f, 0.0f, 1.0f);
    D3DCore.SetVShaderConst(5, 1.0f / 51200.0f, -0.25f, -1.0f / 51200.0f, 1.25f);
    D3DCore.SetVShaderConst(6, 1.0f / 600.0f, 0.0f, -1.0f / 600.0f, 1.0f);
    D3DCore.SetVShaderConst(7, 1.0f / 76800.0f, 0.0f, -1.0f / 76800.0f, 1.0f);
  }
  // 76800 is 768 grid steps of 100 units, the largest coordinate packLandVertex expects, so a
  // coordinate of 38400 scales to 0.5.
  D3DCore.SetVShaderConst(8, 1.0f / 76800.0f, 0.0f, 0.0f, 0.0f);
  D3DCore.SetVShaderConst(9, 0.001f, 0.0f, 0.0f, 0.0f);
  D3DCore.SetVShaderConst(10, 1.0f / 1217.0f, 0.0f, 0.0f, 0.0f);
}

// The order matters: the constants must be in place before the first list is drawn, the remembered
// leaves cleared before the walk fills them, and the flush must follow the whole walk.
void CTree::render() {
  setDrawConstants();
  d_leavesDrawn = 0;
  CLeafDisplay::resetSorted();
  // Leaf 0 is the root and its square starts at tile 0, 0. An empty tree remembers no leaves, so
  // the flush then draws nothing.
  if (d_pLeaves && d_tDefs.numLeaves > 0) renderLeaf(0, 0, 0);
  CLeafDisplay::flushSorted();
}

// Draws the display leaves with no culling and without the remembered list, so d_leavesDrawn keeps
// its value. Counting starts at 1 because display index 0 means that a leaf has no display, so the
// array needs numDisplayLeaves + 1 entries.
void CTree::renderAll() {
  if (!d_pLeafDisplays) return;
  setDrawConstants();
  const int passes = feLink().levelCloudShadows ? 2 : 1;
  for (std::uint32_t d = 1; d <= d_tDefs.numDisplayLeaves; ++d)
    for (int choice = 0; choice < passes; ++choice)
      for (const CLeafDisplay::Block& b : d_pLeafDisplays[d].block) drawBlock(b, choice);
}

// Walks the quadtree downwards; x and y are the leaf's corner in tiles. A leaf that fails the
// frustum or fog test drops its whole subtree, so its sphere has to enclose its children as well.
void CTree::renderLeaf(std::uint16_t leafIdx, std::uint32_t x, std::uint32_t y) {
  ASSERT(leafIdx < d_tDefs.numLeaves);
  if (leafIdx >= d_tDefs.numLeaves) return;
  const CLeaf& leaf = d_pLeaves[leafIdx];
  // Half the side in tiles, used both for the centre and as the side of the children. A leaf of
  // size 8 at x 16 has h = 4 and its centre at tile 20.
  const std::uint32_t h = leaf.size / 2u;
  const std::int64_t T = g_tileLength;
  // The tile products are formed in 64 bits and only then turned into floats. In height the centre
  // lies half the volume below the top: maxZ 3000 with a volume height of 1000 gives 2500.
  const Vector3 centre(static_cast<float>((std::int64_t(x) + h) * T), static_cast<float>((std::int64_t(y) + h) * T),
                       leaf.maxZ - static_cast<float>(leaf.volumeHeight) * 0.5f);
  if (!SphereInFrustum(centre, leaf.radius, false)) return;
  const CVisMgr* vis = getWorldMgr()->d_pVisMgr;
  // Compares the near side of the sphere with the fog end. At depth 5000 and fog end 4000, a
  // radius of 800 is skipped (4200) while one of 1200 is still drawn (3800).
  if (vis && vis->fogenabled && Scene.lastSphereDepth - leaf.radius > vis->fogend) return;
  // A display leaf stands for its whole square, so the walk stops here and its children are not
  // visited.
  if (leaf.displayIdx != 0) {
    d_pLeafDisplays[leaf.displayIdx].draw();
    ++d_leavesDrawn;
    return;
  }
  // Corners in the order of childLeafIdxs: low x and low y, then high y, then both high, then high
  // x. A different order would test the children at the wrong places.
  const std::uint32_t cx[4] = {x, x, x + h, x + h};
  const std::uint32_t cy[4] = {y, y + h, y + h, y};
  // Index 0 is the root, which is nobody's child, so it serves as the mark for a missing quadrant.
  for (std::uint32_t q = 0; q < 4; ++q)
    if (leaf.childLeafIdxs[q] != 0) renderLeaf(leaf.childLeafIdxs[q], cx[q], cy[q]);
}

// Creates one display list for one land material and fills its vertices and indices. Once the list
// is created *out holds it, even when a later step returns false; the argument check before that
// leaves *out untouched.
bool CTree::buildDisplayList(DisplayList** out, const CLandImport::Vert* vertices, std::uint32_t numVertices,
                             const VMap* map, std::uint32_t uniqueVertices, const std::uint32_t* faceIdxs,
                             std::uint32_t numFaceIdxs, std::uint32_t material, const TexTiling* tiling,
                             std::uint32_t stripFlag, std::uint32_t stripFigure) {
  ASSERT_TEXT(vertices && faceIdxs && numFaceIdxs > 0 && numFaceIdxs < 10000,
              "pVertices>0 && pFaceIdxBuffer>0 && numFaceIdxs>0 && numFaceIdxs<10000");
  ASSERT(material < d_numLandMaterials);
  if (!vertices || !faceIdxs || !map || numFaceIdxs == 0 || uniqueVertices == 0 || material >= d_numLandMaterials)
    return fail("\nfailed acquiring state block");
  DisplayList* list = D3DCore.CreateDisplayList();
  ASSERT_TEXT(list, "pDispList");
  *out = list;
  if (!list) return fail("\nfailed acquiring state block");

  // The list holds eight names and the ground clouds take two of them.
  const CLandImport::LandMaterial& lm = d_pLandMaterials[material];
  if (lm.totalNames > CLandImport::MAX_TEXTURES - 2) {
    debugPrintf(8, "\nland material %s has %u textures, at most %u fit beside the ground clouds", lm.fileName,
                lm.totalNames, CLandImport::MAX_TEXTURES - 2);
    return fail("\nfailed acquiring state block");
  }
  // The list is shared between calls, so it is emptied first; no name of the previous material may
  // remain in it.
  s_textureList = TextureNames{};
  for (std::uint32_t t = 0; t < lm.totalNames; ++t)
    std::snprintf(s_textureList.Name[t], MAXTEXTURENAME, "%s", lm.textures[t]);
  // The path is joined directly to the folder name, so it has to end with its own separator.
  const char* levelPath = getProjData()->getCurrentLevelPath();
  // A cut name would load some other file: a level path too long for the clouds is refused.
  const int cloud1 = std::snprintf(s_textureList.Name[lm.totalNames], MAXTEXTURENAME,
                                   "%sextras\\groundclouds.tga", levelPath);
  const int cloud2 = std::snprintf(s_textureList.Name[lm.totalNames + 1], MAXTEXTURENAME,
                                   "%sextras\\groundclouds2.tga", levelPath);
  // snprintf returns the length the full name needs, so a result equal to the buffer size already
  // means a cut name, because the closing zero takes one place.
  if (cloud1 < 0 || cloud1 >= static_cast<int>(MAXTEXTURENAME) || cloud2 < 0 ||
      cloud2 >= static_cast<int>(MAXTEXTURENAME)) {
    debugPrintf(8, "\nlevel path too long for the ground clouds: %s", levelPath);
    return fail("\nfailed acquiring state block");
  }
  s_textureList.TotalNames = lm.totalNames + 2;

  MultiBlock block;
  // A load that reports success but leaves the first state block empty counts as a failure too.
  if (!MatCore.LoadMultiMaterial(lm.fileName, s_textureList, &block) || block.StateBlock[0] == NO_STATEBLOCK) {
    debugPrintf(8, "\nfailed acquiring state block");
    // The name is copied before Release, since it belongs to the block and the message is built
    // afterwards.
    const std::string found = block.Name ? block.Name : "";
    block.Release();
    return materialFail("failed acquiring state block", lm.fileName, found.c_str());
  }

  AddTrisConfig config;
  config.Vertices = uniqueVertices;
  config.Indices = numFaceIdxs;
  config.ListType = stripFlag ? D3DPT_TRIANGLESTRIP : D3DPT_TRIANGLELIST;
  void* vertexData = nullptr;
  std::uint16_t* indexData = nullptr;
  VertexStreams streams;
  VertexList* vl = D3DCore.AddTris(list, block, config, &vertexData, &indexData, &streams);
  if (!vl) {
    const std::string found = block.Name ? block.Name : "";
    block.Release();
    debugPrintf(8, "\nfailed adding tris");
    return materialFail("failed adding tris", lm.fileName, found.c_str());
  }
  vl->Strips = stripFigure;

  for (std::uint32_t i = 0; i < numFaceIdxs; ++i) {
    // Indices are stored in 16 bits, so they must stay below this limit: 65536 would be stored as
    // 0.
    ASSERT_TEXT(faceIdxs[i] < 65535, "pFaceIdxBuffer[i]<65535");
    indexData[i] = static_cast<std::uint16_t>(faceIdxs[i]);
  }

  // Leads from a vertex number of this list through the map to the file's vertex, so the output is
  // written in the list's own order.
  auto vertexOf = [&](std::uint32_t i) -> const CLandImport::Vert& {
    std::uint32_t idx = map[i].origIdx;
    ASSERT(idx < numVertices);
    if (idx >= numVertices) idx = 0;  // the loader refuses such maps; direct callers get vertex 0
    return vertices[idx];
  };

  // No streams means one interleaved vertex whose layout the material's format gives; otherwise
  // the packed word is used. The flag belongs to the tree, so the last list built decides what
  // setDrawConstants loads.
  if (streams.Streams == 0) {
    d_packedVertices = 0;
    const FVFFormat& fvf = block.MainFVF;
    const StateBlock* sb = GetSB(block.StateBlock[0]);
    // Without a material description the texture sets take the file's coordinates in order, 0 then
    // 1; otherwise the material picks the source of each.
    std::uint32_t k0 = 0, k1 = 1;
    if (sb && sb->GMaterial) {
      k0 = sb->GMaterial->UVSource[0] ? 1u : 0u;
      k1 = sb->GMaterial->UVSource[1] ? 1u : 0u;
    }
    ASSERT_TEXT(2 == fvf.TexSets || 1 == fvf.TexSets, "2 == pFVFFormat->TexSets || 1 == pFVFFormat->TexSets");
    const std::uint32_t stride = vl->FVFSize;
    auto* base = static_cast<std::uint8_t*>(vertexData);
    for (std::uint32_t i = 0; i < uniqueVertices; ++i) {
      const CLandImport::Vert& v = vertexOf(i);
      std::uint8_t* p = base + std::size_t(i) * stride;
      const float pos[3] = {static_cast<float>(v.x), static_cast<float>(v.y), v.z};
      std::memcpy(p + fvf.XYZOffset, pos, sizeof pos);
      if (fvf.Diffuse) {
        // Alpha goes in the top byte, then red, green and blue: alpha 1, red 0.5, green 0 and blue
        // 1 give 0xFF7F00FF.
        const std::uint32_t c = colourByte(v.alpha) << 24 | colourByte(v.red) << 16 | colourByte(v.green) << 8 |
                                colourByte(v.blue);
        std::memcpy(p + fvf.DiffuseOffset, &c, sizeof c);
      }
      if (fvf.TexSets >= 2) {
        // The offsets are whole numbers, so a repeating texture looks the same while the
        // coordinates stay small: u from 5.25 to 7.5 with offset 5 becomes 0.25 to 2.5. The second
        // set is copied unshifted.
        const float set0[2] = {v.uv[k0][0] - tiling->uOffset, v.uv[k0][1] - tiling->vOffset};
        std::memcpy(p + fvf.TexOffset[0], set0, sizeof set0);
        std::memcpy(p + fvf.TexOffset[1], v.uv[k1], sizeof v.uv[k1]);
      } else if (fvf.TexSets == 1) {
        float set0[2] = {v.uv[k0][0], v.uv[k0][1]};
        // With a single set, the offsets are subtracted only when it reads the file's first
        // coordinates.
        if (k0 == 0) {
          set0[0] -= tiling->uOffset;
          set0[1] -= tiling->vOffset;
        }
        std::memcpy(p + fvf.TexOffset[0], set0, sizeof set0);
      }
    }
  } else {
    ASSERTMSG(streams.Streams == 1, "Terrain loader expected only 1 stream!");
    d_packedVertices = 1;
    // Each vertex writes a four-byte word, so the stride may not be less. The clearing below
    // zeroes the bytes a wider stride leaves unwritten.
    const std::uint32_t stride = streams.Stride[0] >= 4 ? streams.Stride[0] : 4;
    auto* base = static_cast<std::uint8_t*>(streams.Data[0]);
    std::memset(base, 0, std::size_t(stride) * uniqueVertices);
    for (std::uint32_t i = 0; i < uniqueVertices; ++i) {
      const CLandImport::Vert& v = vertexOf(i);
      const std::uint32_t value = packLandVertex(v);
      std::memcpy(base + std::size_t(i) * stride, &value, sizeof value);
    }
  }
  // Vertices and indices must be fully written before this call, and Optimise works on the
  // finished list. The block is released last here, as on the failure paths after loading.
  D3DCore.EndAddTris();
  vl->Optimise();
  block.Release();
  return true;
}
