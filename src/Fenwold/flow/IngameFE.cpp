/*
 * Runs the menu shown over a stopped level and tells the state machine what comes after it.
 * Loading resolves the script's names into g_ids; from then on updateIngameFrontend watches for
 * Escape, the level's end or the player's death, prepares the screen that fits and returns true
 * when the menu state should begin. In that state updateIngameState drains the script's messages
 * until it exits, and actOnExit turns the exported action into a return code. Flags set at the
 * opening (g_wonMissionShown, g_campaignEndsAfterReport) decide at the exit whether the campaign
 * steps on, so both ends must change together. Leaving the level takes the settings out of the
 * script before unloading it.
 */
#include "Fenwold/flow/IngameFE.h"

#include "Audio/AudioManager.h"
#include "D3DCore8/D3DCore.h"
#include "FEGameLink/FEGameLink.h"
#include "FEGameLink/PadReader.h"
#include "FEGameLink/Relaunch.h"
#include "Fenwold/hud/ComsManager.h"
#include "Fenwold/flow/DemoFile.h"
#include "Fenwold/flow/FEScriptLookup.h"
#include "Fenwold/flow/GameLogic.h"
#include "Fenwold/flow/GameStates.h"
#include "Fenwold/flow/InGameFrame.h"
#include "Fenwold/flow/LevelLoad.h"
#include "Fenwold/flow/LoadingFE.h"
#include "FrontEnd/FEButton.h"
#include "GameManagement/GameObjectManager.h"
#include "R3Adudez/LightManager.h"
#include "ai/WorldMgr.h"
#include "global/ProjectData.h"
#include "platform/win32/Win32Kernel.h"
#include "utility/Assert.h"
#include "utility/Log.h"
#include "utility/Strings.h"
#include "utility/blockFile.h"
#include "winfile/PackFile.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

std::uint32_t MenuReopenTime = 0;
bool MissionWon = false;

