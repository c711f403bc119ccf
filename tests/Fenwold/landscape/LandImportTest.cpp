// Importing landscape meshes from model files written by the Python mesh writer (versions
// 104 to 106, generic and flexible-format vertices, 16- and 32-bit indices, several chunks,
// fractional coordinates), refusing broken ones, and the whole rebuild: landscape file and
// AI height-map cache.
#include "Fenwold/landscape/LandFatal.h"
#include "Fenwold/landscape/LandTileLength.h"
#include "Fenwold/landscape/Tree.h"
#include "LandMeshes.h"
#include "LandOracle.h"
#include "support/AssertCapture.h"
#include "support/ScratchDir.h"
#include "utility/LList.h"
#include "ai/WorldMgr.h"
#include "support/FileContents.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

namespace land_import_test {

namespace {

using testing_support::AssertCapture;

class LandImportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!landtest::haveOracle()) GTEST_SKIP() << "no Python with numpy";
    if (!pElementMem) initListElementPool();
    resetTileLength();
    std::string out;
    ASSERT_EQ(landtest::runOracleScript(QUARNEL_LAND_MESH_WRITER, "fixtures " + dir.path() + "/data/levels/test", &out),
              0)
        << out;
    land::setFatalHandler([](const char* reason) { throw std::runtime_error(reason); });
  }
  void TearDown() override { land::setFatalHandler(nullptr); }

  static std::string path(const std::string& name) { return "data\\levels\\test\\" + name + ".rsm"; }

  // Compares an import with NAME.expect; the number of differences reported.
  void expectImport(const CLandImport& imp, const std::string& name) {
    std::ifstream in(dir.path() + "/data/levels/test/" + name + ".expect");
    std::string tag;
    std::uint32_t count = 0;
    in >> tag >> count;
    ASSERT_EQ(imp.numMaterials, count);
    for (std::uint32_t m = 0; m < count; ++m) {
      std::string material;
      in >> material;
      EXPECT_STREQ(imp.materials[m].fileName, material.c_str());
      EXPECT_EQ(imp.materials[m].totalNames, 2u);
    }
    in >> tag >> count;
    ASSERT_EQ(imp.numVertices, count);
    int bad = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
      CLandImport::Vert w{};
      in >> w.x >> w.y >> w.z >> w.alpha >> w.red >> w.green >> w.blue >> w.uv[0][0] >> w.uv[0][1] >> w.uv[1][0] >>
          w.uv[1][1] >> w.chunkIndex;
      const CLandImport::Vert& v = imp.pVertices[i];
      const bool same = v.x == w.x && v.y == w.y && v.z == w.z && v.alpha == w.alpha && v.red == w.red &&
                        v.green == w.green && v.blue == w.blue && std::memcmp(v.uv, w.uv, sizeof v.uv) == 0 &&
                        v.chunkIndex == w.chunkIndex;
      if (!same && bad++ < 5) ADD_FAILURE() << name << " vertex " << i << ": " << v.x << "," << v.y << "," << v.z;
    }
    in >> tag >> count;
    ASSERT_EQ(imp.numFaces, count);
    for (std::uint32_t i = 0; i < count; ++i) {
      std::uint32_t g[3], m;
      in >> g[0] >> g[1] >> g[2] >> m;
      const CLandImport::Face& f = imp.pFaces[i];
      const bool same = std::memcmp(f.global, g, sizeof g) == 0 && f.material == m;
      if (!same && bad++ < 10) ADD_FAILURE() << name << " face " << i;
    }
    EXPECT_EQ(bad, 0);
  }

  testing_support::ScratchDir dir;
};

