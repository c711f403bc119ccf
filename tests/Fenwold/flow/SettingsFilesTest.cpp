// The start-up settings files: defaults, derived codes and what a bad file leaves.
#include "FEGameLink/FEGameLink.h"
#include "Fenwold/flow/SettingsFiles.h"
#include "global/ProjectData.h"
#include "support/AssertCapture.h"
#include "support/ScratchDir.h"
#include "utility/iniManager.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace settings_files_test {

using testing_support::AssertCapture;
using testing_support::ScratchDir;

namespace {

class SettingsFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetProjData();
    resetModuleSettings();
    createProjData();
    global = getProjData();
    global->FELink = &link;
  }
  void TearDown() override {
    global->FELink = nullptr;
    resetProjData();
    resetModuleSettings();
  }

  // Registers, loads data\gamevars.ini and derives, as start-up does.
  void readGameVars() {
    CIniManager& ini = *global->getIniManager();
    registerGameVarsSettings(ini, *global, link);
    loadGameVarsSettings(ini);
    deriveSettings(*global);
  }

  std::map<std::string, long> derived() const {
    return {{"variableUpdate", global->variableUpdate},
            {"variableUpdateTime", global->variableUpdateTime},
            {"maxFrameTime", global->maxFrameTime},
            {"skipFrames", moduleSettings().skipFrames},
            {"ScreenX", global->ScreenX},
            {"ScreenY", global->ScreenY},
            {"ScreenDepth", global->ScreenDepth},
            {"aspectCode", global->aspectCode},
            {"displayType", global->displayType}};
  }

  ScratchDir dir;
  CFEGameLink link;
  CGlobal* global = nullptr;
};

// The Python reader's values for the same file; empty when no Python is found.
std::map<std::string, long> oracle(const std::string& path) {
  std::map<std::string, long> out;
#if defined(QUARNEL_PYTHON3)
  const std::string command = std::string(QUARNEL_PYTHON3) + " " + QUARNEL_SETTINGS_ORACLE + " '" + path + "'";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return out;
  char name[64];
  long value = 0;
  while (std::fscanf(pipe.get(), "%63s %ld", name, &value) == 2) out[name] = value;
#else
  (void)path;
#endif
  return out;
}

}  // namespace