namespace {

// Filled by lookUpIngameScript and set back to all -1 before a new script's names are resolved, so
// an index of a former script cannot survive into the next one.
IngameScreenIds g_ids;
// Tells a closing that has finished from one not yet begun, since closingDoorsActive() is false in
// both cases.
bool g_doorsClosingStarted = false;
// The GameOver screen shows a won mission (MissionWon is also true under a plain Escape).
bool g_wonMissionShown = false;
// The campaign's last mission was just won: its report shows first, and leaving it ends the
// campaign (the doors, the ending) instead of returning to the menus.
bool g_campaignEndsAfterReport = false;

constexpr const char* INGAME_SCRIPT = "data\\frontend\\ig_frontend\\ig_frontend.fe";
constexpr const char* INGAME_FE_MAIN_DOORS = "data\\frontend\\main_frontend\\doorsmain.fe";
constexpr std::uint32_t REOPEN_DELAY_MS = 500;
constexpr double RESULTS_INPUT_BLOCK_MS = 2000.0;
// DirectInput's code for Escape, used as the index into the link's KeyState.
constexpr std::int32_t ESCAPE_KEY = 1;

// The mission's clock and the campaign-end phase are kept where the state machine reads them.
std::uint32_t& missionStartTime() { return gameFlowState().missionStartTime; }
// 0 while nothing is ending; 1 makes updateIngameState close the doors and finish the campaign
// instead of reading the script's messages.
std::int32_t& campaignEndState() { return gameFlowState().missionEndPhase; }
bool& openingDoorsActive() { return gameFlowState().doorOpening; }
bool& closingDoorsActive() { return gameFlowState().doorClosing; }

// Null until a level is loaded, so callers have to test the result before they use it.
CGameLogic* gameLogic() { return getProjData()->LevelLoaded ? getProjData()->getGameLogic() : nullptr; }

// The object manager's update switches: cleared, the level stands still under the menu.
void setObjectUpdates(bool on) {
  CGameLogic* logic = gameLogic();
  if (!logic || !logic->theObjectManager) return;
  logic->theObjectManager->m_objectsRunning = on;
  logic->theObjectManager->m_camerasRunning = on;
}

// With no level loaded this gives 0, the same value as the campaign's game, so callers then take
// the single-player path.
std::int32_t gameType() {
  CGameLogic* logic = gameLogic();
  return logic ? static_cast<std::int32_t>(logic->multiplayerInfo.gameType) : 0;
}

// A machine never made has not finished: a level without one plays on until its logic ends it.
bool playerFinished() {
  CGameLogic* logic = gameLogic();
  return logic && logic->players[0].vadadHandle != 0 && logic->isSinglePlayerDeathOver();
}

// The menu may open only when the view chain stands at VIEW_PLAY. Without a logic, or without a
// current state, there is nothing to wait for and the answer is true.
bool viewChainAtPlay() {
  CGameLogic* logic = gameLogic();
  if (!logic) return true;
  const CStateChain* current = logic->viewRunner.getCurrent();
  return !current || current->getId() == VIEW_PLAY;
}

// Null both for an element that is not found and for one that is no button, which lets retarget
// pass over a script that lacks it.
frontendelement_button* button(std::int32_t screen, std::int32_t element) {
  frontendelement* e = scriptElement(IngameFE, screen, element);
  return e && e->GetType() == ET_BUTTON ? e->AsButton() : nullptr;
}

// A destination of -1, a name the script did not have, leaves the button's present target in
// place.
void retarget(std::int32_t screen, std::int32_t element, std::int32_t event, std::int32_t destination) {
  if (frontendelement_button* b = button(screen, element); b && destination >= 0) b->SetGotoTarget(event, destination);
}

// Elements are searched within their screen, so each screen's index has to be resolved before
// those of its elements. Settings already held by the link are imported on the way.
void lookUpIngameScript(CFEGameLink& link) {
  CFrontEnd& fe = IngameFE;
  IngameScreenIds& ids = g_ids;
  std::int32_t insertController = -1;
  if (!fe.FindScreen("InsertController", &insertController)) {
    assertFailedMsg("FE: Insert controller screen missing", "0", __FILE__, __LINE__);
    insertController = -1;
  }
  link.IngameInsertControllerScreen = insertController;
  ids.red1 = lookUpElement(fe, insertController, "Red1");
  ids.mainMenu = lookUpScreen(fe, "MainMenu");
  ids.igFrontEndGameLink = lookUpElement(fe, ids.mainMenu, "IGFrontEndGameLink");
  ids.restartMissionButton = lookUpElement(fe, ids.mainMenu, "RestartMissionButton");
  ids.quitMissionButton = lookUpElement(fe, ids.mainMenu, "QuitMissionButton");
  ids.confirm = lookUpScreen(fe, "Confirm");
  ids.confirmYes = lookUpElement(fe, ids.confirm, "YesButton");
  ids.gameOverConfirm = lookUpScreen(fe, "GameOverConfirm");
  ids.gameOverConfirmYes = lookUpElement(fe, ids.gameOverConfirm, "YesButton");
  ids.control = lookUpScreen(fe, "Control");
  ids.controlStyleChoice = lookUpElement(fe, ids.control, "ControlStyleChoice");
  if (link.FELinkBlock) fe.ImportSettings(link.FELinkBlock);
  ids.results = lookUpScreen(fe, "Results");
  const std::int32_t g = ids.gameOver = lookUpScreen(fe, "GameOver");
  ids.missionStatus = lookUpElement(fe, g, "MissionStatus");
  ids.quitMissionText = lookUpElement(fe, g, "QuitMissionText");
  ids.missionImage = lookUpElement(fe, g, "MissionImage");
  ids.topText = lookUpElement(fe, g, "TopText");
  ids.tickImage = lookUpElement(fe, g, "TickImage");
  // The picture's state number is the mission's index, so it has to follow the order of the
  // campaign's missions.
  setElementState(fe, g, ids.missionImage, link.Semi.CurrentGame.NextMission);
  ids.restartMissionIndButton = lookUpElement(fe, g, "RestartMissionIndButton");
  ids.quitMissionIndButton = lookUpElement(fe, g, "QuitMissionIndButton");
  ids.preStartButton = lookUpElement(fe, g, "PreStartButton");
  ids.newTime = lookUpElement(fe, g, "NewTime");
  ids.completionTime = lookUpElement(fe, g, "CompletionTime");
  ids.completionCheat = lookUpElement(fe, g, "CompletionCheat");
  ids.goRestartMissionButton = lookUpElement(fe, g, "RestartMissionButton");
  ids.goQuitMissionButton = lookUpElement(fe, g, "QuitMissionButton");
  ids.restartDirect = lookUpElement(fe, g, "RestartDirect");
  ids.restartConfirm = lookUpElement(fe, g, "RestartConfirm");
  ids.nextMissionConfirm = lookUpElement(fe, g, "NextMissionConfirm");
  ids.quitMissionConfirm = lookUpElement(fe, g, "QuitMissionConfirm");
  ids.video = lookUpScreen(fe, "Video");
  ids.brightnessValue = lookUpElement(fe, ids.video, "BrightnessValue");
  ids.audio = lookUpScreen(fe, "Audio");
  ids.musicVolumeValue = lookUpElement(fe, ids.audio, "MusicVolumeValue");
  ids.speechVolumeValue = lookUpElement(fe, ids.audio, "SpeechVolumeValue");
  ids.effectsVolumeValue = lookUpElement(fe, ids.audio, "EffectsVolumeValue");
  fe.SetWideScreen(link.AppliedDisplayType != 0);
  ids.controlsMP = lookUpScreen(fe, "ControlsMP");
  // The script counts players from 1: i = 0 looks up "Player1Text" and stores it in playerText[0].
  for (std::int32_t i = 0; i < 4; ++i)
    ids.playerText[i] = lookUpElement(fe, ids.controlsMP, numbered("Player%dText", i + 1).c_str());
  ids.options = lookUpScreen(fe, "Options");
  ids.controlsIndirector = lookUpElement(fe, ids.options, "ControlsIndirector");
}

void traceMissionEnd(bool failed) {
  trace(failed ? "mission failed" : "mission won");
}

// Doors close over the level (a demo replay's end, the campaign's end); true once they have.
bool doorsClosed(CFEGameLink& link) {
  // Starts the closing once. Doors that are still opening are left to finish first, and the calls
  // made meanwhile return false.
  if (!openingDoorsActive() && !closingDoorsActive() && !g_doorsClosingStarted) {
    link.SetDoorsSequence(1, &DoorsFE);
    closingDoorsActive() = true;
    if (DoorsFE.IsInitialised()) DoorsFE.GotoScreen(-1);
    link.MenuBlocked = true;
    g_doorsClosingStarted = true;
  }
  // Taken before the frame because the flag may fall while the frame runs. The call that sees it
  // go from true to false is the one that reports the doors closed; comparing only afterwards
  // could not tell that from doors that had not started.
  const bool wasClosing = closingDoorsActive();
  InGameFrame();
  if (!wasClosing || closingDoorsActive()) return false;
  g_doorsClosingStarted = false;
  return true;
}

// The message that marks a confirmed choice under way: Escape must not reopen the menu.
bool blocksMenu(const IngameScreenIds& ids, const FEGameMessage& m) {
  // Unresolved indexes are -1, and a message carrying -1 would match them without the range tests.
  const auto is = [&m](std::int32_t screen, std::int32_t element) {
    return screen >= 0 && element >= 0 && m.ScreenID == screen && m.ElementID == element;
  };
  // A press of the GameOver screen's quit button counts by itself only after a win. After a
  // failure that press blocks nothing, and it is the Yes of GameOverConfirm that does.
  return (m.Code == FE_PRESS && is(ids.confirm, ids.confirmYes)) ||
         (m.Code == FE_SELECT && is(ids.gameOver, ids.restartDirect)) ||
         (m.Code == FE_PRESS && is(ids.gameOver, ids.goQuitMissionButton) && MissionWon) ||
         (m.Code == FE_PRESS && is(ids.gameOverConfirm, ids.gameOverConfirmYes));
}

// The player's choice once the script has ended; 0 keeps the menu running.
std::int32_t actOnExit(CFEGameLink& link) {
  // The export has to come before the block is searched below: it is what puts the script's
  // choice, and any option changed in the menu, into FELinkBlock.
  link.UpdateFrontEnd(&IngameFE, false, false, false, true);
  link.FELinkBlock = IngameFE.ExportSettings(link.FELinkBlock);
  link.ReadSettings(link.FELinkBlock, 0);
  std::int32_t action = -1;
  CBlock* choice = nullptr;
  // Without the block the action stays -1, which ends in the default case: 0, and the menu goes
  // on.
  if (!link.FELinkBlock->findSubBlock("IGFrontEnd", &choice) || !choice) {
    assertFailedMsg("IngameFE doesn't export required IGFrontEnd block", "0", __FILE__, __LINE__);
  } else if (!choice->parseInt("Action", &action)) {
    action = -1;  // no choice exported: nothing to do
  }
  // AutoPack takes the quitting action whatever the script exported.
  if (link.AutoPack) action = 3;
  link.PlayerController[0] = link.ActiveController;
  switch (action) {
    case 0:
    case 4: {
      setObjectUpdates(true);
      const std::uint32_t now = timeGetTime();
      // 0 stands for no resume at all, so a clock that reads exactly 0 is stored as 1.
      MenuReopenTime = now == 0 ? 1 : now;
      // The settings read above may hold other controls than before, so the bindings are built
      // again before play goes on.
      link.BuildBindings();
      return 3;
    }
    case 1:
      setObjectUpdates(true);
      return 4;
    case 3:
      setObjectUpdates(true);
      if (g_wonMissionShown && gameType() == 0 && g_campaignEndsAfterReport) {
        // The report of the campaign's last mission read: the campaign's end follows (the
        // doors close, then the campaign steps on and the ending plays).
        g_campaignEndsAfterReport = false;
        // Returning 1 keeps the menu state, and its next pass finds this value and goes to the
        // closing doors. The flag was cleared first, so the report cannot lead here twice.
        campaignEndState() = 1;
        return 1;
      }
      if (g_wonMissionShown && gameType() == 0) {
        // Leaving a won mission is the campaign's step; without it no mission would follow.
        advanceCampaign();
      } else {
        // Reached by a campaign mission left without a won report, and by any multiplayer game: no
        // save is asked for and the campaign's counters stay. The front end gets 2 for the
        // campaign, 4 for the other types.
        link.SaveRequest = false;
        link.FrontEndReturnCode = gameType() == 0 ? 2 : 4;
      }
      return 5;
    case 5:
      setObjectUpdates(true);
      return 6;
    case 2:
      ASSERT(false);
      return 0;
    default:
      return 0;
  }
}

}  // namespace

