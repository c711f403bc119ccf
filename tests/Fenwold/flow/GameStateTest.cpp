// The game-state machine driven pass by pass with a scripted front end: the states it walks
// through, the movies it skips or lets keys end, the relaunch with Reboot, the pause of the
// mission timer, a restart that is a fresh start and a demo replay's random seed, the doors'
// black strips, the movie screen in a built front-end pack and the answers it does not expect.
#include "D3DCore8/D3DCore.h"
#include "FEGameLink/Relaunch.h"
#include "winfile/BaseFile.h"
#include "Fenwold/flow/DemoFile.h"
#include "Fenwold/flow/FrontEndMovies.h"
#include "Fenwold/flow/GameFlow.h"
#include "Fenwold/flow/GameLogic.h"
#include "Fenwold/flow/GameStates.h"
#include "Fenwold/hud/HudManager.h"
#include "Fenwold/flow/InGameFrame.h"
#include "Fenwold/flow/WorldDigest.h"
#include "GameManagement/GameObjectManager.h"
#include "GameObjects/GameObjectBase.h"
#include "utility/LList.h"
#include "LevelLoadFixture.h"
#include "ScriptedFrontEnd.h"
#include "R3Adudez/SceneCore.h"
#include "WinCore/WinCore.h"
#include "platform/com/Com.h"
#include "platform/dinput/HeadlessInput.h"
#include "utility/InputDevices.h"
#include "utility/InputSetup.h"
#include "platform/win32/Win32Clock.h"
#include "platform/win32/Win32Kernel.h"
#include "platform/win32/PathMap.h"
#include "support/FileContents.h"
#include "utility/CpuInfo.h"
#include "ai/WorldMgr.h"

#include "support/VirtualProcessor.h"

