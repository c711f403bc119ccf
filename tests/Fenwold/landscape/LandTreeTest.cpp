// The build quadtree against the Python reference (display membership by centroid,
// collision lists by widened box, volumes and radii), the file that save writes from it
// (checked item by item by the reference reader, its strips decoded by the reader and by
// meshoptimizer), and the build-time height query.
#include "Fenwold/landscape/LandFatal.h"
#include "Fenwold/landscape/LandTileLength.h"
#include "Fenwold/landscape/Tree.h"
#include "LandMeshes.h"
#include "LandOracle.h"
#include "support/AssertCapture.h"
#include "support/ScratchDir.h"
#include "utility/LList.h"

#include <gtest/gtest.h>
#include <meshoptimizer.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>

namespace land_tree_test {

namespace {

using testing_support::AssertCapture;

class LandTreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!pElementMem) initListElementPool();
    resetTileLength();
  }
  void TearDown() override {
    land::setFatalHandler(nullptr);
    resetTileLength();
  }

  // A tree whose import and build tree are in place, as inside a rebuild.
  CTree& build(const landtest::Grid& g) {
    tree = std::make_unique<CTree>();
    tree->d_pTImp = std::make_unique<CLandImport>();
    landtest::fillGrid(*tree->d_pTImp, g);
    tree->getLandValidate()->validate(*tree->d_pTImp);
    tree->d_pLTree = std::make_unique<CLandTree>();
    EXPECT_TRUE(tree->d_pLTree->build(tree->getLandValidate(), tree->d_pTImp.get()));
    return *tree;
  }

  // Saves the tree and has the reference check the build lists and the file.
  void checkAgainstReference(const landtest::Grid& g) {
    ASSERT_TRUE(tree->save("land.FEZ"));
    if (!landtest::haveOracle()) GTEST_SKIP() << "no Python with numpy";
    landtest::dumpMesh(*tree->d_pTImp, g.tileLength, g.tiles, dir.path() + "/mesh.txt");
    landtest::dumpLists(*tree->d_pLTree, dir.path() + "/lists.txt");
    std::string out;
    const int rc = landtest::runOracle("check " + dir.path() + "/mesh.txt " + dir.path() + "/lists.txt " +
                                           dir.path() + "/land.FEZ",
                                       "", &out);
    EXPECT_EQ(rc, 0) << out;
  }

  void checkSplitMap(std::uint32_t tiles, std::uint32_t depth);

  testing_support::ScratchDir dir;
  std::unique_ptr<CTree> tree;
};

float rolling(std::uint32_t i, std::uint32_t j) {
  return 300.0f + 200.0f * std::sin(static_cast<float>(i) * 0.21f) * std::cos(static_cast<float>(j) * 0.13f) +
         static_cast<float>((i * 7 + j * 3) % 11);
}