IngameScreenIds& ingameScreenIds() { return g_ids; }

// Loads the script and resolves its names unless the in-game front end is disabled; the sunlight,
// the pad reset and the view layout are set up in either case.
void loadIngameFrontend() {
  LoadRotateState = 1;
  g_wonMissionShown = false;
  g_campaignEndsAfterReport = false;
  CGlobal* proj = getProjData();
  CFEGameLink& link = feLink();
  if (!proj->DisableInGameFrontEnd) {
    IngameFE.SetLanguage(proj->Language);
    // The link's copy is the one made lower case; the project's own string keeps its case.
    boundedCopy(link.Language, sizeof link.Language, proj->Language);
    lowerCase(link.Language);
    // Set only round the script's load and cleared right after it, so that files added later do
    // not reach AddLanguageVariants. The link travels as the callback's integer argument.
    PackFile::SetAddCallback("data\\frontend\\ig_frontend\\languages", reinterpret_cast<std::uintptr_t>(&link),
                             &CFEGameLink::AddLanguageVariants);
    link.LoadFrontEndScript(&IngameFE, INGAME_SCRIPT);
    PackFile::ClearAddCallback();
    link.MainEngine = &IngameFE;
    link.IngameActive = true;
    g_ids = IngameScreenIds{};
    if (IngameFE.IsInitialised()) {
      link.SetupOptionsScreens(&IngameFE);
      lookUpIngameScript(link);
      IngameFE.GotoScreen(-1);
      for (std::int32_t i = 0; i < 4; ++i) {
        // One byte a player, the lowest for the first: a PlayerTextState of 0x100 gives the second
        // player state 1 and the others 0.
        const std::int32_t state = (link.PlayerTextState >> (8 * i)) & 0xFF;
        if (frontendelement* e = scriptElement(IngameFE, g_ids.controlsMP, g_ids.playerText[i]))
          e->Message(FE_SET, 0, 0, static_cast<float>(state), 0);
      }
      setElementState(IngameFE, g_ids.options, g_ids.controlsIndirector, link.ControlsIndirectorState != 0 ? 1 : 0);
      IngameFE.FlushCommandQueue();
    }
  }
  if (CWorldMgr* world = proj->peekWorldMgr()) world->enableSunLight();
  // The level loads under the loading screen, which takes the player's Return once the level
  // is in: keys held from the menus stay silent, but a press made on the loading screen while
  // the level loaded is the loading screen's, and is kept for it.
  ResetPadInput(true);
  D3DCore.SetFullViewport(false);
  // Objects and cameras stand still while the layout is changed and are set running again at the
  // end.
  setObjectUpdates(false);
  // Captures nothing and fetches the link when it is called, so it holds no reference that could
  // go stale. A later change of aspect ratio goes through the same layout code.
  link.aspectRatioChanged = [] { applyViewLayout(&feLink()); };
  applyViewLayout(&link);
  // Set a second time because applyViewLayout has just copied DisplayType into AppliedDisplayType;
  // the value used during the lookups may have been an older one.
  if (IngameFE.IsInitialised()) IngameFE.SetWideScreen(link.AppliedDisplayType != 0);
  D3DCore.SetFullViewport(false);
  setObjectUpdates(true);
}

