#pragma once
// ===========================================================================================
// STAND-IN for the front end's operations that the game-state machine calls and that are
// not the front-end link's (the link, src/FEGameLink, holds its own). Nothing is drawn: each operation
// records its name in a trace and answers from a script that tests fill; an empty script
// gives the answers of a run with BypassFrontEnd (loading goes on at once, the in-game
// front end takes over only once the level has ended and then leaves it, and leaving the
// level ends the program). Movies last movieLengthMs on the window layer's clock. The front
// end's own issue replaces this file as a whole.
// ===========================================================================================
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

struct FrontEndScript {
  std::int32_t disclaimerPasses = 1;     // passes before the disclaimer's message 35
  std::deque<std::int32_t> mainMenu;     // UpdateMainMenu results; empty: 1 (stay)
  std::deque<std::int32_t> loading;      // updateLoadingFrontend results; empty: 2
  std::deque<std::int32_t> doors;        // doors steps; empty: 2
  std::deque<bool> ingameFrontend;       // updateIngameFrontend; empty: whether the level ended
  std::deque<std::int32_t> ingameState;  // updateIngameState; empty: 5 (leave)
  std::deque<bool> keys;                 // anyKeyPressed per call; empty: false
  bool ingameMenuOpens = true;
  std::uint32_t movieLengthMs = 3000;
  std::int32_t launchModeOnLeave = 5;    // what updateIngameState sets before 5 or 10
  bool relaunchPending = false;
  std::vector<std::string> trace;        // every operation called, in order
};
FrontEndScript& frontEndScript();
void resetFrontEndScript();

// The persistent record "data\Persist2.txt": launch mode and player 0's control style.
struct PersistentRecord {
  std::int32_t launchMode = 0;
  std::int32_t controlStyle = 0;
};
PersistentRecord& persistentRecord();
bool SavePersist();
// Reads the record when the file is there; false (record unchanged) when it is not or is
// not a record.
bool LoadPersist();

void LoadDisclaimer();
// One disclaimer frame; true when its message 35 (done) has come, and the disclaimer is unloaded.
bool disclaimerFrame();
void ApplyBrightness(std::int32_t offset);
void LoadSettingsFiles();
void InitLoadingDoors(bool forGame);
void doorsGotoStart();
void doorsGotoMovieScreen();
void doorsCloseContinue();
void doorsSetContinue(std::int32_t value);
std::int32_t UpdateUntilExitMessage();
std::uint32_t startFrontendVideo(const char* name, std::uint32_t cutMs);
void setFrontendVideoVolume(std::int32_t volume);
bool updateFrontendVideo();
std::uint32_t getFrontendVideoPosition();
void stopFrontendVideo();
bool anyKeyPressed();
void loadMainMenu();
std::int32_t UpdateMainMenu();
void initLoadingFrontend();
std::int32_t updateLoadingFrontend(bool waitForExit);
void unloadLoadingFrontend();
void destroyFrontendLight();
void loadIngameFrontend();
void resetIngameFrontendElements();
// levelEnded: the world manager's flag, which makes the bypassing front end take over.
bool updateIngameFrontend(bool levelEnded);
std::int32_t updateIngameState();
bool openIngameMenu();
std::int32_t returnToMainFrontend();
void StartMusicStream();
void StopMusicStream();
void releaseAllModelClasses();
