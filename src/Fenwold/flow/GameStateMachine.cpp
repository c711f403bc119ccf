// GameFrame: one pass of the game-state machine.
//
// The machine keeps no game rules: it sequences the front end, the level pack, level load,
// the in-game frame and the music, and reads their results to choose the next state. An
// answer a state does not expect is reported and the state stays, so the same step runs
// again next pass.
#include "Audio/AudioManager.h"
#include "FEGameLink/FEGameLink.h"
#include "FEGameLink/PadReader.h"
#include "FEGameLink/Relaunch.h"
#include "Fenwold/flow/GameFlow.h"
#include "Fenwold/hud/HudManager.h"
#include "Fenwold/flow/DemoFile.h"
#include "Fenwold/vadad/Rumble.h"
#include "Fenwold/hud/ComsManager.h"
#include "Fenwold/lights/LensFlare.h"
#include "Fenwold/flow/DoorsMovieSteps.h"
#include "Fenwold/flow/FrontEndMovies.h"
#include "Fenwold/flow/GameStates.h"
#include "Fenwold/flow/IngameFE.h"
#include "Fenwold/flow/LoadingFE.h"
#include "D3DCore8/TextureFiles.h"
#include "Fenwold/flow/InGameFrame.h"
#include "Fenwold/flow/LevelLoad.h"
#include "Fenwold/flow/LevelPack.h"
#include "Fenwold/flow/ReplayControlStyle.h"
#include "D3DCore8/D3DCore.h"
#include "R3Adudez/SceneCore.h"
#include "WinCore/WinCore.h"
#include "ai/WorldMgr.h"
#include "global/ProjectData.h"
#include "Fenwold/flow/GameLogic.h"
#include "platform/crt/Crt.h"
#include "platform/win32/Win32Kernel.h"
#include "utility/Assert.h"
#include "utility/InputSetup.h"
#include "utility/Log.h"
#include "utility/VisualRandom.h"
#include "winfile/FileMemory.h"
#include "winfile/PackFile.h"

#include <string>
#include <utility>