#include <gtest/gtest.h>

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace game_state_test {

namespace {

using testing_support::AssertCapture;

// The main menu's answers, one a pass; 1 (stay) once they run out.
std::deque<std::int32_t> g_menuAnswers;
const MainMenuOps SCRIPTED_MENU = {[] {}, [] {
                                     if (g_menuAnswers.empty()) return 1;
                                     const std::int32_t answer = g_menuAnswers.front();
                                     g_menuAnswers.pop_front();
                                     return answer;
                                   }};

class GameStateTest : public LevelLoadTest {
 protected:
  void SetUp() override {
    LevelLoadTest::SetUp();
    platform::setClock(&clock);
    detectCPUWith(virtualProcessor());
    // The device started its frame clock on the real counter: restart it on the virtual one.
    readTimeStampCounter(D3DCore.TimeStampStart);
    D3DCore.UpdateAnimTime();
    resetGameFlowState();
    resetFrontEndScript();
    resetInGameFrameState();
    g_menuAnswers.clear();
    setMainMenuOps(SCRIPTED_MENU);
  }
  // The window's keyboard on the headless input, empty: the keys a test presses are read as
  // the game reads them.
  static void openHeadlessKeyboard() {
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    platform::dinput::headlessInput().reset();
    HWND window;
    WinCore::getHandles(&window, nullptr);
    ASSERT_TRUE(keyboardInit(window, 10, nullptr));
    ASSERT_TRUE(keyboardAcquire());
  }
  void TearDown() override {
    // A level unloaded while a demo plays leaves its playback open (the game flow closes it):
    // the next case's level-ready state would take it for a demo and start the mission.
    getDemoFile().close();
    // The engines the link loaded hold device resources; shut-down unloads them likewise.
    unloadFrontEndEngines();
    resetCPUInfo();
    readTimeStampCounter(D3DCore.TimeStampStart);
    platform::resetClock();
    resetGameFlowState();
    resetFrontEndScript();
    resetInGameFrameState();
    resetMainMenuOps();
    g_menuAnswers.clear();
    LevelLoadTest::TearDown();
  }

  // Runs passes until the machine exits or maxPasses; the states seen, each once per stay.
  std::vector<std::int32_t> run(int maxPasses, bool* exited = nullptr) {
    std::vector<std::int32_t> seen = {gameFlowState().state};
    bool stayed = true;
    for (int i = 0; i < maxPasses && stayed; ++i) {
      clock.advance(FRAME_MS);
      stayed = GameFrame();
      if (gameFlowState().state != seen.back()) seen.push_back(gameFlowState().state);
    }
    if (exited) *exited = !stayed;
    return seen;
  }

  // Passes until the state is reached (or maxPasses); true when it was.
  bool runUntil(std::int32_t state, int maxPasses = 2000) {
    for (int i = 0; i < maxPasses; ++i) {
      if (gameFlowState().state == state) return true;
      clock.advance(FRAME_MS);
      if (!GameFrame()) return false;
    }
    return gameFlowState().state == state;
  }

  static constexpr DWORD FRAME_MS = 16;
  // The sample disclaimer shows for six seconds, unless a key is pressed.
  static constexpr int DISCLAIMER_PASSES = 6000 / FRAME_MS + 50;

  // The main doors as the front-end start loads them, for tests that begin past it.
  void loadMainDoors() {
    CFEGameLink& link = feLink();
    link.LoadSettingsFiles(0);
    link.InitLoadingDoors("data\\frontend\\main_frontend\\doorsmain.fe", &link, &DoorsFE, false);
  }
  // The world after each logic step of the given passes in the mission: its digest, and
  // each object's record (for the report of where two runs part).
  std::vector<std::string> missionStart(int passes) {
    std::vector<std::string> steps;
    CGameLogic* logic = getProjData()->getGameLogic();
    for (int pass = 0; pass < passes; ++pass) {
      const std::uint32_t before = logic->stepsRun;
      clock.advance(FRAME_MS);
      EXPECT_TRUE(GameFrame());
      if (logic->stepsRun == before) continue;
      CGameObjectManager& objects = *logic->theObjectManager;
      std::ostringstream world;
      world << std::hex << worldDigest(objects) << std::dec;
      for (LList* list : {objects.activeObjects, objects.partialObjects, objects.updateLastObjects,
                          objects.sleepingObjects, objects.scriptObjects})
        for (LListElement* e = list ? list->pHead : nullptr; e; e = e->next) {
          CGameObject& object = *static_cast<CGameObject*>(e->pData);
          Vector3 at;
          object.GetCurrentPosition(at);
          world << "\n  " << std::hex << object.GetType() << std::dec << " " << object.getResourceHandle() << " ("
                << at.x << ", " << at.y << ", " << at.z << ") health " << object.d_health;
        }
      steps.push_back(world.str());
    }
    return steps;
  }
  // Reboot's relaunch round with the user's settings file as the folder holds it.
  void startALevelWithReboot(const std::string& playersFile);
  platform::VirtualClock clock{1000};
};

TEST_F(GameStateTest, FrontEndRoadThroughALevelAndBackToTheMainMenu) {
  FrontEndScript& fe = frontEndScript();
  fe.movieLengthMs = 300;
  g_menuAnswers = {1, 2, 0};
  fe.ingameFrontend = {false, false, true};  // two passes of play, then the menu
  fe.ingameState = {1, 5};
  bool exited = false;
  const std::vector<std::int32_t> road = run(5000, &exited);
  const std::vector<std::int32_t> expected = {0, 1, 2, 3, 4, 6, 8, 9, 10, 11, 12, 13, 15, 14, 16, 17, 18, 9, 10};
  EXPECT_EQ(road, expected);
  EXPECT_TRUE(exited);  // the main menu's 0
  EXPECT_EQ(inGameFrameState().passes, 2u);
  EXPECT_FALSE(getProjData()->LevelLoaded);  // left for the main menu
}

TEST_F(GameStateTest, TheMainMenuIsTheLinksMainScriptInTheInGameEngine) {
  resetMainMenuOps();
  loadMainDoors();
  gameFlowState().state = GAMESTATE_MAIN_MENU_LOAD;
  EXPECT_EQ(run(20), (std::vector<std::int32_t>{9, 10}));
  EXPECT_TRUE(IngameFE.IsInitialised());
  EXPECT_EQ(feLink().MainEngine, &IngameFE);
  std::int32_t title = -1;
  ASSERT_TRUE(IngameFE.FindScreen("GameStart", &title));
  EXPECT_EQ(IngameFE.CurrentScreen, title);
}

// Left alone, the sample title starts the rolling demo: the demo's settings file chooses the
// weapons and the control style, the level plays the sample demo back step by step until the
// mission is won or the demo ends, and the game comes back to the title with the player's
// keys, style and step rule, and the recording switch for the player's next mission.
TEST_F(GameStateTest, LeftAloneTheTitlePlaysTheRollingDemoAndComesBackToIt) {
  resetMainMenuOps();
  loadMainDoors();
  CGlobal* proj = getProjData();
  CFEGameLink& link = feLink();
  const std::int32_t variableUpdate = proj->variableUpdate;
  proj->recordDemo = 1;
  ASSERT_NE(variableUpdate, 0);
  AssertCapture asserts;

  gameFlowState().state = GAMESTATE_MAIN_MENU_LOAD;
  ASSERT_TRUE(runUntil(GAMESTATE_MAIN_MENU, 5));
  // The player's keyboard-and-mouse keys as the title read them, and the demo's, the default
  // ones (the sample's are alike; MainFrontEndSetupTest swaps keys that differ).
  const std::vector<std::uint32_t> playersKeys(&link.KeyTable[0][0][0], &link.KeyTable[0][0][0] + 2 * 18);
  const std::vector<std::uint32_t> demoKeys(&link.DefaultKeyTable[0][0][0], &link.DefaultKeyTable[0][0][0] + 2 * 18);
  std::int32_t title = -1;
  ASSERT_TRUE(IngameFE.FindScreen("GameStart", &title));
  EXPECT_EQ(IngameFE.CurrentScreen, title);
  // Nine seconds on the title are not yet idle enough (each pass also waits out its frame).
  for (const DWORD onTitle = timeGetTime(); timeGetTime() - onTitle < 9000;) {
    clock.advance(FRAME_MS);
    ASSERT_TRUE(GameFrame());
  }
  EXPECT_EQ(gameFlowState().state, GAMESTATE_MAIN_MENU);
  ASSERT_TRUE(runUntil(GAMESTATE_LEVEL_PREPARE, 200));
  // The settings the front end left give the player a style of their own, other than the demo's.
  link.PlayerControlStyle[0] = 2;
  EXPECT_TRUE(link.RollingDemo);
  EXPECT_EQ(link.DemoControlStyle, 5);  // from data\sampleworld\vale\demoA000_25.dmx

  ASSERT_TRUE(runUntil(GAMESTATE_IN_GAME, 200));
  const CDemoFile& demo = getDemoFile();
  EXPECT_TRUE(demo.isPlaying());
  EXPECT_EQ(proj->playDemo, 1);
  EXPECT_TRUE(link.DemoReplay);
  EXPECT_EQ(link.PlayerControlStyle[0], 5);
  EXPECT_EQ(proj->variableUpdate, 0);
  // The first mission's own demo (its letter A), under the name of the terrain detail the
  // first run chose.
  const std::string demoName = proj->demoFileName;
  EXPECT_EQ(demoName.rfind("data\\sampleworld\\vale\\demoA000_", 0), 0u) << demoName;
  EXPECT_EQ(std::vector<std::uint32_t>(&link.KeyTable[0][0][0], &link.KeyTable[0][0][0] + 2 * 18), demoKeys);

  // The demo plays until the mission is won (its shots bring the target down) or, at the
  // latest, its end mark after 300 steps ends it as won; the game then leaves it.
  ASSERT_TRUE(runUntil(GAMESTATE_IN_GAME_MENU, 3000));
  CWorldMgr* world = proj->peekWorldMgr();
  ASSERT_NE(world, nullptr);
  EXPECT_TRUE(world->d_levelOver);
  EXPECT_FALSE(world->d_levelFailed);
  EXPECT_GE(proj->getGameLogic()->stepsRun, 120u);  // past the demo's first shots
  EXPECT_LE(proj->getGameLogic()->stepsRun, 302u);

  ASSERT_TRUE(runUntil(GAMESTATE_MAIN_MENU, 1000));
  EXPECT_FALSE(demo.isPlaying());
  EXPECT_EQ(IngameFE.CurrentScreen, title);
  EXPECT_FALSE(link.RollingDemo);
  EXPECT_FALSE(link.DemoReplay);
  EXPECT_EQ(proj->playDemo, 0);
  EXPECT_EQ(proj->recordDemo, 1);  // the demo recorded nothing, and took nothing from the next mission
  proj->recordDemo = 0;
  EXPECT_EQ(link.PlayerControlStyle[0], 2);
  EXPECT_EQ(proj->variableUpdate, variableUpdate);
  EXPECT_EQ(std::vector<std::uint32_t>(&link.KeyTable[0][0][0], &link.KeyTable[0][0][0] + 2 * 18), playersKeys);
  // The headless device and the first run's settings have reports of their own; none may be
  // about the demo or its settings.
  for (const auto& f : asserts.failures()) {
    const std::string text = f.expression + " " + f.message;
    EXPECT_EQ(text.find("emo"), std::string::npos) << text;
  }
}

TEST_F(GameStateTest, OutrosFromTheMainMenuAndFromTheEndOfTheCampaign) {
  FrontEndScript& fe = frontEndScript();
  loadMainDoors();
  gameFlowState().state = GAMESTATE_MAIN_MENU;
  g_menuAnswers = {8};
  std::vector<std::int32_t> road = run(400);
  EXPECT_EQ(road, (std::vector<std::int32_t>{10, 19, 20, 10}));

  resetGameFlowState();
  gameFlowState().state = GAMESTATE_IN_GAME_MENU;
  gameFlowState().missionEndPhase = 1;  // the in-game front end shows the results
  fe.ingameState = {10, 1, 1};
  road.clear();
  road.push_back(gameFlowState().state);
  for (int i = 0; i < 400 && road.size() < 4; ++i) {
    clock.advance(FRAME_MS);
    GameFrame();
    if (gameFlowState().state != road.back()) road.push_back(gameFlowState().state);
  }
  EXPECT_EQ(road, (std::vector<std::int32_t>{16, 19, 20, 16}));
  EXPECT_EQ(gameFlowState().missionEndPhase, 2);
}

TEST_F(GameStateTest, LaunchModesOfALeftLevelSkipTheMovies) {
  for (std::int32_t mode : {1, 2, 4, 5}) {
    resetGameFlowState();
    resetFrontEndScript();
    resetFELink();
    feLink().FrontEndReturnCode = mode;
    g_menuAnswers = {0};
    gameFlowState().state = GAMESTATE_FRONTEND_START;  // past the disclaimer
    EXPECT_EQ(run(50), (std::vector<std::int32_t>{2, 7, 9, 10})) << mode;
    for (const std::string& call : frontEndScript().trace)
      EXPECT_EQ(call.find("startFrontendVideo"), std::string::npos) << mode << " " << call;
  }
}

TEST_F(GameStateTest, AKeyHeldWhenAnIntroStartsDoesNotSkipItButANewPressDoes) {
  FrontEndScript& fe = frontEndScript();
  fe.movieLengthMs = 100000;
  // The logo movie ends with a key held: the first intro starts with the latch set.
  gameFlowState().state = GAMESTATE_LOGO_MOVIE;
  feLink().LogoSkip = 1;
  startFrontendVideo("data\\frontend\\cgplayed_01.wmv", false, 0, 0);
  const auto frameWithKey = [](bool down) {
    if (down) ++WinCore.charCounts['x'];
    GameFrame();
  };
  frameWithKey(true);
  ASSERT_EQ(gameFlowState().state, GAMESTATE_INTRO1_MOVIE);
  EXPECT_TRUE(gameFlowState().keyReleaseLatch);
  for (int i = 0; i < 3; ++i) frameWithKey(true);
  EXPECT_EQ(gameFlowState().state, GAMESTATE_INTRO1_MOVIE);  // still the same press
  frameWithKey(false);  // let go
  EXPECT_EQ(gameFlowState().state, GAMESTATE_INTRO1_MOVIE);
  frameWithKey(true);  // pressed again
  EXPECT_EQ(gameFlowState().state, GAMESTATE_INTRO2_MOVIE);
}

TEST_F(GameStateTest, AutoPackEndsEveryMovieOnItsFirstPass) {
  feLink().AutoPack = 1;
  frontEndScript().movieLengthMs = 100000;
  g_menuAnswers = {0};
  EXPECT_EQ(run(DISCLAIMER_PASSES + 50), (std::vector<std::int32_t>{0, 1, 2, 3, 4, 6, 8, 9, 10}));
}

// In a fresh folder and in one where a player's saved settings already lie under their own
// spelling of the name: the game writes whichever file it finds, and so does this test read.
TEST_F(GameStateTest, StartingALevelWithRebootCarriesReturnCodeThreeIntoTheRelaunchedRunOnce) {
  for (const char* playersFile : {"", "Persist2.txt", "PERSIST2.TXT"}) {
    SCOPED_TRACE(playersFile);
    startALevelWithReboot(playersFile);
  }
}

void GameStateTest::startALevelWithReboot(const std::string& playersFile) {
  namespace fs = std::filesystem;
  std::vector<fs::path> earlier;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir.path() + "/data"))
    if (strcasecmp(entry.path().filename().c_str(), "persist2.txt") == 0) earlier.push_back(entry.path());
  for (const fs::path& file : earlier) fs::remove(file);
  if (!playersFile.empty()) dir.writeFile("data/" + playersFile, dir.readFile("data/gameconfig.txt"));
  const auto settings = [this] {
    return testing_support::fileContents(platform::hostPath(dir.path() + "/data/persist2.txt"));
  };
  resetFELink();
  resetGameFlowState();
  RelaunchRequested = false;

  feLink().LoadSettingsFiles(0);
  gameFlowState().state = GAMESTATE_MAIN_MENU;
  feLink().Reboot = 1;
  g_menuAnswers = {2};
  AssertCapture asserts;
  EXPECT_FALSE(GameFrame());
  EXPECT_TRUE(asserts.sawMessage("Exiting"));
  EXPECT_TRUE(gameFlowState().relaunchRequest);
  EXPECT_TRUE(RelaunchRequested);
  EXPECT_NE(settings().find("FrontEndReturnCode"), std::string::npos);

  // The relaunched run: a new link reads the settings back and starts with the level.
  const auto nextRun = [] {
    resetFELink();
    resetGameFlowState();
    feLink().LoadSettingsFiles(0);
    feLink().TakeSavedReturnCode();
    chooseFirstGameState();
  };
  nextRun();
  EXPECT_EQ(feLink().FrontEndReturnCode, LAUNCH_LEVEL_START);
  EXPECT_EQ(gameFlowState().state, GAMESTATE_LEVEL_PREPARE);
  // Taken once: the file holds the user's settings alone and the run after starts as usual.
  EXPECT_EQ(settings().find("FrontEndReturnCode"), std::string::npos);
  nextRun();
  EXPECT_EQ(gameFlowState().state, GAMESTATE_DISCLAIMER_LOAD);
  RelaunchRequested = false;
}