// Each call first clears the best-time mark, the campaign-end state and *campaignFinished, so
// nothing of an earlier ending carries over. The tests then run from what forbids the menu to what
// asks for it, and true means that the menu state should begin.
bool updateIngameFrontend(bool* campaignFinished) {
  CFEGameLink& link = feLink();
  CGlobal* proj = getProjData();
  link.BestTimeChanged = false;
  *campaignFinished = false;
  campaignEndState() = 0;
  if (MenuReopenTime != 0) {
    // The unsigned difference stays right when the millisecond clock wraps: from 0xFFFFFF00 to
    // 0x100 it is 512, past the delay.
    if (timeGetTime() - MenuReopenTime < REOPEN_DELAY_MS) return false;
    MenuReopenTime = 0;
  }
  // This comes before the ending is looked at, so a finished mission also waits here until the
  // view chain is back at play.
  if (proj->DisableInGameFrontEnd || !viewChainAtPlay()) return false;

  // While a demo plays, Escape is the demo's: it ends the mission as won (the demo's input
  // step), it does not open the menu over the replay.
  const bool demoPlaying = link.DemoReplay || getDemoFile().isPlaying();
  bool request = !demoPlaying && link.ActiveController != -1 && link.KeyState[ESCAPE_KEY] != 0;
  if (link.AutoPack) request = true;
  CWorldMgr* world = proj->peekWorldMgr();
  const bool ended = world && world->d_levelOver;
  bool failed = world && world->d_levelFailed;
  const bool dead = playerFinished();
  TCampaignState& semi = link.Semi;

  // Missions count from 0, so with ten of them the last is 9. GameCompleted keeps a repeat of the
  // last mission from ending the campaign again.
  const bool campaignWon = ended && !dead && !failed && semi.CurrentGame.NextMission == semi.TotalMissions - 1 &&
                           !semi.CurrentGame.GameCompleted;
  // A replay skips the report: updateIngameState takes its DemoReplay branch, which closes the
  // doors.
  if (campaignWon && link.DemoReplay) {
    *campaignFinished = true;
    campaignEndState() = 1;
    traceMissionEnd(false);
    showMissionTime(&IngameFE);
    return true;
  }
  // The player's last mission won: its report first, as any won mission's; leaving it ends
  // the campaign (see actOnExit).
  *campaignFinished = campaignWon;
  g_campaignEndsAfterReport = campaignWon;
  // The player's death outweighs a level that ended as won.
  if (ended && dead) failed = true;
  // This cancels only the request; a level that has ended or a player who has died still brings up
  // the menu.
  if (link.MenuBlocked) request = false;
  if (!request && !ended && !dead) return false;
  // No screen is prepared for a replay, since the menu state then only closes the doors and never
  // gets to the script.
  if (link.DemoReplay) return true;
  if (dead) failed = true;
  // A match that ended by itself goes to the Results screen. A request made during a match goes on
  // below and gets the same menu as the campaign.
  if (gameType() != 0 && !request) return openIngameMenu();

  // A door movement still under way would keep doorsClosed from starting its own later on.
  openingDoorsActive() = false;
  closingDoorsActive() = false;
  setObjectUpdates(false);
  ResetPadInput();

  const IngameScreenIds& ids = g_ids;
  const std::int32_t g = ids.gameOver;
  // State 1 is the failed form of these two elements. quitMissionText below is numbered the other
  // way round, 0 for failed and 1 for won.
  setElementState(IngameFE, g, ids.topText, failed ? 1 : 0);
  setElementState(IngameFE, g, ids.tickImage, failed ? 1 : 0);
  MissionWon = !failed;
  setElementState(IngameFE, g, ids.quitMissionText, failed ? 0 : 1);
  // Selecting PreStartButton leads on to the restart button after a failure and to the quit button
  // otherwise.
  retarget(g, ids.preStartButton, FE_SELECT, failed ? ids.restartMissionIndButton : ids.quitMissionIndButton);

  g_wonMissionShown = false;
  // A pause and not an ending: no time is taken, and g_wonMissionShown stays false, so that
  // quitting from here does not count as a campaign step although MissionWon is true.
  if (!ended && !dead) {
    if (IngameFE.IsInitialised()) IngameFE.GotoScreen(-1);
    return true;
  }
  traceMissionEnd(failed);
  g_wonMissionShown = !failed;
  if (!failed) {
    showMissionTime(&IngameFE);
    // The quit button serves both endings and differs in its target: the next mission's
    // confirmation here, the quitting one after a failure. Both branches set both buttons, so
    // neither depends on what an earlier ending left.
    retarget(g, ids.goRestartMissionButton, FE_PRESS, ids.restartConfirm);
    retarget(g, ids.goQuitMissionButton, FE_PRESS, ids.nextMissionConfirm);
  } else {
    for (std::int32_t e : {ids.newTime, ids.completionTime, ids.completionCheat}) showElement(IngameFE, g, e, false);
    retarget(g, ids.goRestartMissionButton, FE_PRESS, ids.restartConfirm);
    retarget(g, ids.goQuitMissionButton, FE_PRESS, ids.quitMissionConfirm);
  }
  if (IngameFE.IsInitialised() && g >= 0) IngameFE.GotoScreen(g);
  return true;
}