TEST_F(SettingsFilesTest, DerivedSettingsTable) {
  struct Case {
    const char* name;
    const char* file;
    std::map<std::string, long> expected;  // the values that differ from an empty file's
  };
  const Case cases[] = {
      {"empty", "", {}},
      {"AUTO with the default ratio: the ratio wins", "[Graphics]\nMonitorType = <string> \"AUTO\"\n", {}},
      {"AUTO with an unknown ratio: from the display",
       "[Graphics]\nMonitorType = <string> \"auto\"\nAspectRatio = <string> \"3:2\"\n",
       {{"aspectCode", 6}}},
      {"16:9 display widens 1.66:1", "[Graphics]\nMonitorType = <string> \"16:9\"\nAspectRatio = <string> \"1.66:1\"\n",
       {{"displayType", 1}, {"aspectCode", 2}}},
      {"1.77:1 display keeps 2.35:1",
       "[Graphics]\nMonitorType = <string> \"1.77:1\"\nAspectRatio = <string> \"2.35:1\"\n",
       {{"displayType", 1}, {"aspectCode", 5}}},
      {"ratios are exact", "[Graphics]\nAspectRatio = <string> \"2.00:1\"\nMonitorType = <string> \"16:10\"\n",
       {{"aspectCode", 4}}},
      {"lower-case ratio is unknown", "[Graphics]\nAspectRatio = <string> \"AUTO\"\n", {}},
      {"depth 8 becomes 16", "[Graphics]\nScreenDepth = <int> 8\n", {}},
      {"depth 24 stays", "[Graphics]\nScreenDepth = <int> 24\nScreenX = <int> 800\nScreenY = <int> 600\n",
       {{"ScreenDepth", 24}, {"ScreenX", 800}, {"ScreenY", 600}}},
      {"recording turns variable update off",
       "[Game]\nvariableUpdate = <int> 1\n[Demo]\nrecordDemo = <int> 1\n", {{"variableUpdate", 0}}},
      {"playing too", "[Demo]\nplayDemo = <int> 2\nskipFrames = <int> 3\n", {{"variableUpdate", 0}, {"skipFrames", 3}}},
      {"malformed numbers keep their defaults",
       "[Graphics]\nScreenX = <int> 64o\nScreenY = <int> 99999999999\n[Game]\nmaxFrameTime = <float> 20\n", {}},
      {"over-long text keeps its default", "[Graphics]\nMonitorType = <string> \"16:9_____________\"\n", {}},
  };
  const std::map<std::string, long> emptyFile = {{"variableUpdate", 1}, {"variableUpdateTime", 33},
                                                 {"maxFrameTime", 30},  {"skipFrames", 1},
                                                 {"ScreenX", 640},      {"ScreenY", 480},
                                                 {"ScreenDepth", 16},   {"aspectCode", 0},
                                                 {"displayType", 0}};
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    dir.writeFile("data/gamevars.ini", c.file);
    readGameVars();
    std::map<std::string, long> expected = emptyFile;
    for (const auto& [name, value] : c.expected) expected[name] = value;
    EXPECT_EQ(derived(), expected) << c.name;
    const std::map<std::string, long> python = oracle(dir.path() + "/data/gamevars.ini");
#if defined(QUARNEL_PYTHON3)
    EXPECT_FALSE(python.empty()) << c.name << ": the Python reader gave nothing";
#endif
    if (!python.empty()) {
      EXPECT_EQ(python, expected) << c.name << " (Python reader)";
    }
  }
}

TEST_F(SettingsFilesTest, EveryKeyReachesItsVariable) {
  dir.writeFile("data/gamevars.ini",
                "[FrontEnd]\nBypassFrontEnd = <int> 1\nLogoSkip = <int> 0\nGameDemo = <int> 1\n"
                "[PC]\nReboot = <int> 1\nRSMQuality = <int> 1\n"
                "[Graphics]\nAllowConfig = <int> 1\nShowSafeArea = <int> 1\nnearZ = <float> 5.5\n"
                "nearplaneH = <float> 30\nFullScreen = <int> 1\n"
                "[Physics]\nGravityY = <float> -9.8\n"
                "[Network]\nSessionName = <string> \"Duel\"\nStartUp = <int> 1\n"
                "[SFX]\nFrontEndMusic2 = <string> \"data\\music\\two.wav\"\n"
                "[Controller]\nDoubleClickDuration = <int> 250\n"
                "[Level]\ncurrentlevelpath = <string> \"data\\levels\\one\\\"\n"
                "[Game]\nComsDataPath = <string> \"data\\coms\\\"\n"
                "[Effects]\nShowCullSpheres = <int> 1\n[Debug]\nShowCollisionSpheres = <int> 1\n");
  AssertCapture asserts;
  readGameVars();
  EXPECT_EQ(asserts.count(), 0u);
  EXPECT_EQ(global->BypassFrontEnd, 1);
  EXPECT_EQ(link.LogoSkip, 0);
  EXPECT_EQ(link.GameDemo, 1);
  EXPECT_EQ(link.Reboot, 1);
  EXPECT_EQ(link.RSMQuality, 1);
  EXPECT_EQ(link.AllowConfig, 1);
  EXPECT_EQ(link.ShowSafeArea, 1);
  EXPECT_FLOAT_EQ(global->nearZ, 5.5f);
  EXPECT_FLOAT_EQ(global->nearplaneH, 30.0f);
  EXPECT_EQ(global->FullScreen, 1);
  EXPECT_FLOAT_EQ(moduleSettings().GravityY, -9.8f);
  EXPECT_STREQ(global->SessionName, "Duel");
  EXPECT_EQ(global->StartUp, 1);
  EXPECT_STREQ(global->FrontEndMusic2, "data\\music\\two.wav");
  EXPECT_EQ(global->DoubleClickDuration, 250);
  EXPECT_STREQ(global->currentlevelpath, "data\\levels\\one\\");
  EXPECT_STREQ(global->ComsDataPath, "data\\coms\\");
  EXPECT_EQ(global->ShowCullSpheres, 1);
  EXPECT_EQ(global->ShowCollisionSpheres, 1);
}