TEST_F(LandImportTest, ImportsEveryVertexLayoutAndIndexSize) {
  for (const char* name : {"grid64_v104", "grid64_v106_fvf16", "grid256_v106_fvf32", "two_chunks_one_material",
                           "odd_tiles", "raised"}) {
    SCOPED_TRACE(name);
    CLandImport imp;
    AssertCapture asserts;
    ASSERT_TRUE(imp.load(path(name).c_str()));
    expectImport(imp, name);
    // Version 105 and 104 files put an out-of-date line on the screen, nothing more.
    EXPECT_EQ(asserts.count(), 0u);
  }
  // Two chunks naming one material make one land material that both chunks' faces use.
  CLandImport imp;
  ASSERT_TRUE(imp.load(path("two_chunks_one_material").c_str()));
  EXPECT_EQ(imp.numMaterials, 1u);
}

TEST_F(LandImportTest, FractionalCoordinatesAreReportedAndSnapped) {
  CLandImport imp;
  AssertCapture asserts;
  ASSERT_TRUE(imp.load(path("fractional").c_str()));
  expectImport(imp, "fractional");
  // Offsets of 0.4 and -0.6 are fractional; 0.2 and -0.1 are not.
  std::size_t reports = 0;
  for (const auto& f : asserts.failures()) reports += f.expression == "xy coordinate in land map is fractional";
  EXPECT_GT(reports, 0u);
  EXPECT_EQ(reports, asserts.count());
}

TEST_F(LandImportTest, BrokenMeshesAreRefused) {
  for (const char* name : {"bad_eleven_materials", "bad_index16", "bad_index32", "bad_wrong_version",
                           "bad_height", "bad_vertex_size", "bad_truncated", "bad_node"}) {
    SCOPED_TRACE(name);
    std::string reason = testing_support::fileContents(dir.path() + "/data/levels/test/" + name + ".reason");
    CLandImport imp;
    try {
      imp.load(path(name).c_str());
      ADD_FAILURE() << "imported";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(reason), std::string::npos) << e.what();
    }
  }
}

TEST_F(LandImportTest, RebuildWritesTheLandscapeFileAndTheHeightMapCache) {
  resetWorldMgr();
  CTree tree;
  ASSERT_TRUE(tree.rebuild(path("grid64_v104").c_str(), "data\\levels\\test", false));
  EXPECT_FALSE(tree.d_pTImp);
  EXPECT_FALSE(tree.d_pLTree);
  EXPECT_EQ(tree.getLandValidate()->numTiles, 64u);

  // The file, against the reference quadtree over the same import.
  CTree again;
  again.d_pTImp = std::make_unique<CLandImport>();
  ASSERT_TRUE(again.d_pTImp->load(path("grid64_v104").c_str()));
  again.getLandValidate()->validate(*again.d_pTImp);
  again.d_pLTree = std::make_unique<CLandTree>();
  ASSERT_TRUE(again.d_pLTree->build(again.getLandValidate(), again.d_pTImp.get()));
  landtest::dumpMesh(*again.d_pTImp, 100, 64, dir.path() + "/mesh.txt");
  landtest::dumpLists(*again.d_pLTree, dir.path() + "/lists.txt");
  std::string out;
  EXPECT_EQ(landtest::runOracle("check " + dir.path() + "/mesh.txt " + dir.path() + "/lists.txt " + dir.path() +
                                    "/data/levels/test/grid64_v104.FEZ",
                                "", &out),
            0)
      << out;

  // The cache: a cell per tile corner, heights cast straight down on the build tree and
  // truncated; the last two rows and columns keep the first diagonal.
  std::ifstream cache(dir.path() + "/data/levels/test/heightmap.dat", std::ios::binary);
  ASSERT_TRUE(cache.good());
  std::uint32_t width = 0, again_width = 0;
  cache.read(reinterpret_cast<char*>(&width), 4);
  cache.read(reinterpret_cast<char*>(&again_width), 4);
  EXPECT_EQ(width, 64u);
  EXPECT_EQ(again_width, 64u);
  std::vector<std::uint16_t> words(2 * width * width);
  cache.read(reinterpret_cast<char*>(words.data()), static_cast<std::streamsize>(words.size() * 2));
  ASSERT_TRUE(cache.good());
  // Then the sun's direction the shadows were cast with, and nothing more.
  float sun[3] = {};
  cache.read(reinterpret_cast<char*>(sun), sizeof sun);
  ASSERT_TRUE(cache.good());
  Vector3 level;
  getWorldMgr()->getSunDirection(&level);
  EXPECT_EQ(sun[0], level.x);
  EXPECT_EQ(sun[1], level.y);
  EXPECT_EQ(sun[2], level.z);
  EXPECT_EQ(cache.peek(), EOF);
  std::map<std::pair<std::int32_t, std::int32_t>, float> corner;
  for (const CLandImport::Vert& v : again.d_pTImp->pVertices) corner[{v.x, v.y}] = v.z;
  for (std::uint32_t j = 0; j < 64; j += 7) {
    for (std::uint32_t i = 0; i < 64; i += 5) {
      const float z = corner[{static_cast<std::int32_t>(i * 100), static_cast<std::int32_t>(j * 100)}];
      EXPECT_NEAR(words[2 * (j * width + i)] & 0x7FFF, std::trunc(z), 1.0f) << i << ", " << j;
    }
  }
  EXPECT_EQ(words[2 * (63 * width + 63)] & 0x8000, 0);

  // The high-detail cache has its own name; a stale one is replaced.
  std::ofstream(dir.path() + "/data/levels/test/heightmap_hi.dat") << "stale";
  CTree high;
  ASSERT_TRUE(high.rebuild(path("raised").c_str(), "data\\levels\\test", true));
  std::ifstream hi(dir.path() + "/data/levels/test/heightmap_hi.dat", std::ios::binary);
  hi.read(reinterpret_cast<char*>(&width), 4);
  EXPECT_EQ(width, 16u);
}