TEST_F(GameStateTest, ResumeMovesTheMissionStartByThePause) {
  FrontEndScript& fe = frontEndScript();
  gameFlowState().state = GAMESTATE_LEVEL_PREPARE;
  fe.ingameFrontend = {true};
  ASSERT_TRUE(runUntil(GAMESTATE_IN_GAME_MENU));
  const std::uint32_t started = gameFlowState().missionStartTime;
  clock.advance(5000);
  fe.ingameState = {1, 3};
  GameFrame();
  GameFrame();
  EXPECT_EQ(gameFlowState().state, GAMESTATE_IN_GAME);
  // The pause: the 5 s, and the 25 ms frame the menu's staying pass waited out.
  EXPECT_EQ(gameFlowState().missionStartTime, started + 5000 + 25);
}

// The strips around a letterboxed view while the doors open over a started mission: black at
// each scene's start but not cleared again at present, so the doors show whole; once they
// have opened, cleared at present too, and the level's picture itself is never blacked.
TEST_F(GameStateTest, TheDoorsOpenOverBlackStripsThatThePresentClearsOnceTheyHaveOpened) {
  struct Strips {
    std::uint8_t enabled = 0, atPresent = 0;
    D3DCOLOR colour = 0;
  };
  static Strips lastScene;
  static bool sceneSeen;
  D3DCoreHandle scenes;
  D3DCore.AddCallback(&scenes, D3DCORE_AFTERSORTED, [] {
    lastScene = {D3DCore.BorderClearEnabled, D3DCore.BorderClearAtPresent, D3DCore.BorderColour};
    sceneSeen = true;
  });
  gameFlowState().state = GAMESTATE_LEVEL_PREPARE;
  ASSERT_TRUE(runUntil(GAMESTATE_IN_GAME));
  ASSERT_TRUE(gameFlowState().doorOpening);
  int doorPasses = 0;
  for (int pass = 0; pass < 2000 && gameFlowState().doorOpening; ++pass) {
    sceneSeen = false;
    clock.advance(FRAME_MS);
    ASSERT_TRUE(GameFrame());
    if (!sceneSeen || !gameFlowState().doorOpening) continue;
    ++doorPasses;
    // The pass's last scene is the doors'.
    EXPECT_EQ(lastScene.enabled, 1) << pass;
    EXPECT_EQ(lastScene.colour, 0xFF000000u) << pass;
    EXPECT_EQ(lastScene.atPresent, 0) << pass;
    EXPECT_EQ(D3DCore.ClearEnabled, 0) << pass;
  }
  EXPECT_GT(doorPasses, 0);
  ASSERT_FALSE(gameFlowState().doorOpening);
  EXPECT_EQ(D3DCore.BorderClearEnabled, 1);
  EXPECT_EQ(D3DCore.BorderColour, 0xFF000000u);
  EXPECT_EQ(D3DCore.BorderClearAtPresent, 1);
  D3DCore.RemoveCallback(scenes);
}

