// The level pack opened and closed by the link's pack mode: building a mission's pack from
// the files read while it is open (checked by an independent Python reader), reading through
// it, the composite pack, the reports of packs that cannot be opened and the auto-pack run.
#include "FEGameLink/FEGameLink.h"
#include "Fenwold/flow/LevelPack.h"
#include "support/AssertCapture.h"
#include "support/ScratchDir.h"
#include "utility/FatalStop.h"
#include "winfile/BaseFile.h"
#include "winfile/PackFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace level_pack_test {

namespace {

using testing_support::AssertCapture;
using testing_support::ScratchDir;

class LevelPackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetFELink();
    resetLevelPack();
    CBaseFile::s_packMode = PACKMODE_OFF;
    dir.writeFile("data/levels/vale/level.scr", "level script\n");
    dir.writeFile("data/levels/vale/extras/setup.txt", "1\n0\n1\n30\n10\n200\n");
    dir.writeFile("data/models/hut.rsm", std::string(70000, 'h'));
  }
  void TearDown() override {
    if (isLevelPackOpen()) {
      feLink().AutoPack = 0;
      CloseLevelPack();
    }
    resetLevelPack();
    CBaseFile::s_packMode = PACKMODE_OFF;
  }

  static std::string readThroughFiles(const char* name) {
    CBaseFile file;
    if (!file.Open(name, FILE_READ)) return "<missing>";
    std::string text(file.GetSize(), '\0');
    std::uint32_t got = 0;
    if (!text.empty()) file.Read(text.data(), file.GetSize(), &got);
    text.resize(got);
    return text;
  }

  void buildPack(std::uint32_t campaign, std::uint32_t mission) {
    CFEGameLink& link = feLink();
    link.Level = 2;
    link.campaign = campaign;
    link.mission = mission;
    OpenLevelPack();
    ASSERT_TRUE(isLevelPackOpen());
    EXPECT_EQ(CBaseFile::s_packMode, PACKMODE_BUILD);
    for (const char* name : {"data\\levels\\vale\\level.scr", "data\\levels\\vale\\extras\\setup.txt",
                             "data\\models\\hut.rsm"})
      EXPECT_NE(readThroughFiles(name), "<missing>") << name;
    CloseLevelPack();
    EXPECT_FALSE(isLevelPackOpen());
    EXPECT_EQ(CBaseFile::s_packMode, PACKMODE_OFF);
  }

  ScratchDir dir;
};

TEST_F(LevelPackTest, BuildsTheMissionsPackThatAnIndependentReaderAcceptsAndThenReadsThroughIt) {
  buildPack(2, 5);
  EXPECT_TRUE(dir.exists("data/Level_2_5.pck"));
  EXPECT_FALSE(dir.exists("data/Level_2_5.pck.building"));
  EXPECT_TRUE(dir.exists("data/Level_2_5.txt"));  // the build log
#ifdef QUARNEL_PYTHON3
  const std::string command = std::string(QUARNEL_PYTHON3) + " " + QUARNEL_PACK_READER + " " + dir.path() +
                              "/data/Level_2_5.pck" + " 'data\\levels\\vale\\level.scr=" + dir.path() +
                              "/data/levels/vale/level.scr'" + " 'data\\LEVELS\\vale\\extras\\setup.txt=" +
                              dir.path() + "/data/levels/vale/extras/setup.txt'" + " 'data\\models\\hut.rsm=" +
                              dir.path() + "/data/models/hut.rsm'";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
#endif

  // Reading: the files come from the pack even once the disk copies have gone.
  std::remove((dir.path() + "/data/models/hut.rsm").c_str());
  CFEGameLink& link = feLink();
  link.Level = 1;
  OpenLevelPack();
  ASSERT_TRUE(isLevelPackOpen());
  EXPECT_EQ(CBaseFile::s_packMode, PACKMODE_READ);
  EXPECT_EQ(readThroughFiles("data\\models\\hut.rsm"), std::string(70000, 'h'));
  OpenLevelPack();  // already open: nothing more
  CloseLevelPack();
  EXPECT_EQ(CBaseFile::s_packMode, PACKMODE_OFF);
  EXPECT_FALSE(PackFile::IsInitialised());
  EXPECT_EQ(readThroughFiles("data\\models\\hut.rsm"), "<missing>");
}

