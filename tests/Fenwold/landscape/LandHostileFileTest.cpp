// Landscape files that lie: every truncation, count, index and link a hostile file can
// carry stops with the landscape-data message (a non-zero exit in the program), never an
// access out of range.
#include "LandDeviceFixture.h"
#include "support/FileContents.h"
#include "support/PipeWatchdog.h"
#include "Fenwold/landscape/LandFatal.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace land_hostile_file_test {

namespace {

struct Layout {
  std::size_t defs = 4, valid = 32, numMaterials = 76, materials = 80;
  std::size_t numVertices = 0, vertices = 0, numLeaves = 0, leaves = 0, numDisplay = 0, stripFlag = 0;
  std::size_t record = 0;  // first display-leaf record
  std::size_t firstMaterial = 0, numIndices = 0, indices = 0, numMap = 0, map = 0;
};

std::uint32_t u32At(const std::vector<char>& b, std::size_t at) {
  std::uint32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}
void putU32(std::vector<char>& b, std::size_t at, std::uint32_t v) { std::memcpy(b.data() + at, &v, 4); }

// A data fault names the file it was read from, then what was wrong.
bool stopNamesTheFile(const std::string& reason) { return reason.rfind("\nfailed loading land from bad.FEZ: ", 0) == 0; }

Layout layoutOf(const std::vector<char>& b) {
  Layout l;
  l.numVertices = l.materials + 2308 * u32At(b, l.numMaterials);
  l.vertices = l.numVertices + 4;
  l.numLeaves = l.vertices + 60 * u32At(b, l.numVertices);
  l.leaves = l.numLeaves + 4;
  l.numDisplay = l.leaves + 40 * u32At(b, l.numLeaves);
  l.stripFlag = l.numDisplay + 4;
  l.record = l.stripFlag + 4;
  l.firstMaterial = l.record + 20;
  l.numIndices = l.firstMaterial + 8;
  l.indices = l.numIndices + 4;
  l.numMap = l.indices + 4 * u32At(b, l.numIndices);
  l.map = l.numMap + 4;
  return l;
}

class LandHostileFileTest : public LandDeviceTest {
 protected:
  void SetUp() override {
    LandDeviceTest::SetUp();
    // Eight tiles: one display leaf over the whole map, collision leaves below it.
    landtest::Grid g;
    g.tiles = 8;
    g.height = [](std::uint32_t i, std::uint32_t j) { return static_cast<float>(i * 31 + j * 17); };
    saveGrid(g, "good.FEZ");
    const std::string read = testing_support::fileContents("good.FEZ");
    good.assign(read.begin(), read.end());
    at = layoutOf(good);
    land::setFatalHandler([](const char* reason) { throw std::runtime_error(reason); });
  }