// Takes the mission's time, enters it as a record where it is one, and shows it on the GameOver
// screen. It reads the clock itself, so it belongs at the moment the mission ends and not later in
// the menu.
void showMissionTime(CFrontEnd* engine) {
  CFEGameLink& link = feLink();
  // Rounded up to whole seconds: 61200 ms gives 62199 / 1000 = 62, shown as "1:02".
  const std::uint32_t seconds = (timeGetTime() + 999u - missionStartTime()) / 1000u;
  ASSERT_TEXT(seconds > 0, "CompletionTime > 0");
  const std::int32_t mission = link.Semi.CurrentGame.NextMission;
  const bool inTable = mission >= 0 && mission < static_cast<std::int32_t>(MAXMISSIONS);
  bool newRecord = false;
  // An equal time is no record. inTable is tested before BestTime is read, which keeps the index
  // within the table.
  if (!link.TimeInvalid && inTable &&
      seconds < static_cast<std::uint32_t>(link.Semi.CurrentGame.BestTime[mission])) {
    link.Semi.CurrentGame.BestTime[mission] = static_cast<std::int32_t>(seconds);
    link.Semi.CurrentGame.BestTimeFlag[mission] = link.TimeInvalid ? 1 : 0;
    newRecord = true;
    // advanceCampaign reads this to decide whether a mission won once more is worth a save.
    link.BestTimeChanged = true;
  }
  const IngameScreenIds& ids = g_ids;
  const std::int32_t g = ids.gameOver;
  // A failed mission hides these two, so a win has to bring them back.
  showElement(*engine, g, ids.newTime, true);
  showElement(*engine, g, ids.completionTime, true);
  showElement(*engine, g, ids.completionCheat, false);
  char text[32];
  if (link.TimeInvalid)
    std::snprintf(text, sizeof text, "--:--");
  else
    std::snprintf(text, sizeof text, "%u:%02u", seconds / 60u, seconds % 60u);
  setElementText(*engine, g, ids.completionTime, text);
  // With five missions completed, 0 to 4 count as replayed. The counters have not stepped on yet,
  // so a first win enters its time in the table but gets state 1, not the new-record state 0.
  const bool replayed = mission < link.Semi.CurrentGame.TotalMissionsCompleted;
  setElementState(*engine, g, ids.newTime, replayed && newRecord ? 0 : 1);
}