TEST_F(LandTreeTest, SmallMapsMatchTheReference) {
  struct Case {
    const char* what;
    std::uint32_t tiles;
    std::int32_t tileLength;
    std::uint32_t materials;
  };
  const Case cases[] = {
      {"64 tiles, two materials in stripes", 64, 100, 2},
      {"24 tiles, odd halves on the way", 24, 100, 1},
      {"40 tiles of 50 units, three materials", 40, 50, 3},
      {"2 tiles", 2, 100, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    setTileLength(c.tileLength);
    landtest::Grid g;
    g.tiles = c.tiles;
    g.tileLength = c.tileLength;
    g.height = rolling;
    g.numMaterials = c.materials;
    g.material = [&](std::uint32_t i, std::uint32_t j) { return (i / 3 + j / 5) % c.materials; };
    g.uvScale = 0.37f;
    build(g);
    checkAgainstReference(g);
  }
}

// A map of tiles x tiles split by the 1000-triangle display limit down to 2-tile
// collision leaves at `depth`, with 16 x 16 tiles per display leaf.
void LandTreeTest::checkSplitMap(std::uint32_t tiles, std::uint32_t depth) {
  landtest::Grid g;
  g.tiles = tiles;
  g.height = rolling;
  g.numMaterials = 4;
  g.material = [](std::uint32_t i, std::uint32_t j) { return ((i / 16) + (j / 16)) % 4; };
  build(g);
  const CLandTree& lt = *tree->d_pLTree;
  EXPECT_EQ(lt.d_tDefs.deepestLevel, depth);
  // 2 x 16 x 16 = 512 triangles per display leaf; 32 x 32 tiles would be 2048, over 1000.
  EXPECT_EQ(lt.d_tDefs.numDisplayLeaves, (tiles / 16) * (tiles / 16));
  for (std::uint32_t i = 0; i < lt.d_tDefs.numLeaves; ++i) {
    const CLandTree::BuildLeaf& leaf = lt.leaves()[i];
    EXPECT_LE(leaf.displayList.getNumItems(), 1000u);
    EXPECT_GE(leaf.size, 2u) << i;
    if (!leaf.collisionList.Empty()) {
      EXPECT_EQ(leaf.depth, depth) << i;
    }
  }
  checkAgainstReference(g);
}

// Under the sanitizers this map takes half a minute: it runs in the release-mode tests
// (label "release"); the map of 128 tiles below keeps the same checks under the sanitizers.
TEST_F(LandTreeTest, LargeMapMatchesTheReferenceAndReachesDepthSeven) { checkSplitMap(256, 7); }

TEST_F(LandTreeTest, MediumMapMatchesTheReferenceAndReachesDepthSix) { checkSplitMap(128, 6); }

TEST_F(LandTreeTest, SmallMapsStopSplittingWhereSquaresCannotBeHalved) {
  landtest::Grid g;
  g.tiles = 16;
  g.height = rolling;
  build(g);
  const CLandTree& lt = *tree->d_pLTree;
  // 16 tiles: 16, 8, 4, 2 — depth 3 at most, no empty or sizeless leaves.
  EXPECT_EQ(lt.d_tDefs.deepestLevel, 3u);
  for (std::uint32_t i = 0; i < lt.d_tDefs.numLeaves; ++i) {
    const CLandTree::BuildLeaf& leaf = lt.leaves()[i];
    EXPECT_GE(leaf.size, 2u) << i;
    EXPECT_TRUE(leaf.childLeafIdxs[0] || leaf.childLeafIdxs[1] || leaf.childLeafIdxs[2] || leaf.childLeafIdxs[3] ||
                !leaf.collisionList.Empty() || !leaf.displayList.Empty())
        << i;
  }
}

// The plane of the tile's triangle under (x, y), for the grid's diagonal split.
float gridHeight(const CLandImport& imp, std::uint32_t tiles, float x, float y) {
  const std::uint32_t n = tiles + 1;
  const float fi = x / 100.0f, fj = y / 100.0f;
  const std::uint32_t i = std::min<std::uint32_t>(static_cast<std::uint32_t>(fi), tiles - 1);
  const std::uint32_t j = std::min<std::uint32_t>(static_cast<std::uint32_t>(fj), tiles - 1);
  const float s = fi - static_cast<float>(i), t = fj - static_cast<float>(j);
  const float za = imp.pVertices[j * n + i].z, zb = imp.pVertices[j * n + i + 1].z;
  const float zc = imp.pVertices[(j + 1) * n + i].z, zd = imp.pVertices[(j + 1) * n + i + 1].z;
  // Triangle a-b-d below the diagonal (s >= t), a-d-c above it.
  return s >= t ? za + s * (zb - za) + t * (zd - zb) : za + t * (zc - za) + s * (zd - zc);
}

TEST_F(LandTreeTest, HeightQueriesHitEverywhereOnMapsOfEverySize) {
  for (std::uint32_t tiles : {8u, 64u, 256u}) {
    SCOPED_TRACE(tiles);
    landtest::Grid g;
    g.tiles = tiles;
    g.height = rolling;
    build(g);
    const CLandTree& lt = *tree->d_pLTree;
    const float length = static_cast<float>(tiles) * 100.0f;
    int misses = 0;
    for (int k = 0; k < 400; ++k) {
      const float x = std::fmod(static_cast<float>(k) * 137.31f, length);
      const float y = std::fmod(static_cast<float>(k) * 71.77f + 13.0f, length);
      Vector3 hit;
      if (!lt.getHeightAt(Vector3(x, y, 10000.0f), &hit, 0)) {
        ++misses;
        continue;
      }
      // A point within half a unit of a triangle's edge may take that triangle's plane.
      EXPECT_NEAR(hit.z, gridHeight(*tree->d_pTImp, tiles, x, y), 0.5f) << x << ", " << y;
    }
    EXPECT_EQ(misses, 0);
    Vector3 hit;
    EXPECT_FALSE(lt.getHeightAt(Vector3(length + 150.0f, 10.0f, 10000.0f), &hit, 0));
  }
}

// Triangles of one display mesh as sorted file-vertex triples, from the file's strip through
// meshoptimizer's unstripify.
std::multiset<std::array<std::uint32_t, 3>> unstripified(const std::vector<std::uint32_t>& strip,
                                                         const std::vector<VMap>& map) {
  std::vector<unsigned int> list(meshopt_unstripifyBound(strip.size()));
  const std::size_t n = meshopt_unstripify(list.data(), strip.data(), strip.size(), ~0u);
  std::multiset<std::array<std::uint32_t, 3>> out;
  for (std::size_t t = 0; t + 2 < n; t += 3) {
    std::array<std::uint32_t, 3> tri{map[list[t]].origIdx, map[list[t + 1]].origIdx, map[list[t + 2]].origIdx};
    std::sort(tri.begin(), tri.end());
    if (tri[0] != tri[1] && tri[1] != tri[2]) out.insert(tri);
  }
  return out;
}

TEST_F(LandTreeTest, StripsDecodeToEachLeafsTrianglesPerMaterial) {
  landtest::Grid g;
  g.tiles = 64;
  g.height = rolling;
  g.numMaterials = 3;
  g.material = [](std::uint32_t i, std::uint32_t j) { return (i * 5 + j * 3) % 7 % 3; };
  build(g);
  ASSERT_TRUE(tree->save("land.FEZ"));
  const CLandImport& imp = *tree->d_pTImp;
  CLandTree& lt = *tree->d_pLTree;

  std::ifstream in("land.FEZ", std::ios::binary);
  auto u32 = [&] {
    std::uint32_t v = 0;
    in.read(reinterpret_cast<char*>(&v), 4);
    return v;
  };
  in.seekg(4 + 28 + 44);
  const std::uint32_t M = u32();
  in.seekg(M * 2308, std::ios::cur);
  const std::uint32_t V = u32();
  in.seekg(V * 60, std::ios::cur);
  const std::uint32_t L = u32();
  in.seekg(L * 40, std::ios::cur);
  const std::uint32_t D = u32();
  EXPECT_EQ(u32(), 1u);
  std::uint32_t meshes = 0;
  for (std::uint32_t d = 0; d < D; ++d) {
    const std::uint32_t leafIdx = u32();
    const std::uint32_t tris = u32();
    in.seekg(8, std::ios::cur);
    const std::uint32_t mats = u32();
    CLandTree::BuildLeaf& leaf = lt.leaves()[leafIdx];
    ASSERT_EQ(tris, leaf.displayList.getNumItems());
    for (std::uint32_t m = 0; m < mats; ++m) {
      const std::uint32_t mat = u32();
      u32();  // stripifier figure
      std::vector<std::uint32_t> strip(u32());
      in.read(reinterpret_cast<char*>(strip.data()), static_cast<std::streamsize>(strip.size() * 4));
      std::vector<VMap> map(u32());
      in.read(reinterpret_cast<char*>(map.data()), static_cast<std::streamsize>(map.size() * 8));
      std::multiset<std::array<std::uint32_t, 3>> want;
      leaf.displayList.gotoHead();
      do {
        const auto face = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(leaf.displayList.getCurrentItem()));
        if (imp.pFaces[face].material != mat) continue;
        std::array<std::uint32_t, 3> tri{imp.pFaces[face].global[0], imp.pFaces[face].global[1],
                                         imp.pFaces[face].global[2]};
        std::sort(tri.begin(), tri.end());
        want.insert(tri);
      } while (leaf.displayList.gotoNextItem());
      EXPECT_EQ(unstripified(strip, map), want) << "leaf " << leafIdx << " material " << mat;
      ++meshes;
    }
  }
  EXPECT_TRUE(in.good());
  EXPECT_GT(meshes, D);  // most leaves mix materials
}

TEST_F(LandTreeTest, SaveRefusesWhatTheLoaderCannotDraw) {
  land::setFatalHandler([](const char* reason) { throw std::runtime_error(reason); });
  landtest::Grid g;
  g.tiles = 8;
  g.numMaterials = 5;
  g.material = [](std::uint32_t i, std::uint32_t) { return i == 6 ? 4u : 0u; };
  build(g);
  try {
    tree->save("refused.FEZ");
    FAIL() << "a display leaf with land material 4 was written";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("refused.FEZ"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("land material 4"), std::string::npos) << e.what();
  }
}

}  // namespace

}  // namespace land_tree_test