TEST_F(LandImportTest, ABuildThatRunsTheListPoolDryFailsTheRebuildAndWritesNoFile) {
  resetWorldMgr();
  static std::string s_reason;
  s_reason.clear();
  land::setFatalHandler([](const char* reason) { s_reason += reason; });
  // Room for the display pass and the collision pass's root list, not for its split:
  // the faces of a 64 x 64 map, two lists over, and a little more.
  const std::uint32_t room = 2 * 64 * 64 * 2 + 500;
  LList filler;
  while (maxElements - numElements > room) filler.insertAfterCurrent(nullptr);
  CTree tree;
  bool rebuilt = true;
  {
    AssertCapture asserts;
    rebuilt = tree.rebuild(path("grid64_v104").c_str(), "data\\levels\\test", false);
  }
  filler.removeAllListElements();
  EXPECT_FALSE(rebuilt);
  EXPECT_NE(s_reason.find("ran out of list elements"), std::string::npos) << s_reason;
  EXPECT_FALSE(std::ifstream(dir.path() + "/data/levels/test/grid64_v104.FEZ").good());
  EXPECT_FALSE(tree.d_pTImp);
  EXPECT_FALSE(tree.d_pLTree);

  // With the pool back the same map builds whole.
  land::setFatalHandler([](const char* reason) { throw std::runtime_error(reason); });
  EXPECT_TRUE(tree.rebuild(path("grid64_v104").c_str(), "data\\levels\\test", false));
}

TEST_F(LandImportTest, AnUnwritableHeightMapIsReportedAndTheLandscapeStillWritten) {
  resetWorldMgr();
  std::remove((dir.path() + "/data/levels/test/grid64_v104.FEZ").c_str());
  // A plain file where the height map's folder should be: the cache cannot be written there.
  std::ofstream(dir.path() + "/data/levels/blocked") << "not a folder";
  AssertCapture asserts;
  CTree tree;
  EXPECT_TRUE(tree.rebuild(path("grid64_v104").c_str(), "data\\levels\\blocked", false));
  bool reported = false;
  for (const auto& f : asserts.failures())
    reported = reported || f.message.find("data\\levels\\blocked") != std::string::npos;
  EXPECT_TRUE(reported);
  EXPECT_TRUE(std::ifstream(dir.path() + "/data/levels/test/grid64_v104.FEZ").good());
}

}  // namespace

}  // namespace land_import_test