  // Loads the bytes; the reason of the fatal stop, or "" when the load went through.
  std::string loadBytes(const std::vector<char>& bytes) {
    {
      std::ofstream out("bad.FEZ", std::ios::binary | std::ios::trunc);
      out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    CTree tree;
    try {
      EXPECT_TRUE(tree.load("bad.FEZ"));
    } catch (const std::runtime_error& e) {
      return e.what();
    }
    return "";
  }

  std::vector<char> good;
  Layout at;
};

TEST_F(LandHostileFileTest, TheGoodFileLoads) {
  EXPECT_EQ(loadBytes(good), "");
  EXPECT_EQ(u32At(good, at.numDisplay), 1u);
  EXPECT_GT(u32At(good, at.numLeaves), 1u);
}

// Every truncation, dealt into eight interleaved parts so that test shards share the work:
// each truncated load draws the loading screen, so the whole sweep is among the longest cases.
constexpr int kTruncationParts = 8;
class LandHostileTruncationTest : public LandHostileFileTest, public ::testing::WithParamInterface<int> {};

TEST_P(LandHostileTruncationTest, EveryTruncationStops) {
  std::size_t step = 0;
  for (std::size_t length = 0; length < good.size(); length += (length < at.record ? 97 : 1), ++step) {
    if (step % kTruncationParts != static_cast<std::size_t>(GetParam())) continue;
    std::vector<char> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(length));
    EXPECT_PRED1(stopNamesTheFile, loadBytes(cut)) << length;
  }
}
INSTANTIATE_TEST_SUITE_P(Eighths, LandHostileTruncationTest, ::testing::Range(0, kTruncationParts));

TEST_F(LandHostileFileTest, LyingCountsIndicesAndLinksStop) {
  using Edit = std::function<void(std::vector<char>&)>;
  const std::uint32_t K = u32At(good, at.numMap);
  struct Case {
    const char* what;
    Edit edit;
  };
  const Case cases[] = {
      {"version 103", [&](auto& b) { putU32(b, 0, 103); }},
      {"version 105", [&](auto& b) { putU32(b, 0, 105); }},
      {"no leaves", [&](auto& b) { putU32(b, at.defs, 0); }},
      {"65535 leaves", [&](auto& b) { putU32(b, at.defs, 65535); }},
      {"leaf count disagrees", [&](auto& b) { putU32(b, at.numLeaves, u32At(b, at.numLeaves) - 1); }},
      {"more display leaves than leaves", [&](auto& b) { putU32(b, at.defs + 16, 70000); }},
      {"no land materials", [&](auto& b) { putU32(b, at.numMaterials, 0); }},
      {"100 land materials", [&](auto& b) { putU32(b, at.numMaterials, 100); }},
      {"material name without its end", [&](auto& b) { std::memset(b.data() + at.materials, 'a', 256); }},
      {"nine texture names", [&](auto& b) { putU32(b, at.materials + 256, 9); }},
      {"no vertices", [&](auto& b) { putU32(b, at.numVertices, 0); }},
      {"a million vertices", [&](auto& b) { putU32(b, at.numVertices, 1000000); }},
      {"child is its own leaf", [&](auto& b) { std::memcpy(b.data() + at.leaves + 40 * 1, "\x01\x00", 2); }},
      {"child beyond the leaves", [&](auto& b) { std::memcpy(b.data() + at.leaves, "\xff\x7f", 2); }},
      {"child names another parent", [&](auto& b) { std::memcpy(b.data() + at.leaves + 40 * 1 + 8, "\x05\x00", 2); }},
      {"two slots name one child", [&](auto& b) { std::memcpy(b.data() + at.leaves + 2, b.data() + at.leaves, 2); }},
      {"extent of no tiles", [&](auto& b) { putU32(b, at.valid, 0); }},
      {"extent of 0xFFFFFFFF tiles", [&](auto& b) { putU32(b, at.valid, 0xFFFFFFFFu); }},
      {"display count disagrees", [&](auto& b) { putU32(b, at.numDisplay, 2); }},
      {"strip flag 2", [&](auto& b) { putU32(b, at.stripFlag, 2); }},
      {"display leaf beyond the leaves", [&](auto& b) { putU32(b, at.record, 60000); }},
      {"no triangles", [&](auto& b) { putU32(b, at.record + 4, 0); }},
      {"more triangles than an index buffer holds", [&](auto& b) { putU32(b, at.record + 4, 21846); }},
      {"no materials in the leaf", [&](auto& b) { putU32(b, at.record + 16, 0); }},
      {"five materials in the leaf", [&](auto& b) { putU32(b, at.record + 16, 5); }},
      {"land material beyond the file's", [&](auto& b) { putU32(b, at.firstMaterial, 1); }},
      {"land material 4", [&](auto& b) { putU32(b, at.firstMaterial, 4); }},
      {"no indices", [&](auto& b) { putU32(b, at.numIndices, 0); }},
      {"65536 indices", [&](auto& b) { putU32(b, at.numIndices, 65536); }},
      {"index beyond the vertex map", [&](auto& b) { putU32(b, at.indices + 8, K); }},
      {"index 65535", [&](auto& b) { putU32(b, at.indices, 65535); }},
      {"empty vertex map", [&](auto& b) { putU32(b, at.numMap, 0); }},
      {"vertex map beyond the vertices", [&](auto& b) { putU32(b, at.map + 8, u32At(b, at.numVertices)); }},
  };
  for (const Case& c : cases) {
    std::vector<char> bytes = good;
    c.edit(bytes);
    EXPECT_PRED1(stopNamesTheFile, loadBytes(bytes)) << c.what;
  }
}

TEST_F(LandHostileFileTest, TooManyTexturesForTheGroundCloudsAreRefusedLikeAFailedMaterial) {
  std::vector<char> bytes = good;
  putU32(bytes, at.materials + 256, 7);
  for (int t = 0; t < 7; ++t) std::snprintf(bytes.data() + at.materials + 260 + 256 * t, 256, "t%d.tga", t);
  EXPECT_EQ(loadBytes(bytes), "\nfailed acquiring state block");
}

TEST_F(LandHostileFileTest, ALevelPathTooLongForTheGroundCloudsIsRefusedLikeAFailedMaterial) {
  // The cloud names would be cut, naming some other file.
  getProjData()->setCurrentLevelPath((std::string(240, 'p') + "\\").c_str());
  EXPECT_EQ(loadBytes(good), "\nfailed acquiring state block");
  getProjData()->setCurrentLevelPath("");
  EXPECT_EQ(loadBytes(good), "");
}

// A material the landscape uses that gives nothing to draw with is named, and is no fault of
// the landscape file: the level load then stops instead of rebuilding a good cache.
TEST_F(LandHostileFileTest, AMaterialThatDoesNotLoadIsNamedAndNotBlamedOnTheFile) {
  // (A material of garbage stops in the material reader, which names it already.)
  {
    dir.writeFile("data/materials/ground0.mtl", "");
    const std::string reason = loadBytes(good);
    EXPECT_EQ(reason.rfind("\nlandscape material ", 0), 0u) << reason;
    EXPECT_NE(reason.find("ground0.mtl does not load"), std::string::npos) << reason;
    land::setFatalHandler(nullptr);
    {
      land::FaultCollector faults;
      CTree tree;
      tree.load("good.FEZ");
      EXPECT_TRUE(faults.failed());
      EXPECT_FALSE(faults.landFileAtFault());
    }
    land::setFatalHandler([](const char* why) { throw std::runtime_error(why); });
  }
  // A fault of the file itself is still the file's.
  std::vector<char> bytes = good;
  putU32(bytes, at.numLeaves, 0);
  land::setFatalHandler(nullptr);
  {
    std::ofstream("bad.FEZ", std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    land::FaultCollector faults;
    CTree tree;
    tree.load("bad.FEZ");
    EXPECT_TRUE(faults.landFileAtFault());
  }
  land::setFatalHandler([](const char* why) { throw std::runtime_error(why); });
}

// A pipe in the landscape file's place stops the load at once, naming the file.
TEST_F(LandHostileFileTest, APipeInTheFilesPlaceIsRefusedWithoutWaiting) {
  testing_support::PipeWatchdog pipe("piped.FEZ");
  ASSERT_TRUE(pipe.made());
  CTree tree;
  std::string reason;
  try {
    tree.load("piped.FEZ");
  } catch (const std::runtime_error& e) {
    reason = e.what();
  }
  EXPECT_TRUE(pipe.stop()) << "the load waited on the pipe";
  EXPECT_NE(reason.find("failed opening landscape file piped.FEZ"), std::string::npos) << reason;
}

using LandHostileFileDeathTest = LandHostileFileTest;

TEST_F(LandHostileFileDeathTest, AFatalStopExitsWithAFailureCode) {
  GTEST_FLAG_SET(death_test_style, "fast");
  land::setFatalHandler(nullptr);
  std::vector<char> bytes = good;
  putU32(bytes, at.indices, u32At(good, at.numMap) + 3);
  {
    std::ofstream out("bad.FEZ", std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  EXPECT_EXIT(
      {
        CTree tree;
        tree.load("bad.FEZ");
      },
      ::testing::ExitedWithCode(1), "quarnel: failed loading land from bad.FEZ: index beyond the vertex map\n");
  EXPECT_EXIT(
      {
        CTree tree;
        tree.load("missing.FEZ");
      },
      ::testing::ExitedWithCode(1), "quarnel: failed opening landscape file missing.FEZ\n");
}

}  // namespace

}  // namespace land_hostile_file_test
