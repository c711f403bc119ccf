// Loading the landscape file into display lists and drawing it on the headless device:
// the loaded leaves, the drawn lists and their order, culling by frustum and fog, the
// shader constants, the packed vertices, and files that lie.
#include "LandDeviceFixture.h"
#include "support/AssertCapture.h"
#include "ai/WorldMgr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

namespace land_load_render_test {

namespace {

using testing_support::AssertCapture;

std::vector<std::pair<const DisplayList*, std::int32_t>> g_draws;
void recordDraw(const DisplayList* list, std::int32_t choice) { g_draws.emplace_back(list, choice); }

landtest::Grid twoMaterialGrid(std::uint32_t tiles) {
  landtest::Grid g;
  g.tiles = tiles;
  g.height = [](std::uint32_t i, std::uint32_t j) { return 100.0f + static_cast<float>((i * 13 + j * 29) % 400); };
  g.numMaterials = 2;
  // Material 1 only in the right half: leaves there have two blocks, the others one.
  g.material = [tiles](std::uint32_t i, std::uint32_t j) { return (i >= tiles / 2 && (i + j) % 2) ? 1u : 0u; };
  return g;
}

class LandLoadTest : public LandDeviceTest {
 protected:
  void SetUp() override {
    LandDeviceTest::SetUp();
    g_draws.clear();
    setLandDrawObserver(recordDraw);
  }
};

TEST_F(LandLoadTest, LoadGivesTheBuildLeavesAndNumbersDisplayLeavesInFileOrder) {
  saveGrid(twoMaterialGrid(64), "land.FEZ");
  CTree& tree = loadFile("land.FEZ");
  ASSERT_EQ(tree.getTreeDefs().numLeaves, buildLeaves.size());
  std::uint16_t nextDisplay = 1;
  for (std::uint32_t i = 0; i < buildLeaves.size(); ++i) {
    const CLeaf& l = tree.getLeaves()[i];
    const BuildLeafRecord& b = buildLeaves[i];
    EXPECT_EQ(l.childLeafIdxs[0], b.c0);
    EXPECT_EQ(l.childLeafIdxs[3], b.c3);
    EXPECT_EQ(l.parent, b.parent);
    EXPECT_EQ(l.x, b.x);
    EXPECT_EQ(l.y, b.y);
    EXPECT_EQ(l.size, b.size);
    EXPECT_EQ(l.volumeHeight, b.volumeHeight);
    EXPECT_EQ(l.radius, b.radius);
    EXPECT_EQ(l.maxZ, b.maxZ);
    EXPECT_EQ(l.staticGameObjIdx + l.staticCount + l.dynamicGameObjIdx + l.dynamicCount + l.collisionMeshIdx, 0);
    EXPECT_EQ(l.displayIdx, b.display ? nextDisplay : 0) << i;
    if (b.display) ++nextDisplay;
  }
  EXPECT_EQ(nextDisplay, tree.getTreeDefs().numDisplayLeaves + 1);
  EXPECT_EQ(tree.getTileLength(), 100.0f);
  EXPECT_EQ(tree.getNumLandMaterials(), 2u);
  EXPECT_FALSE(tree.usesPackedVertices());
  // Leaves on the right carry material 1 in block 1; every one has block 0.
  std::uint32_t twoBlocks = 0;
  for (std::uint32_t d = 1; d <= tree.getTreeDefs().numDisplayLeaves; ++d) {
    const CLeafDisplay& rec = tree.getLeafDisplays()[d];
    EXPECT_EQ(rec.block[0].d_numLists, 1u);
    if (rec.block[1].d_numLists) ++twoBlocks;
  }
  EXPECT_EQ(twoBlocks, tree.getTreeDefs().numDisplayLeaves / 2);
}

// Display records in the order a walk from the root meets them, children in quadrant order.
void walkOrder(CTree& tree, std::uint16_t leaf, std::vector<std::uint16_t>* out) {
  const CLeaf& l = tree.getLeaves()[leaf];
  if (l.displayIdx) {
    out->push_back(l.displayIdx);
    return;
  }
  for (std::uint16_t c : l.childLeafIdxs)
    if (c) walkOrder(tree, c, out);
}

// The lists of block b of every display record, in walk order.
std::vector<const DisplayList*> blockLists(CTree& tree, std::uint32_t b) {
  std::vector<std::uint16_t> order;
  walkOrder(tree, 0, &order);
  EXPECT_EQ(order.size(), tree.getTreeDefs().numDisplayLeaves);
  std::vector<const DisplayList*> out;
  for (std::uint16_t d : order) {
    const CLeafDisplay& rec = tree.getLeafDisplays()[d];
    for (std::uint32_t i = 0; i < rec.block[b].d_numLists; ++i) out.push_back(rec.block[b].d_pDispHandles[i]);
  }
  return out;
}

TEST_F(LandLoadTest, RenderDrawsMaterialZeroInTheWalkAndTheOthersAfterIt) {
  saveGrid(twoMaterialGrid(64), "land.FEZ");
  CTree& tree = loadFile("land.FEZ");
  lookDown(3200.0f, 3200.0f, 60000.0f);
  for (const bool secondPass : {false, true}) {
    SCOPED_TRACE(secondPass ? "second pass" : "one pass");
    feLink().levelCloudShadows = secondPass;
    g_draws.clear();
    MatCore::BeginScene(true);
    tree.render();
    MatCore::EndScene();
    const std::uint32_t n = tree.getTreeDefs().numDisplayLeaves;
    EXPECT_EQ(tree.getNumLeavesDrawn(), n);

    std::vector<std::pair<const DisplayList*, std::int32_t>> want;
    for (const DisplayList* l : blockLists(tree, 0)) {
      want.emplace_back(l, 0);
      if (secondPass) want.emplace_back(l, 1);
    }
    for (std::int32_t choice = 0; choice < (secondPass ? 2 : 1); ++choice)
      for (std::uint32_t b = 1; b < MAX_BLOCKS; ++b)
        for (const DisplayList* l : blockLists(tree, b)) want.emplace_back(l, choice);
    EXPECT_EQ(g_draws, want);
  }
}

// The load's warm-up draws every list of every leaf, in each cloud pass, whatever the camera
// sees: from low over a corner, where the walk draws only some leaves.
TEST_F(LandLoadTest, RenderAllDrawsEveryListWhereverTheCameraLooks) {
  saveGrid(twoMaterialGrid(64), "land.FEZ");
  CTree& tree = loadFile("land.FEZ");
  lookDown(800.0f, 800.0f, 3000.0f);
  for (const bool secondPass : {false, true}) {
    SCOPED_TRACE(secondPass ? "second pass" : "one pass");
    feLink().levelCloudShadows = secondPass;
    g_draws.clear();
    MatCore::BeginScene(true);
    tree.renderAll();
    MatCore::EndScene();
    std::vector<std::pair<const DisplayList*, std::int32_t>> want;
    for (std::int32_t choice = 0; choice < (secondPass ? 2 : 1); ++choice)
      for (std::uint32_t b = 0; b < MAX_BLOCKS; ++b)
        for (const DisplayList* l : blockLists(tree, b)) want.emplace_back(l, choice);
    std::sort(want.begin(), want.end());
    std::sort(g_draws.begin(), g_draws.end());
    EXPECT_EQ(g_draws, want);
  }
  tree.render();
  EXPECT_LT(tree.getNumLeavesDrawn(), tree.getTreeDefs().numDisplayLeaves);
}

TEST_F(LandLoadTest, FrustumAndFogCullWholeSubtrees) {
  saveGrid(twoMaterialGrid(64), "land.FEZ");
  CTree& tree = loadFile("land.FEZ");
  const std::uint32_t all = tree.getTreeDefs().numDisplayLeaves;  // 16 leaves of 16 x 16 tiles

  // Low over one corner: the frustum keeps only the leaves around it.
  lookDown(800.0f, 800.0f, 3000.0f);
  tree.render();
  const std::uint32_t corner = tree.getNumLeavesDrawn();
  EXPECT_GE(corner, 1u);
  EXPECT_LT(corner, all);

  // From high up everything is in the frustum; fog with a near end drops the leaves whose
  // spheres lie wholly beyond it, and with the fog off only the frustum culls.
  lookDown(3200.0f, 3200.0f, 60000.0f);
  CVisMgr* vis = getWorldMgr()->d_pVisMgr;
  vis->fogenabled = 1;
  vis->fogend = 1000.0f;
  tree.render();
  EXPECT_EQ(tree.getNumLeavesDrawn(), 0u);
  vis->fogend = 1.0e6f;
  tree.render();
  EXPECT_EQ(tree.getNumLeavesDrawn(), all);
  vis->fogenabled = 0;
  vis->fogend = 1000.0f;
  tree.render();
  EXPECT_EQ(tree.getNumLeavesDrawn(), all);
}

TEST_F(LandLoadTest, RenderSetsTheLandscapeShaderConstants) {
  saveGrid(twoMaterialGrid(16), "land.FEZ");
  CTree& tree = loadFile("land.FEZ");
  lookDown(800.0f, 800.0f, 20000.0f);
  for (int r = 4; r <= 10; ++r) D3DCore.SetVShaderConst(r, -7.0f, -7.0f, -7.0f, -7.0f);
  tree.render();
  const float* c = D3DCore.GetVShaderConstRange(4, 7);
  ASSERT_NE(c, nullptr);
  // Plain vertices: c4 to c7 are left alone.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(c[i], -7.0f) << i;
  const float always[12] = {1.0f / 76800.0f, 0, 0, 0, 0.001f, 0, 0, 0, 1.0f / 1217.0f, 0, 0, 0};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(c[16 + i], always[i]) << i;
}

TEST(LandPackedVertex, PackedVerticesDecodeBack) {
  for (std::int32_t s : {-511, -300, -1, 0, 1, 255, 510}) {
    for (std::int32_t tx : {0, 1, 384, 768}) {
      CLandImport::Vert v{};
      v.x = tx * 100;
      v.y = (768 - tx) * 100;
      v.z = (heightRepValue(s) + 1.0f) * 2500.0f;
      AssertCapture asserts;
      const std::uint32_t packed = packLandVertex(v);
      EXPECT_EQ(asserts.count(), 0u);
      EXPECT_EQ(packed & 0x7FFu, static_cast<std::uint32_t>(tx));
      EXPECT_EQ((packed >> 11) & 0x7FFu, static_cast<std::uint32_t>(768 - tx));
      const std::int32_t code = static_cast<std::int32_t>(packed) >> 22;  // two's complement
      EXPECT_EQ(code, s) << v.z;
    }
  }
  CLandImport::Vert centre{};
  centre.z = 2500.0f;
  EXPECT_EQ(packLandVertex(centre) >> 22, 0u);
}

}  // namespace

namespace {

// A file whose complete quadtree of depth 6 has 4096 display leaves of one triangle each.
void writeWideTree(const char* name) {
  std::vector<char> b;
  auto u32 = [&](std::uint32_t v) { b.insert(b.end(), reinterpret_cast<char*>(&v), reinterpret_cast<char*>(&v) + 4); };
  auto f32 = [&](float v) { b.insert(b.end(), reinterpret_cast<char*>(&v), reinterpret_cast<char*>(&v) + 4); };
  constexpr std::uint32_t kDepth = 6, kTiles = 64;
  std::vector<std::uint32_t> firstOfLevel{0};
  std::uint32_t numLeaves = 1, width = 1;
  for (std::uint32_t d = 1; d <= kDepth; ++d) {
    firstOfLevel.push_back(numLeaves);
    width *= 4;
    numLeaves += width;
  }
  const std::uint32_t display = width;
  u32(104);
  for (std::uint32_t v : {numLeaves, 1000u, 50u, kDepth, display, 0u, numLeaves}) u32(v);
  CLandValidate valid;
  valid.numTiles = kTiles;
  valid.maxX = valid.maxY = kTiles * 100;
  valid.mapLength = kTiles * 100;
  b.insert(b.end(), reinterpret_cast<char*>(&valid), reinterpret_cast<char*>(&valid) + sizeof valid);
  u32(1);
  CLandImport::LandMaterial m{};
  std::snprintf(m.fileName, sizeof m.fileName, "%s", landtest::materialName(0).c_str());
  b.insert(b.end(), reinterpret_cast<char*>(&m), reinterpret_cast<char*>(&m) + sizeof m);
  u32(3);
  for (int k = 0; k < 3; ++k) {
    CLandImport::Vert v{};
    v.x = k == 1 ? 100 : 0;
    v.y = k == 2 ? 100 : 0;
    v.z = 2500.0f;
    b.insert(b.end(), reinterpret_cast<char*>(&v), reinterpret_cast<char*>(&v) + sizeof v);
  }
  u32(numLeaves);
  // Level-order numbering: leaf i of level d has its children at 4i .. 4i + 3 of level d + 1.
  for (std::uint32_t d = 0; d <= kDepth; ++d) {
    const std::uint32_t count = 1u << (2 * d);
    for (std::uint32_t i = 0; i < count; ++i) {
      CLeaf leaf{};
      if (d < kDepth)
        for (std::uint32_t q = 0; q < 4; ++q) leaf.childLeafIdxs[q] = static_cast<std::uint16_t>(firstOfLevel[d + 1] + 4 * i + q);
      leaf.parent = d == 0 ? 0xFFFF : static_cast<std::uint16_t>(firstOfLevel[d - 1] + i / 4);
      leaf.size = static_cast<std::uint16_t>(kTiles >> d);
      leaf.volumeHeight = 2;
      leaf.radius = 100000.0f;
      leaf.maxZ = 2500.0f;
      b.insert(b.end(), reinterpret_cast<char*>(&leaf), reinterpret_cast<char*>(&leaf) + sizeof leaf);
    }
  }
  u32(display);
  u32(1);
  for (std::uint32_t i = 0; i < display; ++i) {
    u32(firstOfLevel[kDepth] + i);
    u32(1);
    f32(0.0f);
    f32(0.0f);
    u32(1);
    u32(0);
    u32(0);
    u32(3);
    for (std::uint32_t k = 0; k < 3; ++k) u32(k);
    u32(3);
    for (std::uint32_t k = 0; k < 3; ++k) u32(k), u32(k);
  }
  std::ofstream(name, std::ios::binary).write(b.data(), static_cast<std::streamsize>(b.size()));
}

TEST_F(LandLoadTest, MoreVisibleDisplayLeavesThanTheSortedTableAreReported) {
  writeWideTree("wide.FEZ");
  CTree& tree = loadFile("wide.FEZ");
  ASSERT_EQ(tree.getTreeDefs().numDisplayLeaves, 4096u);
  lookDown(3200.0f, 3200.0f, 60000.0f);
  MatCore::BeginScene(true);
  AssertCapture asserts;
  tree.render();
  MatCore::EndScene();
  // Every visible leaf still draws its material 0; the table keeps the first 2000.
  EXPECT_EQ(tree.getNumLeavesDrawn(), 4096u);
  EXPECT_EQ(g_draws.size(), 4096u);
  EXPECT_EQ(CLeafDisplay::numSorted(), MAX_SORTED);
  // Reported once a frame (the fixture's font-less debug text adds its own at the scene end).
  std::size_t reports = 0;
  for (const auto& f : asserts.failures()) reports += f.expression == "s_numSorted<MAX_SORTED";
  EXPECT_EQ(reports, 1u);
}

}  // namespace

}  // namespace land_load_render_test