TEST_F(SettingsFilesTest, KeysWithoutAValueOfTheirOwnGetPlainDefaults) {
  // Values left from before the registration must not survive a file that lacks the keys.
  std::snprintf(global->FrontEndMusic2, sizeof global->FrontEndMusic2, "old");
  std::snprintf(global->ComsDataPath, sizeof global->ComsDataPath, "old");
  global->rimwarden = 7;
  global->DoubleClickDuration = 9;
  dir.writeFile("data/gamevars.ini", "[SFX]\nPlayMusic = <int> 1\n");
  readGameVars();
  EXPECT_STREQ(global->FrontEndMusic2, "");
  EXPECT_STREQ(global->ComsDataPath, "");
  EXPECT_EQ(global->rimwarden, 0);
  EXPECT_EQ(global->DoubleClickDuration, 500);
  EXPECT_EQ(link.XBoxShowAllMissions, 1);
  EXPECT_EQ(link.LogoSkip, 1);
  EXPECT_EQ(link.RSMQuality, 2);
}

TEST_F(SettingsFilesTest, BadValuesAreReportedWithFileAndKey) {
  dir.writeFile("data/gamevars.ini",
                "[Graphics]\nScreenX = <int> 64o\nAspectRatio = <string> \"1.85:1_______________\"\n"
                "nearZ = <float> near\n[Game]\nmaxFrameTime = <float> 20\n");
  AssertCapture asserts;
  readGameVars();
  EXPECT_TRUE(asserts.sawMessage("data\\gamevars.ini: ScreenX is not a whole number in range, default kept"));
  EXPECT_TRUE(asserts.sawMessage("data\\gamevars.ini: AspectRatio is longer than its setting holds, default kept"));
  EXPECT_TRUE(asserts.sawMessage("data\\gamevars.ini: nearZ is not a decimal number, default kept"));
  EXPECT_TRUE(asserts.sawMessage("data\\gamevars.ini: maxFrameTime has a value of the wrong kind, default kept"));
  EXPECT_EQ(global->ScreenX, 640);
  EXPECT_STREQ(global->AspectRatio, "4:3");
  EXPECT_FLOAT_EQ(global->nearZ, 27.0f);
  EXPECT_EQ(global->maxFrameTime, 30);
}

TEST_F(SettingsFilesTest, MissingFilesLeaveTheDefaults) {
  CIniManager& ini = *global->getIniManager();
  AssertCapture asserts;
  registerInitSettings(ini, *global, link);
  EXPECT_FALSE(loadInitSettings(ini));
  EXPECT_TRUE(asserts.sawMessage("init.ini missing"));
  registerGameVarsSettings(ini, *global, link);
  EXPECT_FALSE(loadGameVarsSettings(ini));
  EXPECT_TRUE(asserts.sawMessage("data\\gamevars.ini missing"));
  deriveSettings(*global);
  EXPECT_EQ(global->ScreenX, 640);
  EXPECT_EQ(global->getFrameTime(), 33u);
  EXPECT_EQ(link.Init, 0);
}

