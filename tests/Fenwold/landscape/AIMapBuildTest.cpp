// The AI height map built over landscapes from the mesh writer (a plane and a sinusoid),
// checked by a numpy reader of the cache; reloading the cache; terrain holes; caches that
// do not fit the landscape.
#include "Fenwold/landscape/LandFatal.h"
#include "Fenwold/landscape/LandTileLength.h"
#include "Fenwold/landscape/LandTree.h"
#include "Fenwold/landscape/Tree.h"
#include "LandOracle.h"
#include "ai/AIMapImporter.h"
#include "ai/WorldMgr.h"
#include "utility/vectormath.h"
#include "support/AssertCapture.h"
#include "support/FileContents.h"
#include "support/ScratchDir.h"
#include "utility/LList.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace ai_map_build_test {

namespace {

using testing_support::AssertCapture;

// The importer takes its height query as a function in its third argument, so the tests can hand
// it this real cast or one that finds no ground.
bool castOnTree(const CLandTree* tree, const Vector3& point, Vector3* hit) { return tree->getHeightAt(point, hit, 0); }
bool missEverything(const CLandTree*, const Vector3&, Vector3*) { return false; }

class AIMapBuildTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip here keeps the test body from running, but TearDown still runs, so it must cope with
    // a SetUp that stopped early.
    if (!landtest::haveOracle()) GTEST_SKIP() << "no Python with numpy";
    // The pool is global and outlives a single test, so it is made only when no earlier test in
    // the process has done so.
    if (!pElementMem) initListElementPool();
    resetTileLength();
    resetWorldMgr();
    std::string out;
    ASSERT_EQ(landtest::runOracleScript(QUARNEL_LAND_MESH_WRITER, "fixtures " + dir.path() + "/data/levels/test", &out),
              0)
        << out;
    // Without a handler a landscape fault ends the whole process with exit code 1; throwing turns
    // it into a failure of the one test.
    land::setFatalHandler([](const char* reason) { throw std::runtime_error(reason); });
  }
  void TearDown() override {
    land::setFatalHandler(nullptr);
    resetWorldMgr();
  }

  // mesh and hostFile reach the same folder: the first in the game's relative form with
  // backslashes, the second as a full path for the standard streams and std::remove.
  static std::string mesh(const std::string& name) { return "data\\levels\\test\\" + name + ".rsm"; }
  std::string hostFile(const std::string& name) const { return dir.path() + "/data/levels/test/" + name; }

  // The validated import of a fixture and its build tree, as the rebuild makes them.
  void buildTree(const std::string& name) {
    ASSERT_TRUE(imp.load(mesh(name).c_str()));
    valid.validate(imp);
    tree = std::make_unique<CLandTree>();
    ASSERT_TRUE(tree->build(&valid, &imp, 1000, 50));
  }
  void dumpVertices(const std::string& path) const {
    std::ofstream out(path);
    // Nine significant digits are enough for a float to survive the trip through text, so the
    // numpy reader gets the exact heights.
    out.precision(9);
    for (const CLandImport::Vert& v : imp.pVertices) out << v.x << ' ' << v.y << ' ' << v.z << '\n';
  }

  testing_support::ScratchDir dir;
  CLandImport imp;
  CLandValidate valid;
  std::unique_ptr<CLandTree> tree;
};

TEST_F(AIMapBuildTest, RebuiltCachesMatchTheNumpyReaderAndReloadAsBuilt) {
  // Set before the rebuild, because the shadows are cast with it and the cache records it. The
  // same three numbers go to the numpy reader below and must change together with these.
  getWorldMgr()->d_sun.d_pSunProperties->direction.set(0.6f, 0.3f, -0.5f);
  for (const char* name : {"raised", "grid64_v104"}) {
    SCOPED_TRACE(name);
    // Otherwise the second mesh would start with the cache that the first pass of the loop left
    // behind.
    std::remove(hostFile("heightmap.dat").c_str());
    CTree builder;
    ASSERT_TRUE(builder.rebuild(mesh(name).c_str(), "data\\levels\\test", false));
    // A rebuild drops its own import and tree when it ends, so the fixture makes its own pair for
    // the vertex dump and for the second build.
    buildTree(name);
    dumpVertices(dir.path() + "/verts.txt");
    std::string out;
    EXPECT_EQ(landtest::runOracleScript(QUARNEL_AIMAP_ORACLE,
                                        hostFile("heightmap.dat") + " " + dir.path() + "/verts.txt 100 0.6 0.3 -0.5",
                                        &out),
              0)
        << out;

    // The level load reads the cache back without a tree; a build now gives the same cells.
    CAIMapImporter loader(&valid, nullptr);
    ASSERT_TRUE(loader.init("data\\levels\\test", false));
    const std::unique_ptr<CAIMap> loaded = loader.takeMap();
    ASSERT_TRUE(loaded);
    // With the file gone, the maker has to cast every height afresh; otherwise it could read the
    // same cache and the comparison would show nothing.
    std::remove(hostFile("heightmap.dat").c_str());
    CAIMapImporter maker(&valid, tree.get(), &castOnTree);
    ASSERT_TRUE(maker.init("data\\levels\\test", false));
    EXPECT_EQ(maker.getHoles(), 0u);
    const std::unique_ptr<CAIMap> built = maker.takeMap();
    // The loop below indexes by numTiles, so the width must agree before any cell is read.
    ASSERT_EQ(loaded->d_playAreaW, valid.numTiles);
    for (std::uint32_t i = 0; i < valid.numTiles * valid.numTiles; ++i) {
      ASSERT_EQ(loaded->cells()[i].d_height, built->cells()[i].d_height) << i;
      ASSERT_EQ(loaded->cells()[i].d_shadowDepth, built->cells()[i].d_shadowDepth) << i;
    }
  }
}