namespace {

// The level's fog setting would otherwise still apply when the menu is drawn over it.
void ingameMenuViewCallback() {
  D3DCore.EnableFog(false);
  IngameFE.SetupView();
}

}  // namespace

// Opens the Results screen for a match that has ended. Two frames of the stopped level are drawn
// with the menu's view callback in place, and the callback is removed before its local handle goes
// out of scope.
bool openIngameMenu() {
  if (getProjData()->DisableInGameFrontEnd) return false;
  D3DCoreHandle handle;
  D3DCore.AddCallback(&handle, D3DCORE_OVERLAY, &ingameMenuViewCallback);
  setObjectUpdates(false);
  for (int i = 0; i < 2; ++i) {
    D3DCore.SetFullViewport(false);
    InGameFrame();
  }
  D3DCore.RemoveCallback(handle);
  ResetPadInput();
  CFEGameLink& link = feLink();
  if (!link.FELinkBlock) link.FELinkBlock = new CBlock("gameconfig");
  // The ranking has to stand in the block before the import, which is how the script gets it.
  writeResultsBlock(link.FELinkBlock);
  if (IngameFE.IsInitialised()) {
    IngameFE.ImportSettings(link.FELinkBlock);
    if (g_ids.results >= 0) IngameFE.GotoScreen(g_ids.results);
    // Held back for two seconds, so that a key still in use from the match does not dismiss the
    // results at once.
    IngameFE.BlockInput(RESULTS_INPUT_BLOCK_MS);
  }
  return true;
}

// Needs a block that already has a "results" part; without one nothing is written or saved. All
// four positions are filled even when fewer play, and "players" tells how many of them count.
void writeResultsBlock(CBlock* block) {
  CBlock* results = nullptr;
  const bool found = block && block->findSubBlock("results", &results) && results;
  ASSERT_TEXT(found, "Found");
  if (!found) return;
  CGameLogic* logic = gameLogic();
  const std::int32_t players = logic ? static_cast<std::int32_t>(logic->numPlayers) : 0;
  results->setInt("players", players);
  std::int32_t order[4] = {0, 1, 2, 3};
  // With three players, scores 5, 9, 9 and deaths 2, 4, 1, the order becomes 2, 1, 0, 3: the equal
  // scores are parted by deaths, and the absent fourth player comes last.
  std::sort(order, order + 4, [](std::int32_t a, std::int32_t b) { return compareResultsOrder(a, b) < 0; });
  CFEGameLink& link = feLink();
  for (std::int32_t i = 0; i < 4; ++i) {
    const std::int32_t p = order[i];
    const std::int32_t score = logic ? logic->players[p].score : 0;
    const std::int32_t deaths = logic ? static_cast<std::int32_t>(logic->players[p].deaths) : 0;
    // Players' controllers start at slot 1, because slot 0 holds the one that worked the menu. The
    // keys' positions count from 0, so the winner is "Pos0Player".
    const std::pair<const char*, std::int32_t> keys[] = {
        {"Pos%dPlayer", link.PlayerController[p + 1]}, {"Pos%dScore", score}, {"Pos%dDeaths", deaths}};
    for (const auto& [format, value] : keys)
      results->setString(numbered(format, i).c_str(), std::to_string(value).c_str());
  }
  link.SaveSettings();
}