namespace {

GameFlowState g_flow;

// The main script goes into IngameFE, the in-game menus' engine, which is free while no
// level runs; the options screens follow the settings and the hardware class.
void loadLinkMainMenu() {
  CFEGameLink& link = feLink();
  if (!link.SetupMainFrontEnd(&IngameFE)) return;
  link.ApplyGraphicsClassDefaults(&IngameFE);
  link.ShowResolution(&IngameFE);
  link.IdleStartTime = timeGetTime();
}

// Without a loaded script (it failed to load) the menu cannot be left by the player: leave.
// The pass reads the player's keys before the title's idle demo may start: a key pressed as
// the idle time ran out is the player's press on the title (it restarts the idle time), not a
// press of the demo's button, which the demo would then ignore.
std::int32_t stepLinkMainMenu() {
  if (!IngameFE.IsInitialised()) return 0;
  const std::int32_t result = feLink().UpdateMainMenu(&IngameFE, false);
  if (result == 1) feLink().StartAttractWhenIdle(&IngameFE);
  return result;
}

constexpr MainMenuOps LINK_MAIN_MENU = {loadLinkMainMenu, stepLinkMainMenu};
MainMenuOps g_mainMenu = LINK_MAIN_MENU;

constexpr DWORD FRONTEND_SLEEP_MS = 25;
// The loading screen's frame while it waits for the player: the turning model needs no
// more than 20 pictures a second, and the rest of the time the core sleeps instead of
// drawing the same screen again and again.
constexpr DWORD LOADING_WAIT_FRAME_MS = 50;
constexpr std::int32_t EFFECTS_CATEGORY = 1;
constexpr const char* CG_MOVIE = "data\\frontend\\cgplayed_01.wmv";

// Sleeps out the rest of a waiting screen's frame of `frameMs` that began at `start`; a pass
// that ran over still gives the core up for a moment.
void sleepRestOfFrame(DWORD start, DWORD frameMs) {
  const DWORD spent = timeGetTime() - start;
  Sleep(spent < frameMs ? frameMs - spent : 1);
}

// A menu that waits for the player (the disclaimer, the title and the main front end's
// screens, the in-game pause and Game Over) runs no in-game frame, whose own wait would pace
// it, and a present need not wait for the screen: a pass that stays in the menu waits out a
// front-end frame, as the movies and the doors do. The menus read keys pressed during the
// wait at the next pass, and their own timings (key repeat, the title's idle demo, a script's
// waits) go by the clock, not by passes.
void pacedMenuPass(DWORD start) { sleepRestOfFrame(start, FRONTEND_SLEEP_MS); }

bool exiting() {
  ASSERTMSG(false, "Exiting");
  return false;
}

void unexpected() { ASSERTMSG(false, "false"); }

// A game has just ended (in this run, or in the run before a relaunch): no logo or intro.
bool gameJustEnded() {
  const std::int32_t code = feLink().FrontEndReturnCode;
  return code == 1 || code == 2 || code == 4 || code == 5;
}

constexpr const char* MAIN_DOORS = "data\\frontend\\main_frontend\\doorsmain.fe";
constexpr const char* GAME_DOORS = "data\\frontend\\loading_frontend\\doorsgame.fe";

void loadMainDoors() {
  CFEGameLink& link = feLink();
  link.LoadSettingsFiles(0);
  link.InitLoadingDoors(MAIN_DOORS, &link, &DoorsFE, false);
}

// A front-end pack holds what was read while it was being built; the movies' screen (its
// material and the texture cache it draws with) was read before, so it is added by name: a
// game reading only the pack plays its movies on it.
void addMovieScreenToPackBeingBuilt() {
  CFEGameLink& link = feLink();
  if (link.FrontEnd != 2 || !link.FEPackOpen) return;
  for (const char* file : {"data\\frontend\\movie.mtl", "data\\frontend\\dummy.xim"}) PackFile::AddFile(file);
}

void doorsGotoStart() { DoorsFE.GotoScreen(-1); }

std::int32_t doorsStep() { return feLink().UpdateUntilExitMessage(&DoorsFE, false, false); }

std::string movieName(const char* stem) {
  const bool ws = feLink().DisplayType != 0 || g_flow.widescreenMovies;
  return std::string("data\\frontend\\") + stem + (ws ? "ws" : "ps") + ".wmv";
}

void startMovie(const std::string& name, std::int32_t cut) {
  const std::int32_t length = startFrontendVideo(name.c_str(), false, cut, 0);
  g_flow.movieCut = length > 0 ? static_cast<std::uint32_t>(length) : 0;
  setFrontendVideoVolume(feLink().MusicVolume);
}

// One frame of the running movie; true while it plays.
bool movieFrame() {
  L3BeginScene(false);
  const bool playing = updateFrontendVideo();
  L3EndScene();
  L3Present(true);
  Sleep(FRONTEND_SLEEP_MS);
  return playing;
}

// A movie goes on while it plays, has not reached its cut and no key ends it; a key held
// when it started must be let go before a press counts.
bool movieGoesOn(bool playing) {
  const bool key = feLink().anyKeyPressed();
  if (!g_flow.keyReleaseLatch && key) return false;
  if (g_flow.keyReleaseLatch && !key) g_flow.keyReleaseLatch = false;
  return playing && static_cast<std::uint32_t>(getFrontendVideoPosition()) < g_flow.movieCut && !feLink().AutoPack;
}

CAudioManager* audio() { return getProjData()->getAudioManager(); }

void stopAllEffects() {
  if (CAudioManager* a = audio()) a->stopAllEffects();
}

void restartClockAndMusic() {
  g_flow.missionStartTime = timeGetTime();
  getProjData()->realClock.start();
}

bool frontendStart() {
  if (gameJustEnded()) {
    feLink().ApplyBrightness(0);
    g_flow.state = GAMESTATE_FRONTEND_RETURN;
    return true;
  }
  loadMainDoors();
  startMovie(CG_MOVIE, 0);
  feLink().ApplyBrightness(0);
  feLink().clearKeyPresses();
  g_flow.keyReleaseLatch = false;
  g_flow.state = GAMESTATE_LOGO_MOVIE;
  return true;
}

bool logoMovie() {
  const bool playing = movieFrame();
  const bool skipped = feLink().LogoSkip && feLink().anyKeyPressed();
  if (playing && !feLink().AutoPack && !skipped) return true;
  ResetPadInput();
  stopFrontendVideo();
  startMovie(movieName("intro1_"), 2000);
  g_flow.keyReleaseLatch = true;
  g_flow.state = GAMESTATE_INTRO1_MOVIE;
  return true;
}

bool introMovie(bool first) {
  if (movieGoesOn(movieFrame())) return true;
  if (first) {
    ResetPadInput();
    stopFrontendVideo();
    startMovie(movieName("intro2_"), 2000);
    g_flow.keyReleaseLatch = true;
    g_flow.state = GAMESTATE_INTRO2_MOVIE;
    return true;
  }
  g_flow.keyReleaseLatch = false;
  setFrontendVideoVolume(0);
  ResetPadInput();
  doorsGotoStart();
  g_flow.state = GAMESTATE_DOORS_OPEN;
  return true;
}

bool doorsOpen() {
  L3BeginScene(false);
  updateFrontendVideo();
  L3EndScene();
  const std::int32_t result = doorsStep();
  L3Present(true);
  Sleep(FRONTEND_SLEEP_MS);
  if (result == 2) {
    stopFrontendVideo();
    g_flow.state = GAMESTATE_MAIN_MENU_LOAD;
  }
  return true;
}

void startOutro() {
  feLink().OpenMainFEPack();
  startMovie(movieName("outro_"), 2000);
  feLink().CloseMainFEPack();
}

bool mainMenu() {
  const DWORD start = timeGetTime();
  const std::int32_t result = g_mainMenu.step();
  D3DCore.Present(true);
  switch (result) {
    case 0:
      return exiting();
    case 1:
      pacedMenuPass(start);
      return true;
    case 2:
      // The mission the menu chose: its level folder and letter (which name the level's
      // files) are in the settings the menu exported, not the ones start-up read.
      if (feLink().FELinkBlock) getProjData()->readLevelSettings(feLink().FELinkBlock);
      if (feLink().Reboot) {
        feLink().FrontEndReturnCode = LAUNCH_LEVEL_START;
        feLink().SaveSettings();
        g_flow.relaunchRequest = true;
        RelaunchRequested = true;
        return exiting();
      }
      g_flow.state = GAMESTATE_LEVEL_PREPARE;
      return true;
    case 8:
      feLink().StopMusicStream();
      startOutro();
      doorsGotoMovieScreen();
      g_flow.doorsScreenActive = true;
      g_flow.keySeen = false;
      feLink().clearKeyPresses();
      g_flow.state = GAMESTATE_MENU_MOVIE;
      return true;
    default:
      unexpected();
      return true;
  }
}

bool levelPrepare() {
  if (!feLink().Reboot) {
    D3DCore.ClearMBlocks();
    OpenLevelPack();
  }
  CFEGameLink& link = feLink();
  link.InitLoadingDoors(GAME_DOORS, &link, &DoorsFE, true);
  link.QuitKeyLocked = 1;
  link.ApplyBrightness(0);
  initLoadingFrontend();
  g_flow.loading = true;
  g_flow.state = GAMESTATE_LOADING_SCREEN;
  return true;
}

void sleepRestOfLoadingFrame(DWORD start) { sleepRestOfFrame(start, LOADING_WAIT_FRAME_MS); }

bool loadingScreen() {
  const DWORD start = timeGetTime();
  feLink().ApplyBrightness(0);
  const std::int32_t result = updateLoadingFrontend(0);
  if (result == 2) g_flow.state = GAMESTATE_LEVEL_LOAD;
  else if (result != 1) unexpected();
  else sleepRestOfLoadingFrame(start);
  return true;
}

bool levelLoad() {
  crt::srand(0);  // a recorded demo replays identically
  resetVisualRand();  // and, on one renderer, looks the same
  beginRollingDemoPlayback();
  MakeDemoFileName();
  g_flow.inLevel = true;
  feLink().ApplyBrightness(0);
  {
    // The level's files stay as they are until its pack closes: each texture is looked for
    // once, each file read from disk once.
    TextureChoiceMemory textureChoices;
    FileMemory files;
    const bool OK = LoadLevel();
    ASSERTMSG(OK, "OK");
    loadIngameFrontend();
  }
  CloseLevelPack();
  feLink().OpenComsPack();
  if (CAudioManager* a = audio()) a->ErrorOnAudioLoad = true;
  resetIngameFrontendElements();
  WarmUpLevelDrawing();
  resetVisualRand();  // the warm-up's draws leave play's visual sequence as it was
  LoadingModelLastCall = 0;  // the model's turn starts from zero once the level is in
  g_flow.state = GAMESTATE_LEVEL_READY;
  return true;
}

bool levelReady() {
  g_flow.loading = false;
  // A demo plays by itself: its mission starts once loaded, without waiting for Return; so
  // does a restarted mission, and the title's demo even when its file could not be played.
  const bool restarting = std::exchange(g_flow.restarting, false);
  if (!feLink().AutoPack && !getDemoFile().isPlaying() && !feLink().DemoReplay && !restarting) {
    const DWORD start = timeGetTime();
    const std::int32_t result = updateLoadingFrontend(1);
    if (result == 1) {
      g_flow.loading = true;  // still waiting for the player: Alt+F4 stays ignored
      sleepRestOfLoadingFrame(start);
      return true;
    }
    if (result != 2) {
      unexpected();
      return true;
    }
  }
  destroyFrontendLight();
  unloadLoadingFrontend();
  startInGameMusic();
  g_flow.state = GAMESTATE_IN_GAME;
  doorsGotoStart();
  g_flow.doorClosing = false;
  g_flow.doorOpening = true;
  if (CAudioManager* a = audio()) a->setCategoryVolume(EFFECTS_CATEGORY, feLink().EffectsVolume * 0.1f);
  if (!getProjData()->playDemo) resumeRumble();
  feLink().TimeInvalid = false;
  restartClockAndMusic();
  return true;
}

void pauseForMenu() {
  HudSetMenuShown(true);
  if (CAudioManager* a = audio()) a->pauseCategoryEffects(EFFECTS_CATEGORY);
  pauseInGameMusic();
  g_flow.state = GAMESTATE_IN_GAME_MENU;
  g_flow.pauseStartTime = timeGetTime();
}

// Leaves the level for the main front end; the answer picks the state after it.
bool leaveLevel(std::int32_t nextState) {
  if (!feLink().Reboot) feLink().OpenMainFEPack();
  switch (returnToMainFrontend()) {
    case 0:
    case 7:
      return exiting();
    case 2:
      g_flow.state = nextState;
      return true;
    default:
      unexpected();
      return true;
  }
}

bool inGame() {
  HudSetMenuShown(false);
  if (D3DCore.DeviceLost) return true;
  bool campaignFinished = false;
  if (updateIngameFrontend(&campaignFinished)) {
    pauseForMenu();
    feLink().ApplyBrightness(0);
    return true;
  }
  if (D3DCore.DeviceLost) return true;
  if (InGameFrame()) {
    UpdateSunGlare();
    return true;
  }
  if (getProjData()->getGameLogic()->multiplayerInfo.gameType != 0) {
    if (openIngameMenu()) pauseForMenu();
    return true;
  }
  stopAllEffects();
  stopInGameMusic();
  return leaveLevel(GAMESTATE_MAIN_MENU_LOAD);
}

// A restart is a fresh start of the same mission: the level goes and is loaded again as the
// level-load state loads it, then starts as a loaded level starts, only without waiting for
// Return on a loading screen. Put back in place by the world manager instead, the world kept
// what play had left in it: the resource managers' handle counts, the melee weapons of the
// machine that went, the level's animals not made again, every unit a step ahead.
// replay: the restarted mission plays the mission's demo back (the in-game menu's replay),
// from the same fresh start the recording began with.
void restartMission(bool replay) {
  unloadIngameFrontend();
  UnloadLevel();
  resetLightManager();
  if (!feLink().Reboot) D3DCore.ClearMBlocks();
  OpenLevelPack();
  g_flow.restarting = true;
  if (replay) getProjData()->playDemo = 1;
  levelLoad();
  trace(replay ? "level restarted for its replay" : "level restarted");
}

// What the mission leaves before it starts again: its sounds, streams and messages, the
// demo it played.
void leaveMissionForRestart(CAudioManager* a) {
  stopAllEffects();
  g_playingDemo = false;
  getDemoFile().close();
  if (a) a->ErrorOnAudioLoad = false;
  if (a) a->closeAllStreams();
  feLink().CloseComsPack();
  stopInGameMusic();
  FlushComsMessages();
  ResumeComs();
}

bool inGameMenu() {
  const DWORD start = timeGetTime();
  HudSetMenuShown(true);
  pauseRumble();
  PauseComs();
  CGlobal* proj = getProjData();
  proj->realClock.pause();
  std::int32_t result;
  if (g_flow.missionEndPhase == 2) {
    g_flow.missionEndPhase = 0;
    result = 5;
  } else {
    result = updateIngameState();
  }
  CAudioManager* a = audio();
  switch (result) {
    case 1:
      pacedMenuPass(start);
      return true;
    case 3:
      if (a) a->resumeCategoryEffects(EFFECTS_CATEGORY);
      resumeInGameMusic();
      g_flow.state = GAMESTATE_IN_GAME;
      g_flow.missionStartTime += timeGetTime() - g_flow.pauseStartTime;
      proj->realClock.resume();
      resumeRumble();
      ResumeComs();
      // The menu may have changed the keys or the control style.
      if (CGameLogic* logic = proj->getGameLogic()) logic->applyPlayerControlConfig();
      return true;
    case 4:
      leaveMissionForRestart(a);
      restartMission(false);
      return true;
    case 5:
      stopAllEffects();
      stopInGameMusic();
      if (a) a->closeAllStreams();
      feLink().CloseComsPack();
      return leaveLevel(GAMESTATE_END_MOVIE_START);
    case 6:
      // The recording began with a fresh load of the mission: its replay begins with one
      // too, or the world it replays into is not the one recorded (the load's wake-ups,
      // the herds' starts, the objects play left behind).
      leaveMissionForRestart(a);
      restartMission(true);
      return true;
    case 10:
      stopAllEffects();
      stopInGameMusic();
      if (a) a->closeAllStreams();
      feLink().CloseComsPack();
      startOutro();
      feLink().SetDoorsSequence(0, &DoorsFE);
      doorsGotoStart();
      g_flow.keySeen = false;
      // The keys typed in play and on the last report are no press that ends the ending.
      feLink().clearKeyPresses();
      g_flow.doorsScreenActive = true;
      g_flow.state = GAMESTATE_MENU_MOVIE;
      return true;
    default:
      unexpected();
      return true;
  }
}

bool endMovie() {
  if (movieGoesOn(movieFrame())) return true;
  g_flow.keyReleaseLatch = false;
  setFrontendVideoVolume(0);
  ResetPadInput();
  stopFrontendVideo();
  // The main front end takes a while to load after the ending: the window is cleared for it,
  // not left on the movie's last picture (which would also show around the first menu's box).
  L3BeginScene(false);
  D3DCore.ClearScreen(0xFF000000u);
  L3EndScene();
  L3Present(true);
  trace("movie over: the window cleared");
  g_flow.state = GAMESTATE_MAIN_MENU_LOAD;
  return true;
}

bool menuMovie() {
  L3BeginScene(false);
  const bool playing = updateFrontendVideo();
  L3EndScene();
  if (g_flow.doorsScreenActive && doorsStep() == 2) g_flow.doorsScreenActive = false;
  L3Present(true);
  Sleep(FRONTEND_SLEEP_MS);
  if (!g_flow.keySeen) g_flow.keySeen = feLink().anyKeyPressed();
  const bool over = g_flow.keySeen || !playing || static_cast<std::uint32_t>(getFrontendVideoPosition()) >= g_flow.movieCut ||
                    feLink().AutoPack;
  if (g_flow.doorsScreenActive || !over) return true;
  setFrontendVideoVolume(0);
  ResetPadInput();
  if (g_flow.missionEndPhase == 0) {
    doorsGotoMovieScreen();
  } else {
    doorsCloseContinue();
    feLink().SetDoorsSequence(1, &DoorsFE);
  }
  doorsGotoStart();
  g_flow.state = GAMESTATE_MENU_MOVIE_EXIT;
  return true;
}

bool menuMovieExit() {
  L3BeginScene(false);
  updateFrontendVideo();
  L3EndScene();
  if (doorsStep() == 2) {
    stopFrontendVideo();
    if (g_flow.missionEndPhase == 0) {
      feLink().StartMusicStream();
      ResetPadInput();
    } else {
      g_flow.missionEndPhase = 2;
      doorsSetContinue(0);
      doorsStep();
    }
    g_flow.state = g_flow.missionEndPhase == 2 ? GAMESTATE_IN_GAME_MENU : GAMESTATE_MAIN_MENU;
  }
  L3Present(true);
  Sleep(FRONTEND_SLEEP_MS);
  return true;
}

bool dispatch() {
  const bool enteringLevel = g_flow.state == GAMESTATE_IN_GAME && !g_flow.inGameLastPass;
  g_flow.inGameLastPass = g_flow.state == GAMESTATE_IN_GAME;
  // Keys typed into the menus before (a player's name, a menu's keys) are still buffered:
  // the level's first read would take them as its own presses.
  if (enteringLevel) keyboardDiscardBuffer();
  switch (g_flow.state) {
    case GAMESTATE_DISCLAIMER_LOAD:
      feLink().LoadDisclaimer();
      feLink().OwnFE.GotoScreen(-1);
      g_flow.state = GAMESTATE_DISCLAIMER;
      return true;
    case GAMESTATE_DISCLAIMER: {
      const DWORD start = timeGetTime();
      if (feLink().UpdateUntilExitMessage(&feLink().OwnFE, true, true) == 2)
        g_flow.state = GAMESTATE_FRONTEND_START;
      else
        pacedMenuPass(start);
      return true;
    }
    case GAMESTATE_FRONTEND_START:
      return frontendStart();
    case GAMESTATE_LOGO_MOVIE:
      return logoMovie();
    case GAMESTATE_INTRO1_MOVIE:
      return introMovie(true);
    case GAMESTATE_INTRO2_MOVIE:
      return introMovie(false);
    case GAMESTATE_FRONTEND_RETURN:
      loadMainDoors();
      addMovieScreenToPackBeingBuilt();
      g_flow.state = gameJustEnded() ? GAMESTATE_MAIN_MENU_LOAD : GAMESTATE_DOORS_OPEN;
      return true;
    case GAMESTATE_DOORS_OPEN:
      return doorsOpen();
    case GAMESTATE_MAIN_MENU_LOAD:
      g_flow.inLevel = false;
      endRollingDemoPlayback();  // however the level was left
      g_mainMenu.load();
      g_flow.state = GAMESTATE_MAIN_MENU;
      return true;
    case GAMESTATE_MAIN_MENU:
      return mainMenu();
    case GAMESTATE_LEVEL_PREPARE:
      return levelPrepare();
    case GAMESTATE_LOADING_SCREEN:
      return loadingScreen();
    case GAMESTATE_LEVEL_LOAD:
      return levelLoad();
    case GAMESTATE_IN_GAME:
      return inGame();
    case GAMESTATE_LEVEL_READY:
      return levelReady();
    case GAMESTATE_IN_GAME_MENU:
      return inGameMenu();
    case GAMESTATE_END_MOVIE_START:
      ResetPadInput();
      startMovie(CG_MOVIE, 500);
      g_flow.keyReleaseLatch = true;
      g_flow.state = GAMESTATE_END_MOVIE;
      return true;
    case GAMESTATE_END_MOVIE:
      return endMovie();
    case GAMESTATE_MENU_MOVIE:
      return menuMovie();
    case GAMESTATE_MENU_MOVIE_EXIT:
      return menuMovieExit();
    default:
      return exiting();
  }
}

}  // namespace

