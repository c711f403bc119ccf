#pragma once
// ===========================================================================================
// STAND-IN for the front end's operations that the game-state machine calls and that are
// not the front-end link's (the link, src/FEGameLink, holds the disclaimer, the doors, the
// settings files, brightness, key presses and the main menu): the movies, the loading and
// in-game front ends. Nothing is drawn: each operation records its name in a trace and
// answers from a script that tests fill; an empty script gives the answers of a run with
// BypassFrontEnd (loading goes on at once, the in-game front end takes over only once the
// level has ended and then leaves it, and leaving the level ends the program). Movies last
// movieLengthMs on the window layer's clock. The game side's front-end issues replace this
// file as a whole (the main menu is the link's own already).
// ===========================================================================================
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

struct FrontEndScript {
  std::deque<std::int32_t> loading;      // updateLoadingFrontend results; empty: 2
  std::deque<bool> ingameFrontend;       // updateIngameFrontend; empty: whether the level ended
  std::deque<std::int32_t> ingameState;  // updateIngameState; empty: 5 (leave)
  bool ingameMenuOpens = true;
  std::uint32_t movieLengthMs = 3000;
  std::int32_t returnCodeOnLeave = 5;    // the link's FrontEndReturnCode updateIngameState sets before 5 or 10
  std::vector<std::string> trace;        // every operation called, in order
};
FrontEndScript& frontEndScript();
void resetFrontEndScript();

void doorsGotoMovieScreen();
void doorsCloseContinue();
void doorsSetContinue(std::int32_t value);
std::uint32_t startFrontendVideo(const char* name, std::uint32_t cutMs);
void setFrontendVideoVolume(std::int32_t volume);
bool updateFrontendVideo();
std::uint32_t getFrontendVideoPosition();
void stopFrontendVideo();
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
void releaseAllModelClasses();
