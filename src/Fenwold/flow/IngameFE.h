#pragma once
// The in-game front end: the script "data\frontend\ig_frontend\ig_frontend.fe" in IngameFE,
// shown over a frozen level when the player presses Escape, the mission ends, the player's
// machine is destroyed or a multiplayer match ends. When the script ends, the choice it
// exported ("IGFrontEnd"/"Action") tells the game-state machine what follows.
//
//   loadIngameFrontend();                         // once the level is in
//   each in-game pass: if (updateIngameFrontend(&finished)) enter the menu state;
//   each menu pass: code = updateIngameState();   // 1 stay, 3 resume, 4 restart, 5 quit,
//                                                 // 6 replay the demo, 10 the campaign's end
//   leaving the level: returnToMainFrontend();    // 2 main menu, 7 relaunch, 0 no front end
#include <cstdint>

class CBlock;
class CFEGameLink;
class CFrontEnd;

// Indexes of the in-game script, -1 while unset.
struct IngameScreenIds {
  std::int32_t mainMenu = -1, igFrontEndGameLink = -1, restartMissionButton = -1, quitMissionButton = -1;
  std::int32_t confirm = -1, confirmYes = -1, gameOverConfirm = -1, gameOverConfirmYes = -1;
  std::int32_t control = -1, controlStyleChoice = -1, results = -1;
  std::int32_t gameOver = -1, missionStatus = -1, quitMissionText = -1, missionImage = -1, topText = -1;
  std::int32_t tickImage = -1, restartMissionIndButton = -1, quitMissionIndButton = -1, preStartButton = -1;
  std::int32_t newTime = -1, completionTime = -1, completionCheat = -1, goRestartMissionButton = -1;
  std::int32_t goQuitMissionButton = -1, restartDirect = -1, restartConfirm = -1, nextMissionConfirm = -1;
  std::int32_t quitMissionConfirm = -1;
  std::int32_t video = -1, brightnessValue = -1;
  std::int32_t audio = -1, musicVolumeValue = -1, speechVolumeValue = -1, effectsVolumeValue = -1;
  std::int32_t controlsMP = -1, playerText[4] = {-1, -1, -1, -1};
  std::int32_t options = -1, controlsIndirector = -1;
  std::int32_t red1 = -1;
};
IngameScreenIds& ingameScreenIds();

// Time of the last resume from the menu (ms, 0 none): Escape is ignored for 500 ms after it.
extern std::uint32_t MenuReopenTime;
extern bool MissionWon;

void loadIngameFrontend();
bool updateIngameFrontend(bool* campaignFinished);
void showMissionTime(CFrontEnd* engine);
bool openIngameMenu();
void writeResultsBlock(CBlock* block);
std::int32_t compareResultsOrder(std::int32_t a, std::int32_t b);
std::int32_t updateIngameState();
void advanceCampaign();
// The player's settings taken from the in-game script, which is unloaded (its level goes).
void unloadIngameFrontend();
// The light manager emptied and lit again, as a level's load expects to find it.
void resetLightManager();
std::int32_t returnToMainFrontend();
void applyViewLayout(CFEGameLink* link);
void chooseAspectMode(CFEGameLink& link);
// Test fixtures: the script unloaded, lookups and flags back to their start.
void resetIngameFrontendState();
