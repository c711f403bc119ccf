// Damaged copies of the sample world's AI files, read the way a level load reads them: the
// level file's animal lists with the unit definitions and animation scripts they name, and the
// instance script's paths. Each damage is reported with the file and the key or block it lies
// in, and what follows the damage still loads.
#include "AnimalFixture.h"
#include "support/AssertCapture.h"
#include "ai/PathMgr.h"
#include "ai/WorldMgr.h"

#include <filesystem>
#include <memory>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace damaged_ai_files_test {

using namespace animal_fixture;
using testing_support::AssertCapture;

namespace {

namespace fs = std::filesystem;

const char* const LEVEL = "data\\sampleworld\\vale\\level.scr";
const char* const SCRIPT = "data\\sampleworld\\vale\\instancescript1.txt";
const char* const GRAZER = "data\\sampleworld\\units\\grazer.txt";

std::string diskPath(std::string game) {
  for (char& c : game)
    if (c == '\\') c = '/';
  return game;
}

// The copy's text with the first occurrence of from replaced by to (the test fails when the
// sample world no longer holds it).
void damage(const std::string& gameFile, const std::string& from, const std::string& to) {
  const std::string path = diskPath(gameFile);
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  std::string s = text.str();
  const std::size_t at = s.find(from);
  ASSERT_NE(at, std::string::npos) << from << " in " << path;
  s.replace(at, from.size(), to);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << s;
}

// Whether a report starts with the file's name followed by what.
bool reported(const AssertCapture& reports, const std::string& file, const std::string& what) {
  for (const auto& f : reports.failures())
    if (f.message.rfind(file + ": " + what, 0) == 0) return true;
  return false;
}

}  // namespace

class DamagedAIFilesTest : public AnimalWorld {
 protected:
  void SetUp() override {
    AnimalWorld::SetUp();
    // The AI files of the sample world, copied into the scratch folder (the working folder).
    const auto options = fs::copy_options::recursive | fs::copy_options::overwrite_existing;
    const fs::path game(QUARNEL_GAME_FOLDER);
    for (const char* part : {"data/sampleworld/units", "data/sampleworld/vale", "data/models/infantry", "data/vadad"})
      if (fs::exists(game / part)) {
        fs::create_directories(fs::path(scratch.path()) / part);
        fs::copy(game / part, fs::path(scratch.path()) / part, options);
      }
    ASSERT_TRUE(fs::exists(diskPath(LEVEL)));
  }
  // The level's unit kinds, as the world manager loads them.
  std::vector<std::uint32_t> loadedKinds() {
    AssertCapture seen;
    EXPECT_TRUE(mgr->loadDefinitions(LEVEL, &animMgr)) << [&] {
      std::string all;
      for (const auto& f : seen.failures()) all += f.message + " / " + f.expression + "\n";
      return all;
    }();
    std::vector<std::uint32_t> kinds;
    for (const TAnimalDefSlot& s : mgr->d_def.d_animalDef)
      if (s.active && !CAnimScriptDef::isPlayerSlot(s.index)) kinds.push_back(s.index);
    return kinds;
  }
};

TEST_F(DamagedAIFilesTest, AUnitDefinitionsBadValueNamesItsFileSectionAndKey) {
  damage(GRAZER, "walkspeed = <int> 5", "walkspeed = <int> 1");
  AssertCapture reports;
  EXPECT_FALSE(loadedKinds().empty());
  EXPECT_TRUE(reported(reports, GRAZER, "[AI_MOVEMENT] walkspeed: ")) << reports.count();
}

TEST_F(DamagedAIFilesTest, AKindWhoseAnimationsDoNotLoadIsLeftOutAndTheLaterKindsStillLoad) {
  // The kinds the level lists (the lists alone, without their definitions).
  auto lists = std::make_unique<CAnimScriptDef>();
  ASSERT_TRUE(CScriptReader::readScript(lists.get(), LEVEL));
  std::vector<std::uint32_t> others;  // the kinds of other definition files
  for (const TAnimalDefSlot& s : lists->d_animalDef)
    if (s.active && !CAnimScriptDef::isPlayerSlot(s.index) && std::string(s.script) != GRAZER)
      others.push_back(s.index);
  ASSERT_STREQ(lists->d_animalDef[0].script, GRAZER);  // the first kind, before all others
  ASSERT_GE(others.size(), 3u);
  damage(GRAZER, "animtype = <int> 1", "animtype = <int> 7");
  AssertCapture reports;
  const std::vector<std::uint32_t> kinds = loadedKinds();
  EXPECT_EQ(kinds, others);
  EXPECT_TRUE(reported(reports, LEVEL, std::string("[ANIMALS] typescript0 ") + GRAZER));
  EXPECT_TRUE(reported(reports, GRAZER, "[ANIMATION] animtype 7: "));
}

TEST_F(DamagedAIFilesTest, AMissingAnimationClipNamesTheScriptAndItsKey) {
  damage(GRAZER, "script0 = <string> \"data\\models\\infantry\\walk.txt\"",
         "script0 = <string> \"data\\models\\infantry\\nowhere.txt\"");
  AssertCapture reports;
  EXPECT_FALSE(loadedKinds().empty());
  EXPECT_TRUE(reported(reports, GRAZER, "[ANIMATION] script0 "));
}

TEST_F(DamagedAIFilesTest, AnUnreadableTurretValueKeepsItsDefaultAndNamesFileAndKey) {
  const char* const TANK = "data\\sampleworld\\units\\tank.txt";
  damage(TANK, "minpitch = <float> 350.0", "minpitch = <float> abc");
  AssertCapture reports;
  EXPECT_FALSE(loadedKinds().empty());
  EXPECT_TRUE(reported(reports, TANK, "minpitch ")) << reports.count();
  for (const TAnimalDefSlot& s : mgr->d_def.d_animalDef)
    if (s.active && std::string(s.script) == TANK) {
      EXPECT_EQ(s.turretDef.d_minPitch, CTurretDef().d_minPitch);
    }
}

TEST_F(DamagedAIFilesTest, ProportionsThatDoNotAddUpNameTheLevelFile) {
  damage(LEVEL, "typeproportion0 = <float> 0.3", "typeproportion0 = <float> 0.9");
  AssertCapture reports;
  loadedKinds();
  EXPECT_TRUE(reported(reports, LEVEL, "[ANIMALS] typeproportion: "));
}

TEST_F(DamagedAIFilesTest, ADamagedPathIsNamedAndThePathsAfterItStillWork) {
  damage(SCRIPT, "Waypoints1\r", "Waypoints9\r");
  AssertCapture reports;
  // Paths only: the script's objects are no part of this.
  CGameObjectManager* manager = theObjectManager;
  theObjectManager = nullptr;
  getWorldMgr()->readInstantiationScript(SCRIPT, true);
  theObjectManager = manager;
  EXPECT_TRUE(reported(reports, SCRIPT, "path vale_patrol: key Waypoints1 "));
  CPathMgr* paths = getWorldMgr()->getPathMgr();
  for (const char* later : {"vale_rounds", "vale_haul", "camera_dolly", "camera_target", "vale_beat"}) {
    const std::int32_t index = paths->getPathIndex(later);
    EXPECT_GE(index, 0) << later;
    if (index >= 0) {
      EXPECT_GE(paths->getPath(index)->numWaypoints, 2u) << later;
    }
  }
}

}  // namespace damaged_ai_files_test