// A front-end pack built while the game comes back to the front end holds the movies'
// screen, its material and the texture cache it draws with, and a game reading that pack
// alone (their disk copies gone) builds the screen from it without a fault.
TEST_F(GameStateTest, AFrontEndPackBuiltOnTheWayBackHoldsTheMoviesScreen) {
  namespace fs = std::filesystem;
  const std::string screenFiles[] = {"data/frontend/movie.mtl", "data/frontend/dummy.xim"};
  // The screen's texture cache as a played movie leaves it beside its source (its bytes are
  // the texture system's business; here only whether the pack carries them).
  dir.writeFile(screenFiles[1], "xim cache of dummy.tga");
  std::vector<std::string> onDisk;
  for (const std::string& file : screenFiles) onDisk.push_back(dir.readFile(file));

  CFEGameLink& link = feLink();
  link.FrontEnd = 2;
  link.OpenMainFEPack();
  ASSERT_TRUE(link.FEPackOpen);
  gameFlowState().state = GAMESTATE_FRONTEND_RETURN;
  clock.advance(FRAME_MS);
  ASSERT_TRUE(GameFrame());
  link.CloseMainFEPack();

  for (const std::string& file : screenFiles) fs::remove(dir.path() + "/" + file);
  fs::remove(dir.path() + "/data/frontend/dummy.tga");
  link.FrontEnd = 1;
  link.OpenMainFEPack();
  ASSERT_TRUE(link.FEPackOpen);
  for (std::size_t i = 0; i < 2; ++i) {
    CBaseFile file;
    std::string gameName = screenFiles[i];
    std::replace(gameName.begin(), gameName.end(), '/', '\\');
    ASSERT_TRUE(file.Open(gameName.c_str(), FILE_READ)) << gameName;
    std::string bytes(file.GetSize(), '\0');
    std::uint32_t got = 0;
    file.Read(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &got);
    EXPECT_EQ(bytes, onDisk[i]) << screenFiles[i];
  }
  AssertCapture asserts;
  startFrontendVideo("data\\frontend\\attract_ps.wmv", false, 0, 0);
  stopFrontendVideo();
  for (const AssertCapture::Failure& f : asserts.failures()) ADD_FAILURE() << f.message << " " << f.expression;
  link.CloseMainFEPack();
}