TEST_F(SettingsFilesTest, InitIniSetsTheLanguageAndPackModes) {
  dir.writeFile("data/init.ini",
                "[Language]\nLanguage = <string> \"English\"\n[PackFile]\nInit = <int> 1\nFrontEnd = <int> 2\n"
                "Level = <int> 1\nComs = <int> 1\nAutoPack = <int> 1\nUseCompositeLevelPack = <int> 1\n");
  CIniManager& ini = *global->getIniManager();
  registerInitSettings(ini, *global, link);
  ASSERT_TRUE(loadInitSettings(ini));
  EXPECT_STREQ(global->Language, "English");
  EXPECT_EQ(link.Init, 1);
  EXPECT_EQ(link.FrontEnd, 2);
  EXPECT_EQ(link.Level, 1);
  EXPECT_EQ(link.Coms, 1);
  EXPECT_EQ(link.AutoPack, 1);
  EXPECT_EQ(link.UseCompositeLevelPack, 1);
}

// Without a language init.ini gives, every language path of the level would name no file
// (data\hudii\\hud1.tga): the first of data\languages.txt stands in, and the log says so.
TEST_F(SettingsFilesTest, ALanguageInitIniDoesNotGiveFallsBackToTheFirstListed) {
  dir.writeFile("data/languages.txt", "2\nfrench\nenglish\nend\n");
  struct Case {
    const char* initIni;  // null: no file
    const char* language;
  };
  const Case cases[] = {
      {nullptr, "french"},
      {"", "french"},
      {"[Language]\nLanguage = <string> \"Klingon\"\n", "french"},
      {"[Language]\nLanguage = <int> 7\n", "french"},
      {"[Language]\nLanguage = <string> \"English\"\n", "English"},
  };
  for (const Case& c : cases) {
    std::remove("data/init.ini");
    std::remove("quarnel.log");
    if (c.initIni) dir.writeFile("data/init.ini", c.initIni);
    AssertCapture asserts;
    CIniManager ini;
    registerInitSettings(ini, *global, link);
    loadInitSettings(ini);
    const std::string given = global->Language;
    link.ReadLanguages(global->Language);
    adoptListedLanguage(*global, link);
    EXPECT_STREQ(global->Language, c.language) << (c.initIni ? c.initIni : "no init.ini");
    const std::string log = dir.readFile("quarnel.log");
    const bool said = log.find("data\\languages.txt does not list: using its first, \"french\"") != std::string::npos;
    EXPECT_EQ(said, given != c.language) << (c.initIni ? c.initIni : "no init.ini") << log;
  }
}

TEST_F(SettingsFilesTest, PackModesOutOfRangeAreReportedAndReadAsLooseFiles) {
  dir.writeFile("data/init.ini",
                "[PackFile]\nInit = <int> 2147483647\nFrontEnd = <int> 2\nLevel = <int> -1\nComs = <int> 3\n"
                "AutoPack = <int> 2\nUseCompositeLevelPack = <int> 1\n");
  CIniManager& ini = *global->getIniManager();
  registerInitSettings(ini, *global, link);
  ASSERT_TRUE(loadInitSettings(ini));
  AssertCapture asserts;
  refuseOutOfRangePackSettings(link);
  EXPECT_EQ(link.Init, 0);
  EXPECT_EQ(link.FrontEnd, 2);
  EXPECT_EQ(link.Level, 0);
  EXPECT_EQ(link.Coms, 0);
  EXPECT_EQ(link.AutoPack, 0);
  EXPECT_EQ(link.UseCompositeLevelPack, 1);
  EXPECT_TRUE(asserts.sawMessage("data\\init.ini: PackFile Init 2147483647 is not 0 .. 2, 0 kept"));
  EXPECT_TRUE(asserts.sawMessage("data\\init.ini: PackFile Level -1 is not 0 .. 2, 0 kept"));
  EXPECT_TRUE(asserts.sawMessage("data\\init.ini: PackFile AutoPack 2 is not 0 .. 1, 0 kept"));
  EXPECT_EQ(asserts.count(), 4u);
}

}  // namespace settings_files_test