// Ranks players who take part before those who do not, then by higher score, fewer deaths and
// lower index. The index settles full ties, so two different players in the match never compare
// equal, while absent ones are equal among themselves; that gives std::sort a consistent order.
std::int32_t compareResultsOrder(std::int32_t a, std::int32_t b) {
  CGameLogic* logic = gameLogic();
  const std::int32_t n = logic ? static_cast<std::int32_t>(logic->numPlayers) : 0;
  if (a >= n) return b < n ? 1 : 0;
  if (b >= n) return -1;
  const CGamePlayer& pa = logic->players[a];
  const CGamePlayer& pb = logic->players[b];
  if (pa.score != pb.score) return pa.score > pb.score ? -1 : 1;
  if (pa.deaths != pb.deaths) return pa.deaths < pb.deaths ? -1 : 1;
  if (a != b) return a < b ? -1 : 1;
  ASSERT(false);
  return 0;
}

// One pass of the menu state, returning 1 for as long as it lasts. The two endings that close the
// doors come first and leave the script's messages unread.
std::int32_t updateIngameState() {
  CFEGameLink& link = feLink();
  if (link.DemoReplay) {
    if (!doorsClosed(link)) return 1;
    link.FrontEndReturnCode = 5;
    return 5;
  }
  // The counters step on once, in the pass that finds the doors closed; the passes before it
  // return 1.
  if (campaignEndState() != 0) {
    if (!doorsClosed(link)) return 1;
    link.FrontEndReturnCode = 1;
    advanceCampaign();
    link.Semi.CurrentGame.GameCompleted = 1;
    return 10;
  }
  // Read before ChooseKeyUpdate, so a change which that call makes to ChooseKeyState does not
  // alter what UpdateFrontEnd is told in the same pass.
  const bool choosingKey = link.ChooseKeyState != 0;
  if (choosingKey) link.ChooseKeyUpdate(&IngameFE);
  link.UpdateFrontEnd(&IngameFE, !choosingKey, false, false, true);
  // AutoPack goes through the first round even with no message waiting and turns it into an exit;
  // this flag limits that to one forced round a pass.
  bool first = true;
  for (;;) {
    FEGameMessage m;
    const bool got = IngameFE.ReadGameMessage(&m);
    if (!got && !(first && link.AutoPack)) return 1;
    first = false;
    if (link.AutoPack) m.Code = FE_EXITFRONTEND;
    if (m.Code == FE_EXITFRONTEND) {
      // 0 means the exit led nowhere, so the remaining messages are still read.
      if (const std::int32_t result = actOnExit(link); result != 0) return result;
      continue;
    }
    link.OnOptionsMessage(&IngameFE, m);
    if (blocksMenu(g_ids, m)) link.MenuBlocked = true;
    // A brightness message commits the settings only when its value differs from the present one,
    // while any message from the audio screen commits them.
    const bool brightness = g_ids.video >= 0 && m.ScreenID == g_ids.video && m.ElementID == g_ids.brightnessValue &&
                            g_ids.brightnessValue >= 0 && m.NewState != link.Brightness;
    const bool audio = g_ids.audio >= 0 && m.ScreenID == g_ids.audio;
    if (brightness || audio) link.CommitSettings(&IngameFE);
  }
}

// Counts a won mission and decides whether the game is to be saved. Each call may step the
// counters, so it has to run once per win.
void advanceCampaign() {
  CFEGameLink& link = feLink();
  TCampaignGame& game = link.Semi.CurrentGame;
  link.FrontEndReturnCode = 1;
  // A mission won before, such as 3 with five completed, moves no counter, and only a better time
  // asks for a save. With SaveRequestOff set, an improved time leaves SaveRequest as it was.
  if (game.NextMission < game.TotalMissionsCompleted) {
    if (link.BestTimeChanged && !link.SaveRequestOff) link.SaveRequest = true;
    if (!link.BestTimeChanged) link.SaveRequest = false;
    return;
  }
  if (!link.SaveRequestOff) link.SaveRequest = true;
  // Not after the last mission, as no further one follows it.
  if (game.NextMission < link.Semi.TotalMissions - 1) game.NewWeaponsToShow = 1;
  const bool roomForMore = game.TotalMissionsCompleted < link.Semi.TotalMissions;
  const bool missionInRange = game.NextMission < link.Semi.TotalMissions;
  ASSERT_TEXT(roomForMore, "FELink->Semi.CurrentGame.TotalMissionsCompleted < FELink->Semi.TotalMissions");
  ASSERT_TEXT(missionInRange, "FELink->Semi.CurrentGame.NextMission < FELink->Semi.TotalMissions");
  // Past the last mission the counters would index beyond the campaign's tables.
  if (!roomForMore || !missionInRange) return;
  // The two counters move together. After the last of ten missions (index 9, nine completed) both
  // stand at 10, and another call stops at the range test above.
  ++game.NextMission;
  ++game.TotalMissionsCompleted;
}