// A restart from the pause menu begins the mission as a fresh start does: the same world,
// step by step, without input.
TEST_F(GameStateTest, ARestartFromThePauseMenuBeginsTheMissionAsAFreshStartDoes) {
  constexpr int PASSES = 300;
  FrontEndScript& fe = frontEndScript();
  fe.ingameFrontend.assign(PASSES, false);
  fe.ingameFrontend.push_back(true);  // then the pause menu
  gameFlowState().state = GAMESTATE_LEVEL_PREPARE;
  ASSERT_TRUE(runUntil(GAMESTATE_IN_GAME));
  const std::vector<std::string> fresh = missionStart(PASSES);
  clock.advance(FRAME_MS);
  ASSERT_TRUE(GameFrame());
  ASSERT_EQ(gameFlowState().state, GAMESTATE_IN_GAME_MENU);
  // Some time in the menu before the restart is chosen.
  fe.ingameState = {1, 1, 1, 4};
  for (int pass = 0; pass < 4; ++pass) {
    clock.advance(FRAME_MS);
    ASSERT_TRUE(GameFrame());
  }
  fe.ingameFrontend.assign(PASSES, false);
  ASSERT_TRUE(runUntil(GAMESTATE_IN_GAME, 5));
  const std::vector<std::string> restarted = missionStart(PASSES);
  ASSERT_GT(fresh.size(), 100u);
  ASSERT_EQ(restarted.size(), fresh.size());
  for (std::size_t step = 0; step < fresh.size(); ++step)
    ASSERT_EQ(restarted[step], fresh[step]) << "step " << step;
}

// The in-game menu's replay of the mission plays the recording into the world it was made in:
// a fresh start of the mission, step by step alike.
TEST_F(GameStateTest, TheInGameMenusReplayOfTheMissionMatchesItsRecordingAtEveryStep) {
  constexpr int PASSES = 300;
  CGlobal* proj = getProjData();
  proj->recordDemo = 1;
  FrontEndScript& fe = frontEndScript();
  fe.ingameFrontend.assign(PASSES, false);
  fe.ingameFrontend.push_back(true);  // then the pause menu
  gameFlowState().state = GAMESTATE_LEVEL_PREPARE;
  ASSERT_TRUE(runUntil(GAMESTATE_IN_GAME));
  ASSERT_TRUE(getDemoFile().isRecording());
  const std::vector<std::string> recorded = missionStart(PASSES);
  clock.advance(FRAME_MS);
  ASSERT_TRUE(GameFrame());
  ASSERT_EQ(gameFlowState().state, GAMESTATE_IN_GAME_MENU);
  fe.ingameState = {1, 1, 6};
  for (int pass = 0; pass < 3; ++pass) {
    clock.advance(FRAME_MS);
    ASSERT_TRUE(GameFrame());
  }
  fe.ingameFrontend.assign(PASSES, false);
  ASSERT_TRUE(runUntil(GAMESTATE_IN_GAME, 5));
  EXPECT_TRUE(getDemoFile().isPlaying());
  const std::vector<std::string> replayed = missionStart(PASSES);
  ASSERT_GT(recorded.size(), 100u);
  ASSERT_GE(replayed.size(), recorded.size());
  for (std::size_t step = 0; step < recorded.size(); ++step)
    ASSERT_EQ(replayed[step], recorded[step]) << "step " << step;
}