TEST_F(AIMapBuildTest, ATreeThatMissesEveryCastCountsEachCastAsAHole) {
  buildTree("raised");
  const std::uint32_t W = valid.numTiles;
  AssertCapture capture;
  CAIMapImporter maker(&valid, tree.get(), &missEverything);
  EXPECT_TRUE(maker.init("data\\levels\\test", true));
  // One cast goes to each of the W * W corners, and two more to each cell outside the last two
  // rows and columns, which keep the first diagonal. For the 16 tiles of this mesh that is 256 + 2
  // * 14 * 14 = 648.
  EXPECT_EQ(maker.getHoles(), W * W + 2 * (W - 2) * (W - 2));
  EXPECT_TRUE(capture.sawMessage("oh dear, we've got " + std::to_string(W * W + 2 * (W - 2) * (W - 2)) +
                                 " holes in the terrain"));
  const auto map = maker.takeMap();
  // The mask picks the height out of the word, so a cell whose cast missed is checked for height
  // zero whatever its remaining bit says.
  for (std::uint32_t i = 0; i < W * W; ++i) EXPECT_EQ(map->cells()[i].d_height & CAIMap::HEIGHT_MASK, 0) << i;
}

TEST_F(AIMapBuildTest, CachesThatDoNotFitAreRebuiltWithATreeAndRefusedWithout) {
  buildTree("raised");
  const std::uint32_t W = valid.numTiles;
  // Writes a cache by hand: two 4-byte widths, then cellBytes of filler where 4 bytes per cell are
  // expected. A 16-tile map needs 1024 bytes, so the case that is cut short gets 1023. Truncating
  // replaces the good cache left by the case before.
  auto writeCache = [&](std::uint32_t w1, std::uint32_t w2, std::size_t cellBytes) {
    std::ofstream out(hostFile("heightmap.dat"), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(&w1), 4);
    out.write(reinterpret_cast<const char*>(&w2), 4);
    const std::string cells(cellBytes, '\x07');
    out.write(cells.data(), static_cast<std::streamsize>(cells.size()));
  };
  const struct {
    const char* what;
    std::uint32_t w1, w2;
    std::size_t bytes;
  } cases[] = {
      {"first width wrong", W + 1, W, 4u * W * W},
      {"second width wrong", W, W - 1, 4u * W * W},
      {"cells cut short", W, W, 4u * W * W - 1},
      {"no cells", W, W, 0},
      {"widths cut short", W, W, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    writeCache(c.w1, c.w2, c.bytes);
    // This case overwrites what writeCache has just made with two bytes, too few for even the
    // first width. The temporary stream closes at the end of the statement, so the loader sees the
    // finished file.
    if (std::string(c.what) == "widths cut short") std::ofstream(hostFile("heightmap.dat"), std::ios::trunc) << "ab";
    {
      // The inner block ends this capture before the maker runs, so the refusal is not mixed with
      // later reports.
      AssertCapture capture;
      CAIMapImporter loader(&valid, nullptr);
      EXPECT_FALSE(loader.init("data\\levels\\test", false));
      EXPECT_TRUE(capture.sawMessage("AI height map data\\levels\\test\\heightmap.dat does not fit the landscape"));
    }
    // With the tree the cache is made again, and then it loads.
    CAIMapImporter maker(&valid, tree.get(), &castOnTree);
    EXPECT_TRUE(maker.init("data\\levels\\test", false));
    // A second importer without a tree can only read, so its success shows that the maker wrote
    // the new cache to disk and did not merely keep it in memory.
    CAIMapImporter loader(&valid, nullptr);
    AssertCapture quiet;
    EXPECT_TRUE(loader.init("data\\levels\\test", false));
    EXPECT_EQ(quiet.count(), 0u);
  }
  // No cache and no tree: refused, naming the file.
  std::remove(hostFile("heightmap_hi.dat").c_str());
  AssertCapture capture;
  CAIMapImporter loader(&valid, nullptr);
  EXPECT_FALSE(loader.init("data\\levels\\test", true));
  EXPECT_TRUE(capture.sawExpression("this->d_pLTree"));
  EXPECT_TRUE(capture.sawMessage("no usable AI height map data\\levels\\test\\heightmap_hi.dat"));
}

// The shadows are the sun's: a cache made under another sun, or an older one that names none,
// is no cache; with a tree it is made again under this sun, without one it is refused.
TEST_F(AIMapBuildTest, ACacheOfAnotherSunOrOfNoneIsMadeAgainUnderThisSun) {
  buildTree("grid64_v104");  // rolling hills: low suns cast shadows over them
  const std::uint32_t W = valid.numTiles;
  // Two 4-byte widths and 4 bytes per cell come before the sun: 8 + 4 * 64 * 64 = 16392 for this
  // mesh.
  const std::size_t cellsEnd = 8 + 4u * W * W;
  // A reference, so each later set changes the sun that the importers work under.
  Vector3& sun = getWorldMgr()->d_sun.d_pSunProperties->direction;
  // Leaves any existing cache in place, so init itself must decide whether to read it or cast
  // again.
  auto build = [&] {
    CAIMapImporter maker(&valid, tree.get(), &castOnTree);
    EXPECT_TRUE(maker.init("data\\levels\\test", false));
    return maker.takeMap();
  };
  // Has no tree to fall back on, so the result tells whether the file alone was accepted. The
  // reason is copied out on every call, and the capture keeps the expected refusals from being
  // reported as asserts.
  auto load = [&](std::string* why) {
    CAIMapImporter loader(&valid, nullptr);
    AssertCapture quiet;
    const bool loaded = loader.init("data\\levels\\test", false);
    *why = loader.whyNoCache();
    return loaded;
  };
  sun.set(0.9f, 0.2f, -0.1f);
  // The first build must start from nothing; the night build below deliberately does not, since
  // replacing the day cache is what it has to show.
  std::remove(hostFile("heightmap.dat").c_str());
  const std::unique_ptr<CAIMap> day = build();
  std::string why;
  EXPECT_TRUE(load(&why));

  sun.set(-0.8f, -0.5f, -0.1f);
  EXPECT_FALSE(load(&why));
  EXPECT_EQ(why, "made under another sun");
  const std::unique_ptr<CAIMap> night = build();
  std::size_t differ = 0;
  // Each comparison adds 0 or 1, giving the number of cells whose shadows changed. At least one
  // must, or a day cache passed off as a night one would go unnoticed.
  for (std::uint32_t i = 0; i < W * W; ++i) differ += day->cells()[i].d_shadowDepth != night->cells()[i].d_shadowDepth;
  EXPECT_GT(differ, 0u) << "the two suns cast the same shadows: the case shows nothing";
  EXPECT_TRUE(load(&why));
  const std::string cache = testing_support::fileContents(hostFile("heightmap.dat"));
  // The exact size shows that nothing follows the sun, and makes the copy below stay within the
  // data.
  ASSERT_EQ(cache.size(), cellsEnd + CAIMapImporter::SUN_BYTES);
  float written[3];
  std::memcpy(written, cache.data() + cellsEnd, sizeof written);
  // Exact comparison is right here: the direction is stored as the raw floats that were set, with
  // no scaling to unit length.
  EXPECT_EQ(written[0], -0.8f);
  EXPECT_EQ(written[1], -0.5f);
  EXPECT_EQ(written[2], -0.1f);

  // A cache of the cells alone, as older starts wrote it.
  std::ofstream(hostFile("heightmap.dat"), std::ios::binary | std::ios::trunc) << cache.substr(0, cellsEnd);
  // Widths and cells are still whole and made under the current sun, so only the absent direction
  // can cause the refusal.
  EXPECT_FALSE(load(&why));
  EXPECT_EQ(why, "made without its sun");
}

}  // namespace

}  // namespace ai_map_build_test