TEST_F(LevelPackTest, CompositeReadingUsesLevelPckWhileBuildingStillNamesTheMission) {
  buildPack(1, 3);
  ASSERT_EQ(std::rename((dir.path() + "/data/Level_1_3.pck").c_str(), (dir.path() + "/data/level.pck").c_str()), 0);
  CFEGameLink& link = feLink();
  link.UseCompositeLevelPack = 1;
  buildPack(1, 4);
  EXPECT_TRUE(dir.exists("data/Level_1_4.pck"));

  std::remove((dir.path() + "/data/levels/vale/level.scr").c_str());
  link.Level = 1;
  OpenLevelPack();
  EXPECT_STREQ(levelPackName(), "data\\level.pck");
  EXPECT_EQ(readThroughFiles("data\\levels\\vale\\level.scr"), "level script\n");
  CloseLevelPack();
}

TEST_F(LevelPackTest, APackThatCannotBeOpenedIsReportedAndLeftClosed) {
  struct Case {
    std::int32_t mode;
    const char* message;
  };
  const std::vector<Case> cases = {{1, "Failed to open data\\Level_0_9.pck for reading"},
                                   {7, "Invalid pack mode"}};
  for (const Case& c : cases) {
    AssertCapture asserts;
    feLink().Level = c.mode;
    feLink().mission = 9;
    OpenLevelPack();
    EXPECT_TRUE(asserts.sawMessage(c.message)) << c.mode;
    EXPECT_FALSE(isLevelPackOpen()) << c.mode;
    EXPECT_EQ(CBaseFile::s_packMode, PACKMODE_OFF) << c.mode;
    EXPECT_FALSE(PackFile::IsInitialised()) << c.mode;
    const std::size_t reports = asserts.count();
    CloseLevelPack();  // nothing to close
    EXPECT_EQ(asserts.count(), reports) << c.mode;
  }
}

TEST_F(LevelPackTest, AnUnfinishedBuildLeavesTheOldPackInPlace) {
  buildPack(0, 1);
  const std::string old = dir.readFile("data/Level_0_1.pck");
  ASSERT_FALSE(old.empty());
  feLink().Level = 2;
  OpenLevelPack();
  ASSERT_TRUE(isLevelPackOpen());
  readThroughFiles("data\\levels\\vale\\level.scr");
  // The run stops here (a crash, a closed window): the old pack is what is on the disk.
  EXPECT_EQ(dir.readFile("data/Level_0_1.pck"), old);
}

// Reading from the pack: a fatal stop names the pack beside the entry it came from, or the
// name the pack does not hold, or else the pack and its last entry read.
TEST_F(LevelPackTest, AFatalStopWhileReadingFromThePackNamesThePackAndTheEntry) {
  buildPack(2, 5);
  feLink().Level = 1;
  OpenLevelPack();
  ASSERT_TRUE(isLevelPackOpen());
  EXPECT_NE(readThroughFiles("data\\levels\\vale\\level.scr"), "<missing>");
  EXPECT_NE(readThroughFiles("data\\models\\hut.rsm"), "<missing>");
  EXPECT_EQ(readThroughFiles("data\\models\\barn.rsm"), "<missing>");
  struct Case {
    const char* reason;
    const char* line;  // what stderr's line must hold (a regular expression)
  };
  const std::vector<Case> cases = {
      {"Unrecognised keyword at line 2 in DATA\\models\\hut.rsm",
       "hut.rsm \\(data.models.hut.rsm was read from the level pack data.Level_2_5.pck\\)"},
      {"model data/models/barn.rsm cannot be opened",
       "barn.rsm cannot be opened \\(data.models.barn.rsm is not in the level pack data.Level_2_5.pck\\)"},
      {"\nfailed adding tris",
       "quarnel: failed adding tris \\(while reading the level pack data.Level_2_5.pck, last entry read "
       "data.models.hut.rsm\\)"},
  };
  for (const Case& c : cases) EXPECT_EXIT(fatalStop(c.reason), ::testing::ExitedWithCode(1), c.line) << c.reason;
  CloseLevelPack();
  // Closed, the pack is no longer named.
  EXPECT_EXIT(fatalStop("failed adding tris"), ::testing::ExitedWithCode(1), "tris\n$");
}

