// The lightmap list reader: which lines count, the declared number against the lines
// given, and what is reported.
#include "Fenwold/lights/LightMapList.h"
#include "support/AssertCapture.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace light_map_list_test {

using testing_support::AssertCapture;

namespace {

// Turns the reader's callbacks into comparable data. An entry becomes one string, "index texture
// material", so a single compare checks the slot number, both paths and the order of arrival.
struct Recorder : LightMapListSink {
  void Declared(std::uint32_t count) override { declared.push_back(count); }
  void Entry(std::uint32_t index, const char* texture, const char* material) override {
    entries.push_back(std::to_string(index) + " " + texture + " " + material);
  }
  std::vector<std::uint32_t> declared;
  std::vector<std::string> entries;
};

constexpr const char* LIST = "data\\lights\\lightmaps.txt";

// The reader takes the first counted line as the number and the following ones as texture and
// material pairs. A case writes one file and checks both what reached the sink and what was
// reported.
TEST(LightMapList, ReadsTheCountedLinesAndReportsWhatDoesNotFit) {
  const struct {
    const char* name;
    const char* text;
    // The number after limiting, not as written: "-4" gives 0 and "100000" gives MAX_LIGHTMAPS.
    std::uint32_t declared;
    // The index belongs to the line, not to the accepted entry: a.tga without a material uses up
    // index 0, so b.tga still arrives as 1.
    std::vector<std::string> entries;
    const char* report;  // null: nothing reported
  } cases[] = {
      {"comments and blank lines",
       "; lightmaps of the game\r\n// two of them\r\n\r\n  \t \r\n2\r\nspot.tga spot.mtl\r\n;point.tga\r\n"
       "   //x\r\npoint.tga\tpoint.mtl trailing words\r\n",
       2,
       {"0 data\\lights\\spot.tga data\\lights\\spot.mtl", "1 data\\lights\\point.tga data\\lights\\point.mtl"},
       nullptr},
      {"no line end on the last line", "1\na.tga a.mtl", 1, {"0 data\\lights\\a.tga data\\lights\\a.mtl"}, nullptr},
      {"too many lines", "1\na.tga a.mtl\nb.tga b.mtl\nc.tga c.mtl\n", 1,
       {"0 data\\lights\\a.tga data\\lights\\a.mtl"}, "lightmaps.txt contains too many lightmaps"},
      {"short file", "3\na.tga a.mtl\n", 3, {"0 data\\lights\\a.tga data\\lights\\a.mtl"},
       "lightmaps.txt contains fewer lightmaps than it declares"},
      {"line without a material", "2\na.tga\nb.tga b.mtl\n", 2, {"1 data\\lights\\b.tga data\\lights\\b.mtl"},
       "lightmaps.txt names a lightmap without its material"},
      {"negative count", "-4\na.tga a.mtl\n", 0, {}, "lightmaps.txt declares a negative number of lightmaps"},
      {"count beyond the limit", "100000\n", MAX_LIGHTMAPS, {}, "lightmaps.txt declares too many lightmaps"},
      {"count not a number", "two\na.tga a.mtl\n", 0, {}, "lightmaps.txt does not begin with the number of lightmaps"},
      {"empty file", "", 0, {}, "lightmaps.txt does not begin with the number of lightmaps"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Made anew per case, so no list from an earlier case can be read.
    testing_support::ScratchDir dir;
    dir.writeFile("data/lights/lightmaps.txt", c.text);
    AssertCapture asserts;
    Recorder sink;
    const LightMapListResult result = ReadLightMapList(LIST, &sink);
    EXPECT_TRUE(result.found);
    // Comparing with a one-element vector also demands that Declared is called exactly once, even
    // for the empty file.
    EXPECT_EQ(sink.declared, std::vector<std::uint32_t>{c.declared});
    EXPECT_EQ(result.declared, c.declared);
    EXPECT_EQ(sink.entries, c.entries);
    if (c.report)
      EXPECT_TRUE(asserts.sawMessage(c.report));
    else
      EXPECT_EQ(asserts.count(), 0u);
  }
}

// Unlike an empty file, which counts as found and declares 0, a missing one never calls Declared.
TEST(LightMapList, AMissingFileIsReportedWithItsName) {
  testing_support::ScratchDir dir;
  AssertCapture asserts;
  Recorder sink;
  const LightMapListResult result = ReadLightMapList(LIST, &sink);
  EXPECT_FALSE(result.found);
  EXPECT_TRUE(sink.declared.empty());
  EXPECT_TRUE(asserts.sawMessage("File not found: data\\lights\\lightmaps.txt"));
  EXPECT_TRUE(asserts.sawExpression("FileOK"));
}

TEST(LightMapList, ALineLongerThanTheReadIsCutWithoutOverrun) {
  testing_support::ScratchDir dir;
  // 700 characters leave 189 after the first 511. That remainder, followed by " b.mtl", has both
  // names, but the single declared slot was used up by the cut line, hence the second report.
  const std::string longName(700, 'x');
  dir.writeFile("data/lights/lightmaps.txt", "1\n" + longName + " b.mtl\n");
  AssertCapture asserts;
  Recorder sink;
  ReadLightMapList(LIST, &sink);
  // The first 511 characters are one token with no material; the rest reads as a further line.
  EXPECT_TRUE(sink.entries.empty());
  EXPECT_TRUE(asserts.sawMessage("lightmaps.txt names a lightmap without its material"));
  EXPECT_TRUE(asserts.sawMessage("lightmaps.txt contains too many lightmaps"));
}

}  // namespace

}  // namespace light_map_list_test
