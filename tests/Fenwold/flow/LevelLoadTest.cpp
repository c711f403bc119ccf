// LoadLevel and UnloadLevel over the sample level on the headless device: the managers
// registered, the level's pieces in place and gone again, the refused second load, the draw
// distance choices, the demo switches and the music switch.
#include "FEGameLink/FEGameLink.h"
#include "Fenwold/hud/ComsManager.h"
#include "Fenwold/flow/GameLogic.h"
#include "Fenwold/hud/HudManager.h"
#include "Fenwold/hud/MessageBar.h"
#include "Fenwold/lights/LightEffects.h"
#include "LevelLoadFixture.h"
#include "support/FileContents.h"
#include "utility/Log.h"
#include "Fenwold/flow/DemoFile.h"

#include "GameManagement/GameObjectManager.h"
#include "GameObjects/Water.h"
#include "Profiler/Profiler.h"
#include "ai/VisMgr.h"
#include "ai/WorldMgr.h"
#include "platform/crt/Crt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace level_load_test {

namespace {

using testing_support::AssertCapture;

TEST_F(LevelLoadTest, LoadsTheSampleLevelWithItsElevenManagersAndUnloadsItAll) {
  AssertCapture asserts;
  EXPECT_TRUE(LoadLevel());
  // Anything reported is a piece of the sample level the load could not find or build.
  for (const auto& f : asserts.failures()) ADD_FAILURE() << f.expression << " " << f.message;
  CGlobal* proj = getProjData();
  EXPECT_TRUE(proj->LevelLoaded);
  CGameObjectManager* objects = proj->getGameLogic()->theObjectManager;
  ASSERT_NE(objects, nullptr);
  for (std::uint32_t id : {0x01000000u, 0x82000000u, 0x81000000u, 0x02000000u, 0x03000000u, 0x83000000u,
                           0x04000000u, 0x06000000u, 0x05000000u, 0x84000000u, 0x07000000u})
    EXPECT_NE(objects->getResourceManager(id), nullptr) << std::hex << id;
  EXPECT_NE(objects->findInNameTable("vale test drop"), nullptr);
  // The pond comes from the script's Water block through the classes start-up registers.
  auto* pond = dynamic_cast<CWater*>(objects->findInNameTable("pond"));
  ASSERT_NE(pond, nullptr);
  EXPECT_EQ(pond->numLayers, 3);
  EXPECT_NE(pond->surfaceDisplayList, nullptr);
  CWorldMgr* world = proj->peekWorldMgr();
  ASSERT_NE(world, nullptr);
  EXPECT_TRUE(world->d_playerActive);
  // One HUD for the one player; the coms tables of the level's first mission.
  EXPECT_EQ(hudCount(), 1u);
  EXPECT_NE(HudGetMessageBar()->smallFontPage(), -1);
  EXPECT_STREQ(comsState().missionPath, "data\\sampleworld\\vale\\mission1");
  // The ten flare sprites, pre-transformed with one texture, and the buffer they are drawn from.
  for (std::uint32_t m : lensFlareState().materials) {
    ASSERT_NE(m, NO_STATEBLOCK_HANDLE);
    EXPECT_EQ(GetSB(m)->GMaterial->FVFFormat.D3DFlags, LENS_FLARE_FVF);
  }
  EXPECT_NE(D3DCore.DynamicVBFor(lensFlareState().vertexBuffer), nullptr);
  EXPECT_EQ(proj->getGameLogic()->players[3].cameraRig.getFreeFlyMode()->m_savedPosition.z, 4000.0f);
  EXPECT_TRUE(CLightManager::GetInstance()->IsLightingEnabled());
  EXPECT_TRUE(theProfiler.isStarted());
  // The pond's material is the level's scrolling water, and the level's folder is searched
  // first for textures.
  const RiverMaterial& river = riverMaterial();
  EXPECT_NE(river.stateBlock, 0xFFFFFFFFu);
  EXPECT_EQ(river.layer[0], 0x000u);
  EXPECT_EQ(river.layer[1], 0x001u);
  EXPECT_STREQ(D3DCore.OverridePaths[0], "data\\sampleworld\\vale\\");
  EXPECT_STREQ(D3DCore.OverridePaths[1], "");

  UnloadLevel();
  for (std::uint32_t m : lensFlareState().materials) EXPECT_EQ(m, NO_STATEBLOCK_HANDLE);
  EXPECT_FALSE(proj->LevelLoaded);
  EXPECT_EQ(proj->peekWorldMgr(), nullptr);
  EXPECT_EQ(proj->getGameLogic()->theObjectManager, nullptr);
  EXPECT_FALSE(CLightManager::GetInstance()->IsLightingEnabled());
  EXPECT_FALSE(theProfiler.isStarted());
  EXPECT_EQ(HudGetMessageBar()->smallFontPage(), -1);  // the HUD's pages are freed

  // A second round: nothing of the first stands in the way (ASan sees any leak).
  EXPECT_TRUE(LoadLevel());
  UnloadLevel();
  UnloadLevel();  // nothing loaded: nothing happens
  EXPECT_EQ(HudGetMessageBar()->smallFontPage(), -1);
}

// The mission's letter the settings hold (the front end's Save screen exports it) names the
// files the load reads: the second mission's own level file (the night's moon), its search
// paths (its pictures first) and its coms; the settings' empty mission is the plain files again.
TEST_F(LevelLoadTest, TheSettingsMissionLetterNamesTheLevelFilesTheLoadReads) {
  AssertCapture asserts;
  CGlobal* proj = getProjData();
  std::snprintf(proj->currentmissionext, sizeof proj->currentmissionext, "%s", "B");
  ASSERT_TRUE(LoadLevel());
  for (const auto& f : asserts.failures()) ADD_FAILURE() << f.expression << " " << f.message;
  EXPECT_STREQ(D3DCore.OverridePaths[0], "data\\sampleworld\\vale\\night\\");
  EXPECT_STREQ(D3DCore.OverridePaths[1], "data\\sampleworld\\vale\\");
  EXPECT_STREQ(comsState().missionPath, "data\\sampleworld\\vale\\mission3");
  LightEffectProperties moon;
  proj->peekWorldMgr()->getSunProperties(&moon);
  EXPECT_LT(moon.diffuse[0] + moon.diffuse[1] + moon.diffuse[2], 1.5f);
  UnloadLevel();

  std::snprintf(proj->currentmissionext, sizeof proj->currentmissionext, "%s", "");
  ASSERT_TRUE(LoadLevel());
  EXPECT_STREQ(D3DCore.OverridePaths[0], "data\\sampleworld\\vale\\");
  EXPECT_STREQ(comsState().missionPath, "data\\sampleworld\\vale\\mission1");
  LightEffectProperties sun;
  proj->peekWorldMgr()->getSunProperties(&sun);
  EXPECT_GT(sun.diffuse[0] + sun.diffuse[1] + sun.diffuse[2], 2.5f);
  UnloadLevel();
}

// The day and the night share the valley's height-map cache but not its sun: whichever loads
// first, the day's shadows (every model's sunlight, the water's colour) are the day's, and the
// cache a day load leaves behind is the one a fresh day load makes. Building the other sun's
// map again is an ordinary road of a folder played in: it reports no assertion.
TEST_F(LevelLoadTest, EachMissionsHeightMapHasTheShadowsOfItsOwnSun) {
  AssertCapture asserts;
  CGlobal* proj = getProjData();
  const std::string cache =
      dir.path() + (proj->terrainDetail == 1 ? "/data/sampleworld/vale/heightmap_hi.dat" : "/data/sampleworld/vale/heightmap.dat");
  struct Load {
    std::vector<std::uint16_t> shadows;
    std::string cache;
  };
  auto load = [&](const char* mission) {
    std::snprintf(proj->currentmissionext, sizeof proj->currentmissionext, "%s", mission);
    Load out;
    EXPECT_TRUE(LoadLevel());
    if (CAIMap* map = proj->peekWorldMgr() ? proj->peekWorldMgr()->getAIMap() : nullptr)
      for (std::uint32_t i = 0; i < map->d_playAreaW * map->d_playAreaW; ++i) out.shadows.push_back(map->cells()[i].d_shadowDepth);
    UnloadLevel();
    out.cache = testing_support::fileContents(cache);
    return out;
  };
  const Load freshDay = load("A");
  ASSERT_FALSE(freshDay.shadows.empty());
  const Load night = load("B");
  EXPECT_NE(night.shadows, freshDay.shadows) << "the moon casts the day's shadows";
  const Load dayAfterNight = load("A");
  EXPECT_EQ(dayAfterNight.shadows, freshDay.shadows);
  EXPECT_TRUE(dayAfterNight.cache == freshDay.cache) << "the day's cache after a night differs from a fresh day's";
  for (const auto& f : asserts.failures()) ADD_FAILURE() << f.expression << " " << f.message;
  std::snprintf(proj->currentmissionext, sizeof proj->currentmissionext, "%s", "");
}

// Each level has one object manager, made by the level's game logic and owned by it: the
// objects of a restart stay in it, and the level's end takes it with the game logic, so the
// next level starts with a new one and nothing of the old is reachable.
TEST_F(LevelLoadTest, TheGameLogicMakesOneObjectManagerPerLevelAndTakesItAlong) {
  CGlobal* proj = getProjData();
  for (int level = 0; level < 2; ++level) {
    SCOPED_TRACE(level);
    ASSERT_TRUE(LoadLevel());
    CGameLogic* logic = proj->getGameLogic();
    CGameObjectManager* objects = logic->theObjectManager;
    ASSERT_NE(objects, nullptr);
    EXPECT_TRUE(logic->ownsObjectManager());
    // No other was made after it: every constructor takes the global name.
    EXPECT_EQ(::theObjectManager, objects);
    EXPECT_EQ(proj->getObjectManager(), objects);
    EXPECT_EQ(proj->getGameObjectRegistry(), static_cast<CNetworkObjectFactory*>(objects));
    ASSERT_NE(objects->findInNameTable("vale test drop"), nullptr);

    ASSERT_TRUE(proj->peekWorldMgr()->restartLevel());
    EXPECT_EQ(proj->getGameLogic(), logic);
    EXPECT_EQ(logic->theObjectManager, objects);
    EXPECT_EQ(::theObjectManager, objects);
    EXPECT_NE(objects->findInNameTable("vale test drop"), nullptr);

    UnloadLevel();
    EXPECT_EQ(::theObjectManager, nullptr);
    EXPECT_EQ(proj->getGameLogic()->theObjectManager, nullptr);
  }
}

// A restart starts the machine where the load did, however many random numbers the play
// before it drew (the objects a restart removes draw as many as play left them): the spawn
// points keep the load's order, and the first chosen is the load's first.
TEST_F(LevelLoadTest, ARestartKeepsTheLoadsSpawnOrderWhateverPlayDrewBefore) {
  ASSERT_TRUE(LoadLevel());
  CMultiplayerInfo& rules = getProjData()->getGameLogic()->multiplayerInfo;
  ASSERT_GT(rules.getNumSpawnPoints(), 1u);
  const std::vector<TSpawnPoint> loaded = rules.d_spawnPoints;
  for (int drawn : {1, 2, 3, 5}) {
    SCOPED_TRACE(drawn);
    for (int i = 0; i < drawn; ++i) crt::rand();
    crt::srand(0);  // as the game flow seeds a restart, before the objects go
    for (int i = 0; i < drawn; ++i) crt::rand();
    ASSERT_TRUE(getProjData()->peekWorldMgr()->restartLevel());
    ASSERT_EQ(rules.getNumSpawnPoints(), loaded.size());
    for (std::size_t i = 0; i < loaded.size(); ++i) {
      EXPECT_EQ(rules.d_spawnPoints[i].x, loaded[i].x) << i;
      EXPECT_EQ(rules.d_spawnPoints[i].y, loaded[i].y) << i;
    }
  }
}

// The machine's radio lines (the hints, the auto-aim announcements, the low-health warning)
// are in memory once the level is in: asked for as the coms manager asks for a vital
// message's sample while the level plays (disk loads refused then), each is found, none read.
TEST_F(LevelLoadTest, TheMachinesRadioLinesArePrecachedWithTheLevel) {
  ASSERT_TRUE(LoadLevel());
  audio.ErrorOnAudioLoad = true;
  for (const char* name : {"UseReEnergiser.wav", "UsePickups.wav", "UseSecondaries.wav", "UseManoeuvre.wav",
                           "AutoAimOn.wav", "AutoAimOff.wav", "warn10.wav"}) {
    AssertCapture asserts;
    const std::string path = std::string("data\\coms\\samples\\english\\") + name;
    const AudioFileHandle h = audio.loadSample(path.c_str(), 1);
    EXPECT_NE(h, INVALID_AUDIO_MANAGER_FILE_HANDLE) << name;
    EXPECT_FALSE(asserts.sawExpression("!ErrorOnAudioLoad")) << name << " was read from disk during play";
    if (h != INVALID_AUDIO_MANAGER_FILE_HANDLE) audio.releaseSample(h);
  }
  audio.ErrorOnAudioLoad = false;
  UnloadLevel();
}

TEST_F(LevelLoadTest, ASecondLoadIsReportedAndBuildsNothingOverTheLiveLevel) {
  ASSERT_TRUE(LoadLevel());
  CGlobal* proj = getProjData();
  CWorldMgr* world = proj->peekWorldMgr();
  CGameObjectManager* objects = proj->getGameLogic()->theObjectManager;
  AssertCapture asserts;
  EXPECT_FALSE(LoadLevel());
  EXPECT_TRUE(asserts.sawMessage("getProjData().LevelLoaded == false"));
  EXPECT_EQ(proj->peekWorldMgr(), world);
  EXPECT_EQ(proj->getGameLogic()->theObjectManager, objects);
  EXPECT_NE(objects->findInNameTable("vale test drop"), nullptr);
}

struct DrawDistanceCase {
  std::int32_t setting;
  bool limitOn;
  float fade, draw;
  bool reported;
};

// One case per setting: each loads the whole level, and four loads in one case made it one
// of the longest in the suite.
class DrawDistanceTest : public LevelLoadTest, public ::testing::WithParamInterface<DrawDistanceCase> {};

TEST_P(DrawDistanceTest, SettingSetsTheVisibilityLimits) {
  const DrawDistanceCase& c = GetParam();
  feLink().DrawDistance = c.setting;
  AssertCapture asserts;
  ASSERT_TRUE(LoadLevel());
  const CVisMgr* vis = getProjData()->peekWorldMgr()->d_pVisMgr;
  EXPECT_EQ(vis->d_limitOn, c.limitOn);
  EXPECT_EQ(vis->d_fadeLimit, c.fade);
  EXPECT_EQ(vis->d_drawLimit, c.draw);
  EXPECT_EQ(asserts.sawMessage("Invalid FELink draw distance setting"), c.reported);
  UnloadLevel();
}
INSTANTIATE_TEST_SUITE_P(Settings, DrawDistanceTest,
                         ::testing::Values(DrawDistanceCase{0, true, 13000.0f, 15000.0f, false},
                                           DrawDistanceCase{1, true, 22000.0f, 25000.0f, false},
                                           DrawDistanceCase{2, false, 8000.0f, 10000.0f, false},
                                           DrawDistanceCase{3, false, 8000.0f, 10000.0f, true}));

// Both demo switches set (a slip in the settings file): the stored demo is what the player
// wanted to watch. It is played and kept byte for byte, and the dropped switch is named.
TEST_F(LevelLoadTest, RecordAndPlayTogetherPlayTheStoredDemoAndKeepIt) {
  CGlobal* proj = getProjData();
  MakeDemoFileName();
  std::string demoPath = proj->demoFileName;
  std::replace(demoPath.begin(), demoPath.end(), '\\', '/');
  const std::string stored = dir.readFile(demoPath);
  ASSERT_FALSE(stored.empty()) << demoPath;
  proj->recordDemo = 1;
  proj->playDemo = 1;
  keepLogInMemory(true);
  ASSERT_TRUE(LoadLevel());
  EXPECT_EQ(proj->recordDemo, 0);
  EXPECT_TRUE(g_playingDemo);
  EXPECT_FALSE(g_writingDemo);
  EXPECT_TRUE(getDemoFile().isPlaying());
  for (int frame = 0; frame < 60; ++frame) InGameFrame();
  UnloadLevel();
  getDemoFile().close();
  const std::string log = memoryLogContents();
  keepLogInMemory(false);
  resetLog();
  EXPECT_NE(log.find("recordDemo dropped"), std::string::npos) << log;
  EXPECT_EQ(dir.readFile(demoPath), stored);
}

// A recording keeps the weapon lists the machine was armed with, and its replay arms the
// machine with them whatever the replaying game's settings hold (the armoury's choice of a
// front-end game, gameconfig.txt's lists of a bypassed one); a demo recorded without them
// (the sample world's) replays with the settings' lists.
TEST_F(LevelLoadTest, AReplayIsArmedWithTheWeaponsItsRecordingKept) {
  readSettingsBlock();
  CGlobal* proj = getProjData();
  MakeDemoFileName();
  auto mechWeapon1 = [&] {
    char value[300] = "";
    const CBlock* mech = proj->playerWeaponsBlock(false);
    return mech && mech->parseString("MechWeapon1", value, sizeof value) ? std::string(value) : std::string();
  };
  const std::string settings = mechWeapon1();
  const std::string chosen = "data\\weapons\\player_swarm.txt";
  ASSERT_FALSE(settings.empty());
  ASSERT_NE(settings, chosen);
  CBlock* mech = proj->playerWeaponsBlock(false);
  ASSERT_TRUE(mech->setString("MechWeapon1", chosen.c_str()));

  proj->recordDemo = 1;
  ASSERT_TRUE(LoadLevel());
  for (int frame = 0; frame < 30; ++frame) InGameFrame();
  UnloadLevel();
  ASSERT_TRUE(proj->playerWeaponsBlock(false)->setString("MechWeapon1", settings.c_str()));

  proj->playDemo = 1;
  ASSERT_TRUE(LoadLevel());
  EXPECT_TRUE(getDemoFile().isPlaying());
  EXPECT_EQ(mechWeapon1(), chosen);
  for (int frame = 0; frame < 30 && getDemoFile().isPlaying(); ++frame) InGameFrame();
  EXPECT_TRUE(getDemoFile().isPlaying()) << "the steps after the weapons did not replay";
  UnloadLevel();
  getDemoFile().close();

  // Played without a demo, and with an old one: the settings' own lists.
  ASSERT_TRUE(LoadLevel());
  EXPECT_EQ(mechWeapon1(), settings);
  UnloadLevel();
  std::string demoPath = proj->demoFileName;
  std::replace(demoPath.begin(), demoPath.end(), '\\', '/');
  dir.writeFile(demoPath, testing_support::fileContents(std::string(QUARNEL_GAME_FOLDER) + "/" + demoPath));
  proj->playDemo = 1;
  ASSERT_TRUE(LoadLevel());
  EXPECT_TRUE(getDemoFile().isPlaying());
  EXPECT_EQ(mechWeapon1(), settings);
  UnloadLevel();
  getDemoFile().close();
}

// A demo that cannot be played is said in one line that names it. The title's demo then ends
// its mission at once, as its end record would, so that the title comes back; any other
// replay leaves the mission to the live controls.
TEST_F(LevelLoadTest, ADemoThatCannotBePlayedIsSaidByNameAndTheTitlesDemoEndsItsMission) {
  CGlobal* proj = getProjData();
  MakeDemoFileName();
  std::string demoPath = proj->demoFileName;
  std::replace(demoPath.begin(), demoPath.end(), '\\', '/');
  struct Case {
    const char* name;
    const char* contents;  // null: no file
    const char* fault;
  } cases[] = {
      {"missing", nullptr, "it is missing"},
      {"not a demo", "a text file where the demo should be, long enough for a header", "it is not a demo"},
      {"too short", "\xDA\xCE\x9D\x10", "it is not a demo"},
  };
  for (const Case& c : cases) {
    for (bool rolling : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (rolling ? ", the title's demo" : ", a replay"));
      std::remove(demoPath.c_str());
      if (c.contents) dir.writeFile(demoPath, c.contents);
      feLink().DemoReplay = rolling;
      proj->playDemo = 1;
      AssertCapture asserts;
      keepLogInMemory(true);
      ASSERT_TRUE(LoadLevel());
      const std::string log = memoryLogContents();
      keepLogInMemory(false);
      resetLog();
      EXPECT_FALSE(getDemoFile().isPlaying());
      EXPECT_NE(log.find(std::string("the demo ") + proj->demoFileName + " cannot be played: " + c.fault),
                std::string::npos)
          << log;
      EXPECT_TRUE(asserts.failures().empty()) << asserts.failures().front().expression;
      EXPECT_EQ(proj->peekWorldMgr()->d_levelOver, rolling);
      UnloadLevel();
      feLink().DemoReplay = false;
    }
  }
}

