// The level's override search paths: the plain or "_hi" file by terrain detail, comment and
// blank lines skipped, the seventh path reported, a missing file silent, and a level pack being
// built given the variant that was not read.
#include "D3DCore8/D3DCore.h"
#include "Fenwold/flow/LevelSearchPaths.h"
#include "support/AssertCapture.h"
#include "support/ScratchDir.h"
#include "winfile/BaseFile.h"
#include "winfile/PackFile.h"

#include <gtest/gtest.h>

#include <string>

namespace level_search_paths_test {

namespace {

using testing_support::AssertCapture;
using testing_support::ScratchDir;

class LevelSearchPathsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    D3DCore.ClearOverridePaths();
    dir.writeFile("data/vale/SearchPathsb.txt", "; low detail\r\ndata\\vale\\low\\  trailing words\r\n\r\n"
                                                "  // also a comment\r\n\tdata\\shared\\\r\n");
    dir.writeFile("data/vale/SearchPathsb_hi.txt", "data\\vale\\high\\\r\n");
  }
  void TearDown() override { D3DCore.ClearOverridePaths(); }

  ScratchDir dir;
};

TEST_F(LevelSearchPathsTest, TerrainDetailPicksTheFileAndEachDataLineGivesOnePath) {
  D3DCore.SetOverridePath("data\\stale\\", 3);
  AssertCapture asserts;
  readSearchPaths("data\\vale\\", "b", false);
  EXPECT_STREQ(D3DCore.OverridePaths[0], "data\\vale\\low\\");
  EXPECT_STREQ(D3DCore.OverridePaths[1], "data\\shared\\");
  EXPECT_STREQ(D3DCore.OverridePaths[3], "");  // the previous level's paths are gone

  readSearchPaths("data\\vale\\", "b", true);
  EXPECT_STREQ(D3DCore.OverridePaths[0], "data\\vale\\high\\");
  EXPECT_STREQ(D3DCore.OverridePaths[1], "");

  // A mission without its own file: no paths and nothing reported.
  readSearchPaths("data\\vale\\", "c", false);
  EXPECT_STREQ(D3DCore.OverridePaths[0], "");
  EXPECT_TRUE(asserts.failures().empty());
}

TEST_F(LevelSearchPathsTest, ASeventhPathIsReportedAndTheSixStay) {
  std::string text;
  for (int i = 0; i < 8; ++i) text += "data\\p" + std::to_string(i) + "\\\r\n";
  dir.writeFile("data/vale/SearchPaths.txt", text);
  AssertCapture asserts;
  readSearchPaths("data\\vale\\", "", false);
  EXPECT_TRUE(asserts.sawMessage("Max override paths [6] exceeded"));
  EXPECT_TRUE(asserts.sawExpression("Num < MAXOVERRIDEPATHS"));
  EXPECT_STREQ(D3DCore.OverridePaths[0], "data\\p0\\");
  EXPECT_STREQ(D3DCore.OverridePaths[5], "data\\p5\\");
}

TEST_F(LevelSearchPathsTest, APackBeingBuiltGetsBothVariants) {
  PackFile::Initialise(1);
  ASSERT_TRUE(PackFile::Open("data\\Level_1_1.pck", PackFile::MODE_WRITE, 100));
  CBaseFile::s_packMode = PACKMODE_BUILD;
  readSearchPaths("data\\vale\\", "b", true);
  PackFile::Close("data\\Level_1_1.txt");
  PackFile::Shutdown();
  CBaseFile::s_packMode = PACKMODE_OFF;
  const std::string log = dir.readFile("data/Level_1_1.txt");
  EXPECT_NE(log.find("searchpathsb_hi.txt"), std::string::npos) << log;
  EXPECT_NE(log.find("searchpathsb.txt"), std::string::npos) << log;
}

}  // namespace

}  // namespace level_search_paths_test