// A pack that is there but cannot be read stops the start naming it and why, rather than
// playing whatever loose files lie beside it; a pack that is not there reads loose files.
TEST_F(LevelPackTest, ADamagedPackStopsTheStartNamingThePack) {
  buildPack(2, 5);
  const std::string good = dir.readFile("data/Level_2_5.pck");
  const std::string pack = dir.path() + "/data/Level_2_5.pck";
  struct Case {
    const char* what;
    std::string bytes;  // empty: a named pipe in the pack's place
    const char* line;
  };
  std::string flipped = good;
  flipped[8] = static_cast<char>(flipped[8] ^ 0xFF);  // the first entry's offset
  const std::vector<Case> cases = {
      {"cut", good.substr(0, good.size() - 1), "Level_2_5.pck cannot be read: .*lies outside the pack's data"},
      {"offset flipped", flipped, "Level_2_5.pck cannot be read: entry [0-9]+ .*the table is damaged"},
      {"pipe", "", "Level_2_5.pck cannot be read: it cannot be opened"},
  };
  for (const Case& c : cases) {
    std::remove(pack.c_str());
    if (c.bytes.empty()) ASSERT_EQ(mkfifo(pack.c_str(), 0600), 0);
    else dir.writeFile("data/Level_2_5.pck", c.bytes);
    feLink().Level = 1;
    EXPECT_EXIT(OpenLevelPack(), ::testing::ExitedWithCode(1), c.line) << c.what;
  }
}

// Two passes over missions 3 and 7: each mission loads once without a pack, then once
// building it; closing the last build ends the run with code 1 after the message box.
TEST_F(LevelPackTest, AutoPackRunOfTwoPassesStepsThroughBothMissionsAndEndsTheProgram) {
  dir.writeFile("data/autopack.txt", "; passes\n2\n3\n// second mission\n7\n");
  CFEGameLink& link = feLink();
  link.AutoPack = 1;
  feLink().readAutoPackList();
  EXPECT_EQ(link.autoPackPasses, 2);
  EXPECT_EQ(link.autoPackSteps[3], 2);
  EXPECT_EQ(link.autoPackSteps[7], 2);

  struct Step {
    std::uint32_t mission;
    std::int32_t packMode;
    std::int32_t currentStep;
    std::uint8_t stepAfter;
  };
  const std::vector<Step> steps = {{3, 0, 2, 3}, {3, 2, 3, 0}, {7, 0, 2, 3}};
  for (const Step& s : steps) {
    link.mission = s.mission;  // the link loads the mission whose step comes next
    OpenLevelPack();
    EXPECT_EQ(link.Level, s.packMode) << s.mission;
    EXPECT_EQ(link.currentAutoPackStep, s.currentStep) << s.mission;
    EXPECT_EQ(link.autoPackSteps[s.mission], s.stepAfter) << s.mission;
    if (s.packMode == 2) readThroughFiles("data\\levels\\vale\\level.scr");
    CloseLevelPack();
  }
  EXPECT_TRUE(dir.exists("data/Level_0_3.pck"));
  EXPECT_EQ(link.levelsStarted, 0);  // no mission began at step 1 in a two-pass run

  link.mission = 7;
  OpenLevelPack();
  EXPECT_EQ(link.Level, 2);
  readThroughFiles("data\\levels\\vale\\level.scr");
  EXPECT_EXIT(CloseLevelPack(), ::testing::ExitedWithCode(1), "Finished building pack-files");
}

TEST_F(LevelPackTest, AutoPackWithNothingLeftReportsAndUsesTheConfiguredMode) {
  AssertCapture asserts;
  CFEGameLink& link = feLink();
  link.AutoPack = 1;
  link.Level = 0;
  OpenLevelPack();
  EXPECT_TRUE(asserts.sawMessage("false"));
  EXPECT_FALSE(isLevelPackOpen());
}

TEST_F(LevelPackTest, AutoPackListReportsBadPassesAndIndicesAndIsReadOnce) {
  CFEGameLink& link = feLink();
  link.AutoPack = 1;
  {
    dir.writeFile("data/autopack.txt", "3\n5\n40\n-1\n12\n");
    AssertCapture asserts;
    feLink().readAutoPackList();
    EXPECT_EQ(asserts.count(), 2u);
    EXPECT_EQ(link.autoPackSteps[5], 1);
    EXPECT_EQ(link.autoPackSteps[12], 1);
    dir.writeFile("data/autopack.txt", "1\n6\n");
    feLink().readAutoPackList();  // read once per run
    EXPECT_EQ(link.autoPackSteps[6], 0);
  }
  resetFELink();
  feLink().AutoPack = 1;  // a fresh link
  dir.writeFile("data/autopack.txt", "4\n");
  AssertCapture asserts;
  feLink().readAutoPackList();
  EXPECT_TRUE(asserts.sawMessage("AutoPack.txt\nNumber of passes can only be 1,2 or 3"));
  EXPECT_TRUE(asserts.sawMessage("You must specify at least 1 level in autopack.txt"));
}

}  // namespace

}  // namespace level_pack_test