TEST_F(LevelLoadTest, InGameMusicFollowsPlayMusic) {
  CFEGameLink& link = feLink();
  link.InGameMusic = "data\\sampleworld\\vale\\wind.wav";
  getProjData()->PlayMusic = 0;
  startInGameMusic();
  pauseInGameMusic();
  EXPECT_EQ(link.musicKind, 0);
  EXPECT_EQ(link.musicHandle, -1);

  getProjData()->PlayMusic = 1;
  startInGameMusic();
  EXPECT_EQ(link.musicKind, 1);
  pauseInGameMusic();
  resumeInGameMusic();
  stopInGameMusic();
  EXPECT_EQ(link.musicKind, 0);
  EXPECT_EQ(link.musicHandle, -1);

  AssertCapture asserts;
  link.SoundtrackIndex = 2;
  startInGameMusic();
  EXPECT_TRUE(asserts.sawExpression("false"));
}

}  // namespace

namespace {

// One load of an auto-pack run's first step, recording a demo: the run that level_load_order.py
// traces (every file opened or removed, in order). On its own it checks what the trace needs.
TEST_F(LevelLoadTest, AutoPackFirstStepWhileRecordingRemovesTheLimitsFileAndOpensTheDemo) {
  CFEGameLink& link = feLink();
  link.AutoPack = 1;
  link.autoPackPasses = 2;
  link.currentAutoPackStep = 1;
  CGlobal* proj = getProjData();
  proj->recordDemo = 1;
  std::snprintf(proj->demoFileName, sizeof proj->demoFileName, "%s", "data\\demos\\order.dmo");
  ASSERT_TRUE(dir.exists("data/sampleworld/vale/collision_init_.txt"));
  ASSERT_TRUE(LoadLevel());
  EXPECT_EQ(link.TerrainDetail, 0);
  EXPECT_TRUE(g_writingDemo);
  UnloadLevel();
}

}  // namespace

}  // namespace level_load_test