GameFlowState& gameFlowState() { return g_flow; }

void resetGameFlowState() {
  g_flow = GameFlowState{};
  resetRollingDemoPlayback();
  resetRecordedControlStyle();
}

void setMainMenuOps(const MainMenuOps& ops) { g_mainMenu = ops; }
void resetMainMenuOps() { g_mainMenu = LINK_MAIN_MENU; }

void chooseFirstGameState() {
  const bool straightToLevel = getProjData()->BypassFrontEnd || feLink().FrontEndReturnCode == LAUNCH_LEVEL_START;
  g_flow.state = straightToLevel ? GAMESTATE_LEVEL_PREPARE : GAMESTATE_DISCLAIMER_LOAD;
}

bool GameFrame() {
  // Left Alt + F4 closes the window, except while a level loads: held now, or pressed since the
  // last pass (a tap shorter than a slow frame).
  std::uint8_t* keys = feLink().KeyState;
  const bool read = keyboardGetState(keys);
  // An Escape tapped since the last pass is down for this one: the level's pause request looks
  // at these keys once a pass, and a tap let go before a slow pass read them was lost.
  if (std::exchange(WinCore.escapePressed, false)) keys[DIK_ESCAPE] |= 0x80;
  const bool held = read && (keys[DIK_LMENU] & 0x80) && (keys[DIK_F4] & 0x80);
  const bool tapped = std::exchange(WinCore.altF4Pressed, false);
  if ((held || tapped) && !g_flow.loading) {
    HWND window;
    WinCore::getHandles(&window, nullptr);
    if (!WinCore.endAskedBy) WinCore.endAskedBy = "Alt+F4";
    SendMessageA(window, WM_CLOSE, 0, 0);
  }
  if (CAudioManager* a = audio()) a->update();
  feLink().updateFrontEndAudio();
  return dispatch();
}
