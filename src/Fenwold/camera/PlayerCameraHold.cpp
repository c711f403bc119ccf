// The game camera's hold on control (see the header). The one place the HUD and the coms
// manager read it from the camera.
#include "Fenwold/camera/PlayerCameraHold.h"

#include "Fenwold/camera/GameCamera.h"
#include "Fenwold/flow/GameLogic.h"
#include "global/ProjectData.h"

bool playerCameraHoldsControl(std::uint32_t player) {
  CGameLogic* logic = getProjData()->getGameLogic();
  if (!logic || player >= CGameLogic::MAX_PLAYERS) return false;
  const CGameCamera* camera = logic->players[player].gameCamera;
  return camera && camera->m_holdsControl;
}