TEST_F(GameStateTest, AnUnexpectedAnswerIsReportedAndTheStateStays) {
  struct Case {
    std::int32_t state;
    void (*script)(FrontEndScript&);
  };
  const std::vector<Case> cases = {
      {GAMESTATE_MAIN_MENU, [](FrontEndScript&) { g_menuAnswers = {5}; }},
      {GAMESTATE_LOADING_SCREEN, [](FrontEndScript& fe) { fe.loading = {3}; }},
      {GAMESTATE_IN_GAME_MENU, [](FrontEndScript& fe) { fe.ingameState = {2}; }},
  };
  for (const Case& c : cases) {
    resetGameFlowState();
    resetFrontEndScript();
    gameFlowState().state = c.state;
    c.script(frontEndScript());
    AssertCapture asserts;
    EXPECT_TRUE(GameFrame()) << c.state;
    EXPECT_TRUE(asserts.sawExpression("false")) << c.state;
    EXPECT_EQ(gameFlowState().state, c.state);
  }
  resetGameFlowState();
  gameFlowState().state = 21;
  AssertCapture asserts;
  EXPECT_FALSE(GameFrame());
  EXPECT_TRUE(asserts.sawMessage("Exiting"));
}

// A screen that waits sleeps out the rest of its frame instead of drawing again at once: the
// loading screen (for the script's go, or for the player once the level is in) a 50 ms frame,
// the menus a front-end frame of 25 ms (the disclaimer, the title and the main front end's
// screens, the in-game pause and Game Over, none of which runs an in-game frame); the pass
// that goes on does not wait.
TEST_F(GameStateTest, AWaitingScreenSleepsOutItsFrame) {
  struct Case {
    std::int32_t state;
    DWORD frame;
  };
  for (const Case& c : {Case{GAMESTATE_LOADING_SCREEN, 50}, Case{GAMESTATE_LEVEL_READY, 50},
                        Case{GAMESTATE_IN_GAME_MENU, 25}, Case{GAMESTATE_MAIN_MENU, 25},
                        Case{GAMESTATE_DISCLAIMER, 25}}) {
    SCOPED_TRACE(c.state);
    resetGameFlowState();
    resetFrontEndScript();
    feLink().AutoPack = 0;
    if (c.state == GAMESTATE_DISCLAIMER) {
      // The disclaimer's script loaded as the pass before it loads it.
      gameFlowState().state = GAMESTATE_DISCLAIMER_LOAD;
      ASSERT_TRUE(GameFrame());
    }
    gameFlowState().state = c.state;
    frontEndScript().loading = {1, 1, 1};
    frontEndScript().ingameState = {1, 1, 1};
    g_menuAnswers = {1, 1, 1};
    for (int pass = 0; pass < 3; ++pass) {
      const DWORD start = timeGetTime();
      ASSERT_TRUE(GameFrame());
      EXPECT_GE(timeGetTime() - start, c.frame) << pass;
      EXPECT_EQ(gameFlowState().state, c.state);
    }
  }
  struct GoesOn {
    std::int32_t from, to;
  };
  for (const GoesOn& c : {GoesOn{GAMESTATE_LOADING_SCREEN, GAMESTATE_LEVEL_LOAD},
                          GoesOn{GAMESTATE_IN_GAME_MENU, GAMESTATE_IN_GAME},
                          GoesOn{GAMESTATE_MAIN_MENU, GAMESTATE_LEVEL_PREPARE}}) {
    SCOPED_TRACE(c.from);
    resetGameFlowState();
    resetFrontEndScript();
    gameFlowState().state = c.from;
    frontEndScript().loading = {2};
    frontEndScript().ingameState = {3};
    g_menuAnswers = {2};
    const DWORD start = timeGetTime();
    ASSERT_TRUE(GameFrame());
    EXPECT_LT(timeGetTime() - start, 25u);
    EXPECT_EQ(gameFlowState().state, c.to);
  }
}

TEST_F(GameStateTest, ALevelStartedFromTheMainMenuIsTheMissionItChose) {
  // The mission list exports the chosen mission's letter into the link's settings block; the
  // letter names the level's files. Start-up read the settings file's, none.
  readSettingsBlock();
  getProjData()->readLevelSettings(feLink().FELinkBlock);
  ASSERT_STREQ(getProjData()->currentmissionext, "");
  CBlock* level = nullptr;
  ASSERT_TRUE(feLink().FELinkBlock->findSubBlock("level", &level) && level);
  ASSERT_TRUE(level->setString("currentmission", "B"));
  gameFlowState().state = GAMESTATE_MAIN_MENU;
  g_menuAnswers = {2};
  ASSERT_TRUE(GameFrame());
  EXPECT_EQ(gameFlowState().state, GAMESTATE_LEVEL_PREPARE);
  EXPECT_STREQ(getProjData()->currentmissionext, "B");
}

TEST_F(GameStateTest, BypassFrontEndLoadsPlaysAndEndsWithTheLevel) {
  getProjData()->BypassFrontEnd = 1;
  chooseFirstGameState();
  ASSERT_TRUE(runUntil(GAMESTATE_IN_GAME));
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(GameFrame());
  EXPECT_EQ(gameFlowState().state, GAMESTATE_IN_GAME);
  getProjData()->peekWorldMgr()->requestLevelEnd(false);
  bool exited = false;
  const std::vector<std::int32_t> road = run(10, &exited);
  EXPECT_EQ(road, (std::vector<std::int32_t>{14, 16}));
  EXPECT_TRUE(exited);
}

}  // namespace

