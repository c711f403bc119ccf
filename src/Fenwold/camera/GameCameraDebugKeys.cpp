// The in-game debug keys' camera switches, for player 0's game camera.
#include "Fenwold/camera/GameCamera.h"
#include "Fenwold/flow/GameLogic.h"
#include "global/ProjectData.h"

namespace {
CGameCamera* playerZeroCamera() {
  CGameLogic* logic = getProjData()->getGameLogic();
  return logic ? logic->players[0].gameCamera : nullptr;
}
}  // namespace

void switchToGodCam() {
  if (CGameCamera* camera = playerZeroCamera()) camera->switchToGodCam();
}

void switchToMechCam() {
  if (CGameCamera* camera = playerZeroCamera()) camera->switchToMechCam();
}
