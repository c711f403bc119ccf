// The game logic's view states: start, play and the free camera.
#include "Fenwold/flow/GameLogic.h"

#include "GameManagement/GameObjectManager.h"
#include "ai/Animal.h"
#include "ai/ObjAnim.h"
#include "global/DebugText.h"

namespace {
constexpr std::uint32_t DEBUG_VIEW_KEY = 0x200;  // bank 0, bit 9

CGameLogic* logicOf(std::intptr_t context) { return reinterpret_cast<CGameLogic*>(context); }

bool debugViewKeyPressed(std::intptr_t input) {
  const auto* map = reinterpret_cast<const CInputMap*>(input);
  return getProjData()->DisableInGameFrontEnd && map && (map->m_pressed0 & DEBUG_VIEW_KEY) != 0;
}
}  // namespace

void CStartViewState::enter() {
  CGlobal* proj = getProjData();
  CGameLogic* logic = logicOf(m_context);
  const bool client = proj->hasNetwork() && !proj->isServer();
  if (!client && logic && logic->gameInfo) logic->gameInfo->setServerRunning();
}

std::int32_t CStartViewState::update(std::intptr_t /*input*/, std::intptr_t /*context*/) {
  chainNext(m_play);
  return 0;
}

void CPlayViewState::enter() {
  if (CGameLogic* logic = logicOf(m_context)) logic->multiplayerInfo.restartTimer();
}

std::int32_t CPlayViewState::update(std::intptr_t input, std::intptr_t context) {
  CGameLogic* logic = logicOf(context);
  if (debugViewKeyPressed(input)) chainNext(m_freeCam);
  if (!logic) return 0;
  CGlobal* proj = getProjData();
  for (std::uint32_t p = 0; p < logic->numPlayers && p < CGameLogic::MAX_PLAYERS; ++p) {
    CGamePlayer& player = logic->players[p];
    CResource* resource = nullptr;
    std::uint32_t handle = player.vadadHandle;
    if (handle != 0 && logic->theObjectManager && logic->theObjectManager->acquireResource(handle, &resource)) {
      ASSERTMSG(resource, "pResource");
      if (auto* machine = static_cast<CGameObject*>(resource)) {
        // The rig looks at the machine and stands behind it along its facing (not its travel:
        // a machine walking backwards keeps the rig behind it); until the machine gives its
        // own look point, a point one unit ahead of it stands for that.
        Vector3 position, facing(1.0f, 0.0f, 0.0f);
        machine->GetCurrentPosition(position);
        const auto* animal = dynamic_cast<const CAnimal*>(machine);
        if (animal && animal->motion()) facing = animal->motion()->d_physical.forward;
        else machine->GetCurrentDirection(facing);
        player.cameraRig.setAnchorPoints(position, position + facing);
      }
    }
    player.cameraRig.m_step = proj->getFrameTime();
    player.modeRunner.update(reinterpret_cast<std::intptr_t>(&player.inputMap));
  }
  return 0;
}

std::int32_t CFreeCamViewState::update(std::intptr_t input, std::intptr_t context) {
  CGameLogic* logic = logicOf(context);
  if (debugViewKeyPressed(input)) chainNext(m_play);
  if (!logic) return 0;
  CGamePlayer& player = logic->players[0];
  player.modeRunner.update(reinterpret_cast<std::intptr_t>(&player.inputMap));
  drawDebugText("FREE CAM", 320, 10);
  return 0;
}