namespace {

// Alt+F4 asks the window to close in every state but while a level loads.
TEST_F(GameStateTest, AltF4ClosesTheWindowExceptWhileLoading) {
  ASSERT_NO_FATAL_FAILURE(openHeadlessKeyboard());
  platform::dinput::headlessInput().pressKey(DIK_LMENU);
  platform::dinput::headlessInput().pressKey(DIK_F4);
  WinCore.allowClose = false;  // the request is what is looked at; the window stays for the fixture

  gameFlowState().state = GAMESTATE_LOADING_SCREEN;
  gameFlowState().loading = true;
  frontEndScript().loading = {1};
  WinCore.closeRequested = false;
  GameFrame();
  EXPECT_FALSE(WinCore.closeRequested);

  gameFlowState().state = GAMESTATE_MAIN_MENU;
  gameFlowState().loading = false;
  GameFrame();
  EXPECT_TRUE(WinCore.closeRequested);

  keyboardShutdown();
  platform::dinput::headlessInput().reset();
  WinCore.closeRequested = false;
  CoUninitialize();
}

}  // namespace

namespace {

// The title waits out its frame on each pass, and stays as quick to the keys: a key tapped
// (pressed and let go) during a pass's wait acts in the next pass, once.
TEST_F(GameStateTest, AKeyTappedOnTheWaitingTitleActsAtTheNextPass) {
  ASSERT_NO_FATAL_FAILURE(openHeadlessKeyboard());
  resetMainMenuOps();
  loadMainDoors();
  gameFlowState().state = GAMESTATE_MAIN_MENU_LOAD;
  ASSERT_TRUE(runUntil(GAMESTATE_MAIN_MENU, 5));
  std::int32_t title = -1, start = -1, demo = -1;
  ASSERT_TRUE(IngameFE.FindScreen("GameStart", &title));
  CFEScreen* screen = IngameFE.GetScreen(title);
  ASSERT_TRUE(screen->FindElement("OptionsButton", &start));
  ASSERT_TRUE(screen->FindElement("PlayableButton", &demo));
  // The title's own start settles on one of its two rows.
  for (int i = 0; i < 10; ++i) {
    clock.advance(FRAME_MS);
    ASSERT_TRUE(GameFrame());
  }
  ASSERT_EQ(IngameFE.CurrentScreen, title);
  const std::int32_t first = screen->CurrentElement;
  ASSERT_TRUE(first == start || first == demo) << first;
  const std::int32_t other = first == start ? demo : start;
  for (const std::int32_t next : {other, first, other}) {
    platform::dinput::headlessInput().tapKey(DIK_DOWN);
    const DWORD before = timeGetTime();
    ASSERT_TRUE(GameFrame());
    EXPECT_GE(timeGetTime() - before, 25u);  // the pass waited out its frame
    EXPECT_EQ(screen->CurrentElement, next);
    ASSERT_TRUE(GameFrame());
    EXPECT_EQ(screen->CurrentElement, next) << "one tap acted twice";
  }
  keyboardShutdown();
  platform::dinput::headlessInput().reset();
  CoUninitialize();
}

// A Return tapped on the title just as its idle time runs out is the player's start: the
// choice of game follows, and the idle demo does not take the press as its own.
TEST_F(GameStateTest, AReturnTappedAsTheTitlesIdleTimeRunsOutStartsThePlayersGame) {
  ASSERT_NO_FATAL_FAILURE(openHeadlessKeyboard());
  resetMainMenuOps();
  loadMainDoors();
  gameFlowState().state = GAMESTATE_MAIN_MENU_LOAD;
  ASSERT_TRUE(runUntil(GAMESTATE_MAIN_MENU, 5));
  std::int32_t title = -1, choice = -1;
  ASSERT_TRUE(IngameFE.FindScreen("GameStart", &title));
  ASSERT_TRUE(IngameFE.FindScreen("SelectGame", &choice));
  CFEGameLink& link = feLink();
  // Left alone up to the pass whose idle check finds ten seconds gone.
  for (int i = 0; i < 1000 && timeGetTime() - link.IdleStartTime < 10000; ++i) ASSERT_TRUE(GameFrame());
  ASSERT_EQ(IngameFE.CurrentScreen, title);
  platform::dinput::headlessInput().tapKey(DIK_RETURN);
  for (int i = 0; i < 20 && IngameFE.CurrentScreen == title; ++i) ASSERT_TRUE(GameFrame());
  EXPECT_EQ(IngameFE.CurrentScreen, choice);
  EXPECT_FALSE(link.RollingDemo);
  EXPECT_EQ(gameFlowState().state, GAMESTATE_MAIN_MENU);
  keyboardShutdown();
  platform::dinput::headlessInput().reset();
  CoUninitialize();
}

// A tap of Alt+F4 let go before the next pass looked at the keys (a slow frame) still closes
// the window, once; one made while a level loads is dropped with the load's passes.
TEST_F(GameStateTest, AnAltF4TapBetweenTwoPassesClosesTheWindow) {
  HWND window;
  WinCore::getHandles(&window, nullptr);
  WinCore.allowClose = false;  // the request is what is looked at; the window stays for the fixture
  constexpr LPARAM ALT_DOWN = 1 << 29;
  struct Case {
    const char* what;
    WPARAM key;
    LPARAM flags;
    bool loading;
    bool closes;
  };
  const Case cases[] = {
      {"Alt+F4 tapped", VK_F4, 1 | ALT_DOWN, false, true},
      {"Alt+F4 tapped while a level loads", VK_F4, 1 | ALT_DOWN, true, false},
      {"F4 without Alt", VK_F4, 1, false, false},
      {"Alt with another key", 'Q', 1 | ALT_DOWN, false, false},
  };
  for (const Case& c : cases) {
    gameFlowState().state = c.loading ? GAMESTATE_LOADING_SCREEN : GAMESTATE_MAIN_MENU;
    gameFlowState().loading = c.loading;
    frontEndScript().loading = {1};
    WinCore.closeRequested = false;
    SendMessageA(window, WM_SYSKEYDOWN, c.key, c.flags);  // pressed and let go before the pass
    GameFrame();
    EXPECT_EQ(WinCore.closeRequested, c.closes) << c.what;
    // The press is used up by the pass that looked: the next pass has nothing to close.
    gameFlowState().state = GAMESTATE_MAIN_MENU;
    gameFlowState().loading = false;
    WinCore.closeRequested = false;
    GameFrame();
    EXPECT_FALSE(WinCore.closeRequested) << c.what << ", the pass after";
  }
  WinCore.closeRequested = false;
}

}  // namespace