void unloadIngameFrontend() {
  CFEGameLink& link = feLink();
  if (!getProjData()->DisableInGameFrontEnd && IngameFE.IsInitialised()) {
    link.CommitSettings(&IngameFE);
    IngameFE.Unload();
  }
  link.IngameActive = false;
}

void resetLightManager() {
  CLightManager* lights = CLightManager::GetInstance();
  lights->Shutdown();
  lights->Init(32, 0);
  lights->EnableLighting(true);
}

// Takes the level down in a fixed order: the demo and the script's settings first, while the
// script is still loaded, then the doors, the level and the lights.
std::int32_t returnToMainFrontend() {
  CGlobal* proj = getProjData();
  CFEGameLink& link = feLink();
  endRollingDemoPlayback();  // before the settings are taken from the in-game script
  if (CAudioManager* audio = proj->getAudioManager()) audio->ErrorOnAudioLoad = false;
  unloadIngameFrontend();
  link.EndRollingDemo();
  FlushComsMessages();
  setObjectUpdates(true);
  // DoorsFE is set up again further down with the main menu's doors.
  if (DoorsFE.IsInitialised()) DoorsFE.Unload();
  // Returns before UnloadLevel, so with the front end bypassed the level is still loaded
  // afterwards.
  if (proj->BypassFrontEnd) return 0;

  UnloadLevel();
  // The front end's light goes before the light manager is emptied and is made again afterwards,
  // in the manager that stays in use.
  destroyFrontEndLight();
  resetLightManager();
  createFrontEndLight();
  CLightManager::GetInstance()->EnableLighting(true);
  link.InitLoadingDoors(INGAME_FE_MAIN_DOORS, &link, &DoorsFE, false);
  if (link.Reboot) {
    // The return code rides across the relaunch in the settings file.
    link.SaveSettings();
    RelaunchRequested = true;
    return 7;
  }
  return 2;
}

// chooseAspectMode has to run first, since it sets both AspectMode and AppliedDisplayType, which
// are read here. A mode outside 0 to 2 leaves aspectCode as it was.
void applyViewLayout(CFEGameLink* link) {
  chooseAspectMode(*link);
  CGlobal* proj = getProjData();
  switch (link->AspectMode) {
    case 0:
      proj->aspectCode = 6;
      break;
    case 1:
      proj->aspectCode = 0;
      break;
    case 2:
      proj->aspectCode = 2;
      break;
    default:
      break;
  }
  proj->displayType = link->AppliedDisplayType != 0 ? 1 : 0;
}

void chooseAspectMode(CFEGameLink& link) {
  // Game type 0 is played alone, so a player count left from a match must not choose the table's
  // column.
  if (link.gametype == 0) link.numplayers = 1;
  link.AppliedDisplayType = link.DisplayType;
  // Rows: DisplayType 0 then 1, AspectRatio 0..2; columns: 1..4 players.
  static constexpr std::int32_t MODES[2][3][4] = {
      {{1, 0, 1, 1}, {1, 1, 1, 1}, {2, 2, 2, 2}},
      {{2, 0, 2, 2}, {1, 1, 1, 1}, {2, 2, 2, 2}},
  };
  const std::int32_t d = link.DisplayType, a = link.AspectRatio, n = link.numplayers;
  // DisplayType 1, AspectRatio 0 and two players read MODES[1][0][1] = 0, for which
  // applyViewLayout sets aspectCode 6. Any value outside the table keeps the previous mode.
  if (d >= 0 && d <= 1 && a >= 0 && a <= 2 && n >= 1 && n <= 4) link.AspectMode = MODES[d][a][n - 1];
}

void resetIngameFrontendState() {
  if (IngameFE.IsInitialised()) IngameFE.Unload();
  g_ids = IngameScreenIds{};
  g_doorsClosingStarted = false;
  g_wonMissionShown = false;
  g_campaignEndsAfterReport = false;
  MenuReopenTime = 0;
  MissionWon = false;
}
