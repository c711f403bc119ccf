#pragma once
// The loading screen: the mission's script "data\frontend\loading_frontend\frontend%02d.fe"
// in its own engine LoadingFE, run beside the doors while a level loads. It turns a model,
// shows the loading texts and waits for its script to say the level may load (a Select of
// "ReadyToLoad"); once the level is in, it waits again until the script ends.
//
//   initLoadingFrontend();
//   while (updateLoadingFrontend(0) == 1) ...;     // until ReadyToLoad
//   load the level; loadIngameFrontend(); resetIngameFrontendElements();
//   while (updateLoadingFrontend(1) == 1) ...;     // until ExitFrontEnd
//   destroyFrontendLight(); unloadLoadingFrontend();
#include "FrontEnd/FrontEnd.h"

#include <cstdint>

extern CFrontEnd LoadingFE;

// Indexes of the loading script, -1 while unset.
struct LoadingScreenIds {
  std::int32_t missionScreen = -1;
  std::int32_t startText = -1, progressLine1 = -1, progressLine2 = -1, progressBar = -1, loadingText = -1;
  std::int32_t red2Line1Text = -1, mainButton = -1, controllerActive = -1, controllerInactive = -1;
  std::int32_t readyToLoad = -1;
  std::int32_t playersValue = -1, timeLimitValue = -1, killLimitValue = -1;
};
LoadingScreenIds& loadingScreenIds();

// The loading model: 0 resting while the level loads, 1 the level is in (restart the turn),
// 2 turning.
extern std::int32_t LoadRotateState;
// The time (ms) of the previous model callback, 0 none; the game flow clears it once the
// level is in, so the turn starts from zero.
extern std::uint32_t LoadingModelLastCall;
extern float LoadingModelYaw;

void initLoadingFrontend();
// waitForExit 0: 2 once "ReadyToLoad" is selected; 1: 2 once the script ends. 1 otherwise.
std::int32_t updateLoadingFrontend(std::int32_t waitForExit);
void resetIngameFrontendElements();
void loadingModelCallback(void* context, std::int32_t screen, std::int32_t element, void* instance);
void unloadLoadingFrontend();
void destroyFrontendLight();
// Test fixtures: the lookups and the model state back to their start.
void resetLoadingFrontendState();