namespace {

// The level's pause request reads the pass's keys (feLink().KeyState): an Escape tapped and
// let go before a slow pass read the keyboard is down for that pass, once; a key's repeats
// while it is held are no new press, and a key still held is down as the keyboard says.
TEST_F(GameStateTest, AnEscapeTapBetweenTwoPassesIsDownForThePassThatReadsTheKeys) {
  ASSERT_NO_FATAL_FAILURE(openHeadlessKeyboard());
  gameFlowState().state = GAMESTATE_MAIN_MENU;
  gameFlowState().loading = false;
  const std::uint8_t* keys = feLink().KeyState;
  constexpr LPARAM REPEAT = 1 | (1 << 30);
  struct Case {
    const char* what;
    LPARAM flags;
    bool down;
  };
  const Case cases[] = {
      {"Escape tapped", 1, true},
      {"a repeat of an Escape already down before the last pass", REPEAT, false},
  };
  for (const Case& c : cases) {
    SendMessageA(window, WM_KEYDOWN, VK_ESCAPE, c.flags);  // the keyboard shows it up again by the pass
    GameFrame();
    EXPECT_EQ((keys[DIK_ESCAPE] & 0x80) != 0, c.down) << c.what;
    GameFrame();
    EXPECT_EQ(keys[DIK_ESCAPE] & 0x80, 0) << c.what << ", the pass after";
  }
  platform::dinput::headlessInput().pressKey(DIK_ESCAPE);
  GameFrame();
  EXPECT_NE(keys[DIK_ESCAPE] & 0x80, 0) << "held";

  keyboardShutdown();
  platform::dinput::headlessInput().reset();
  CoUninitialize();
}

}  // namespace

namespace {

// The in-game menu shows over the level without the HUD: the HUD's overlay pass is held off
// from the frame the menu opens until play resumes.
TEST_F(GameStateTest, TheHudIsHeldOffWhileTheInGameMenuShows) {
  FrontEndScript& fe = frontEndScript();
  gameFlowState().state = GAMESTATE_LEVEL_PREPARE;
  fe.ingameFrontend = {true};
  ASSERT_TRUE(runUntil(GAMESTATE_IN_GAME_MENU));
  EXPECT_TRUE(HudMenuShown());
  fe.ingameState = {1, 3};  // a frame of the menu, then resume
  fe.ingameFrontend = {false, false};
  GameFrame();
  ASSERT_EQ(gameFlowState().state, GAMESTATE_IN_GAME_MENU);
  EXPECT_TRUE(HudMenuShown());
  GameFrame();
  ASSERT_EQ(gameFlowState().state, GAMESTATE_IN_GAME);
  GameFrame();
  ASSERT_EQ(gameFlowState().state, GAMESTATE_IN_GAME);
  EXPECT_FALSE(HudMenuShown());
}

// Keys typed while the menus or the loading screen read the keyboard (a player's name with
// an E in it) stay in the keyboard's buffer; the level must not take them as its own presses
// when it starts or resumes. A press made while the level runs is the level's.
TEST_F(GameStateTest, KeysPressedOutsideTheLevelNeverReachIt) {
  ASSERT_NO_FATAL_FAILURE(openHeadlessKeyboard());
  platform::dinput::HeadlessInput& keys = platform::dinput::headlessInput();
  // What the level's next read of the buffer would see of a key, then nothing more.
  auto buffered = [](BYTE code) {
    BYTE state[256] = {};
    keyboardReadBuffer(state);
    return (state[code] & 0x80) != 0;
  };

  FrontEndScript& fe = frontEndScript();
  gameFlowState().state = GAMESTATE_LEVEL_PREPARE;
  keys.tapKey(DIK_E);
  // The level's first pass opens the menu before its frame reads any input.
  fe.ingameFrontend = {true};
  ASSERT_TRUE(runUntil(GAMESTATE_IN_GAME_MENU));
  EXPECT_FALSE(buffered(DIK_E)) << "typed before the level started";

  keys.tapKey(DIK_A);
  fe.ingameState = {3};  // resume
  fe.ingameFrontend = {true};
  GameFrame();
  ASSERT_EQ(gameFlowState().state, GAMESTATE_IN_GAME);
  GameFrame();
  ASSERT_EQ(gameFlowState().state, GAMESTATE_IN_GAME_MENU);
  EXPECT_FALSE(buffered(DIK_A)) << "typed in the paused level's menu";

  fe.ingameState = {3};
  fe.ingameFrontend = {false, true};
  GameFrame();
  GameFrame();  // a frame of play
  ASSERT_EQ(gameFlowState().state, GAMESTATE_IN_GAME);
  keys.tapKey(DIK_D);
  GameFrame();
  ASSERT_EQ(gameFlowState().state, GAMESTATE_IN_GAME_MENU);
  EXPECT_TRUE(buffered(DIK_D)) << "pressed while the level ran";

  keyboardShutdown();
  keys.reset();
  CoUninitialize();
}

}  // namespace

}  // namespace game_state_test
